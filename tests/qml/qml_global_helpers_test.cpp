// Runs the Quick Test of tests/qml/global_helpers with the global helper
// published as the program publishes it ("hGlobal") and a folder of fixture
// files ("fixtureDir").
#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQuickTest>

#include "core/h_global.h"
#include "support/png_bytes.h"
#include "support/qml_warning_gate.h"

namespace {

void Write(const QString& path, const QByteArray& data) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(data);
}

}  // namespace

class TGlobalHelpersSetup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    QmlWarningGate::InstallForQuickTest(*engine);
    const QString dir = m_dir.path();
    Write(dir + "/a b%#.png", PngBytes(40, 30));
    Write(dir + "/text.png", "not a picture\n");
    Write(dir + "/voice.m4a", QByteArray("\0\0\0\x18" "ftypM4A \0\0\0\0isommp42", 24));
    Write(dir + "/movie.m4a", QByteArray("\0\0\0\x18" "ftypisom\0\0\0\0isommp42", 24));
    engine->rootContext()->setContextProperty("hGlobal", HGlobal::instance());
    engine->rootContext()->setContextProperty("fixtureDir", dir);
  }

 private:
  QTemporaryDir m_dir;
};

QUICK_TEST_MAIN_WITH_SETUP(global_helpers, TGlobalHelpersSetup)

#include "qml_global_helpers_test.moc"
