// What the Qt Quick tests reach besides the pages' own objects: the list of
// compiled page files, resource sizes, fixture files, the URLs the pages
// asked the desktop to open (recorded, never opened) and the clock.
#pragma once

#include <QColor>
#include <QObject>
#include <QVariantMap>
#include <QStringList>
#include <QUrl>

class QTemporaryDir;

class QmlTestSupport : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList qmlFiles READ qmlFiles CONSTANT)
  Q_PROPERTY(int sourceQmlCount READ sourceQmlCount CONSTANT)
  Q_PROPERTY(QStringList openedUrls READ openedUrls NOTIFY openedUrlsChanged)

 public:
  explicit QmlTestSupport(QObject* parent = nullptr);
  ~QmlTestSupport() override;

  // Every "qrc:/qml/..." page file, sorted.
  QStringList qmlFiles() const;
  // How many .qml files the source tree's qml/ folder holds (-1 where the
  // test was built without it): every one must be compiled in.
  int sourceQmlCount() const;
  QStringList openedUrls() const { return openedUrls_; }
  Q_INVOKABLE void clearOpenedUrls();
  // Size in bytes of a resource (":/qml/..."), -1 when there is none.
  Q_INVOKABLE qint64 resourceSize(const QString& path) const;
  // Writes a fixture file into a temporary folder and returns its local
  // path; the content is the hex text given, decoded.
  Q_INVOKABLE QString writeFixture(const QString& name, const QString& hexContent);
  // The local path of a fixture name that does not exist.
  Q_INVOKABLE QString missingFixture(const QString& name) const;
  // The path of a screenshot build/screenshots/<area>/<name>.png, its
  // folder made.
  Q_INVOKABLE QString screenshotPath(const QString& area, const QString& name) const;
  // The local-file URL of a path, as the desktop's handlers receive it.
  Q_INVOKABLE QString fileUrl(const QString& path) const { return QUrl::fromLocalFile(path).toString(); }
  // The time the tests' system services report, in ms since the epoch.
  Q_INVOKABLE void setNowMs(double nowMs) { nowMs_ = static_cast<qint64>(nowMs); }
  static qint64 nowMs() { return nowMs_; }
  // Replaces the whole clipboard by the formats given: "html", "text",
  // "urls" (a list of addresses), "image" (the path of a picture file).
  Q_INVOKABLE void setClipboard(const QVariantMap& formats);
  // The colour of a pixel of a grabbed picture (the image of an item's
  // grabToImage result); transparent off the picture.
  Q_INVOKABLE QColor pixel(const QVariant& image, int x, int y) const;
  // For a test that makes a page warn on purpose: the page warnings from
  // holdWarnings on are kept instead of failing the test, until
  // takeHeldWarnings returns them.
  Q_INVOKABLE void holdWarnings();
  // How many windows the program has, shown or not: a window that opens per
  // click and is never destroyed stays among them.
  Q_INVOKABLE int windowCount() const;
  Q_INVOKABLE QStringList takeHeldWarnings();

 public slots:
  // The desktop's URL handler while the tests run.
  void open(const QUrl& url);

 signals:
  void openedUrlsChanged();

 private:
  QStringList openedUrls_;
  QTemporaryDir* fixtures_;
  static inline qint64 nowMs_ = 1700000000000;
};
