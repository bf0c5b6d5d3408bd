// The global helper's doors to the desktop for addresses: the links of
// message texts and the one opening of an address, checked before anything
// reaches the system's handlers (a received file opens through
// openLocalFile, h_global_files.cpp).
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
