// The window plumbing of the page benchmarks that time a QML page against a
// bare ListView of Text rows over a QSortFilterProxyModel filtered with
// setFilterFixedString ("names" in the scene): the scene in a window with
// software rendering on the offscreen platform, a wait for its next frame,
// the two bare measurements, and the main.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <QTimer>
#include <functional>
#include <memory>

#include "isolated_app_bench.h"
#include "login/im_login_manager.h"
#include "shell/program.h"
#include "support/qml_warning_gate.h"

// The bare scene: a ListView of Text rows of the given height over "names",
// shown while "shown" is true.
inline QByteArray BareListScene(QSize size, int rowHeight) {
  return QString("import QtQuick 2.15\n"
                 "Item {\n"
                 "    width: %1; height: %2\n"
                 "    property bool shown: false\n"
                 "    ListView {\n"
                 "        anchors.fill: parent\n"
                 "        model: shown ? names : null\n"
                 "        delegate: Text { height: %3; text: display }\n"
                 "    }\n"
                 "}\n")
      .arg(size.width())
      .arg(size.height())
      .arg(rowHeight)
      .toUtf8();
}

// One window with its engine and the scene made in it; publish adds the
// managers the scene reads to the engine's context.
struct TQuickScene {
  TQuickScene(const QByteArray& source, QSize size, const QStringList& nameList,
              const std::function<void(QQmlContext*)>& publish) {
    prepareQmlEngine(engine, QCoreApplication::instance(), nullptr, ImLoginManager::instance());
    QQmlContext* context = engine.rootContext();
    publish(context);
    names.setStringList(nameList);
    fixed.setSourceModel(&names);
    fixed.setFilterCaseSensitivity(Qt::CaseInsensitive);
    context->setContextProperty("names", &fixed);
    QQmlComponent component(&engine);
    component.setData(source, QUrl("qrc:/bench/scene.qml"));
    root.reset(qobject_cast<QQuickItem*>(component.create()));
    if (!root) {
      error = component.errorString();
      return;
    }
    root->setParentItem(window.contentItem());
    window.resize(size);
    window.show();
    NextFrame();
  }

  // Runs the events until the window has shown a new frame; false when
  // none came within 5 s.
  bool NextFrame() {
    QEventLoop loop;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    QElapsedTimer guard;
    guard.start();
    window.update();
    loop.exec();
    return guard.elapsed() < 5000;
  }

  // Runs the events for a while (a page's animations and timers).
  void Settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
  }

  QQmlEngine engine;
  QQuickWindow window;
  QStringListModel names;
  QSortFilterProxyModel fixed;
  std::unique_ptr<QQuickItem> root;
  QString error;
};

// The bare list from no model to its first frame.
inline void BareListToFirstFrame(benchmark::State& state, TQuickScene& scene) {
  if (!scene.root) return state.SkipWithError(qPrintable(scene.error));
  for (auto _ : state) {
    state.PauseTiming();
    scene.root->setProperty("shown", false);
    scene.NextFrame();
    state.ResumeTiming();
    scene.root->setProperty("shown", true);
    if (!scene.NextFrame()) return state.SkipWithError("no frame");
  }
}

// Each typed text given to setFilterFixedString until the frame showing it.
inline void BareFixedStringKeystrokes(benchmark::State& state, TQuickScene& scene, const QStringList& typed) {
  if (!scene.root) return state.SkipWithError(qPrintable(scene.error));
  scene.root->setProperty("shown", true);
  scene.NextFrame();
  for (auto _ : state) {
    for (const QString& text : typed) {
      scene.fixed.setFilterFixedString(text);
      if (!scene.NextFrame()) return state.SkipWithError("no frame");
    }
    state.PauseTiming();
    scene.fixed.setFilterFixedString("");
    scene.NextFrame();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * typed.size());
}

// The main of such a benchmark: a GUI application on the offscreen
// platform with software rendering.
inline int RunQuickBenchmarks(int argc, char** argv, const std::function<void()>& cleanUp) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
  QmlWarningGate::InstallForBenchmark();
  return RunIsolatedAppBenchmarks<QApplication>(argc, argv, cleanUp);
}
