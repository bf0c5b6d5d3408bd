// Stand-in for the avatar cache ("hIconImageCacheHelper"): the interface
// the pages bind to; every address is its own cached copy until the cache
// lands.
#pragma once

#include <QObject>
#include <QString>

template <class T>
class HSingleton;

class HIconImageCacheHelper : public QObject {
  Q_OBJECT

 public:
  static HIconImageCacheHelper* instance();

  Q_INVOKABLE QString cacheUrl(const QString& source) { return source; }

 signals:
  void cacheFinished(QString sourceIcon, QString resultIcon);

 private:
  friend class HSingleton<HIconImageCacheHelper>;
  HIconImageCacheHelper() = default;
};
