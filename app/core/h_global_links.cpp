// The global helper's doors to the desktop: the links of message texts and
// the one opening of addresses and local files, checked before anything
// reaches the system's handlers.
#include <QFileInfo>
#include <QVariantMap>

#include "core/h_global.h"
#include "core/h_system_services.h"
#include "core/web_links.h"

QVariantList HGlobal::textLinks(const QString& text) {
  QVariantList runs;
  for (const TextLinkPiece& piece : SplitTextLinks(text))
    runs.append(QVariantMap{{QStringLiteral("text"), piece.text}, {QStringLiteral("link"), piece.link}});
  return runs;
}

QString HGlobal::webPageLink(const QString& address) { return SafeWebPageLink(address); }

bool HGlobal::webViewMayLoad(const QUrl& url) { return WebViewMayLoad(url); }

bool HGlobal::openLink(const QString& address) {
  const QString link = SafeDesktopLink(address);
  if (link.isEmpty()) return false;
  systemServices().openUrl(QUrl::fromEncoded(link.toUtf8(), QUrl::StrictMode));
  return true;
}

bool HGlobal::openLocalFile(const QString& path) {
  const QString local = urlToPath(path);
  // A resource path (":/...") is no file the desktop can read.
  if (local.startsWith(QLatin1Char(':'))) return false;
  const QFileInfo file(local);
  if (!file.isFile()) return false;
  systemServices().openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
  return true;
}
