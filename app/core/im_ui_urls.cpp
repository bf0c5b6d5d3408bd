// Request URLs and the server the core talks to.
#include <QFile>
#include <QUrl>
#include <QUrlQuery>

#include "core/app_log.h"
#include "core/build_type.h"
#include "core/im_ui_interface.h"

namespace {

// These two are absent from the request table and are joined to the open-API host as plain text,
// so the "#" reaches the result unencoded.
const char* const kReportPath = "/app-share/index.html#/report";
const char* const kTribalGroupPath = "/app-share/index.html#/Tribalgroup";

// Takes 64 bits so that a value is checked before it is narrowed to int: 4294967297 is refused
// here, whereas a cast first could turn it into 1.
bool ValidPort(qint64 port) { return port >= 1 && port <= 65535; }

// A JSON number: whole numbers arrive as 64-bit integers, others as doubles.
bool IsNumber(const QVariant& value) {
  return value.userType() == QMetaType::LongLong || value.userType() == QMetaType::Double;
}

}  // namespace

// Pairs each request path with the server kind that getUrl passes to CreateRequestURL. Lookups are
// exact, including case, so a new request needs its row here or getUrl returns "". If a path were
// listed twice, the later row would win.
void ImUiInterface::fillRequestPaths() {
  static const struct {
    const char* path;
    const char* kind;
  } kRows[] = {
      {"/navigation/user/sendcheckcode.do", "LOGIN"},
      {"/navigation/national/areanumber.do", "LOGIN"},
      {"/navigation/user/checkaccount.do", "LOGIN"},
      {"/userinfo/user/getdetail.do", "USERSERVER"},
      {"/userinfo/user/sendinviesm.do", "USERSERVER"},
      {"/navigation/qrcode/getuserinfo.do", "LOGIN"},
      {"/speech/translate/process.do", "SPEECHSERVER"},
      {"/userinfo/user/setblack.do", "USERSERVER"},
      {"/userinfo/user/setremark.do", "USERSERVER"},
      {"/navigation/user/searchaccount.do", "LOGIN"},
      {"/public/info/querycurrency.do", "PUBSERVER"},
      {"/im/message/group/getprevhistory.do", "IMSERVER"},
      {"/public/info/checkversion.do", "PUBSERVER"},
      {"/navigation/info/getsysconfig.do", "REDSERVER"},
      {"/userinfo/user/settop.do", "USERSERVER"},
      {"/userinfo/user/getticket.do", "USERSERVER"},
      {"/redquestion/randomQuestion", "WEBSERVER"},
      {"/userinfo/user/setinfo.do", "USERSERVER"},
      {"/friend/add.do", "FRIENDSERVER"},
      {"/friend/accept.do", "FRIENDSERVER"},
      {"/friend/delete.do", "FRIENDSERVER"},
      {"/friend/getlist.do", "FRIENDSERVER"},
      {"/friend/hasnewreq.do", "FRIENDSERVER"},
      {"/userinfo/user/exit.do", "USERSERVER"},
  };
  m_requestPaths.clear();
  for (const auto& row : kRows) m_requestPaths.insert(QString::fromLatin1(row.path), QString::fromLatin1(row.kind));
}

// The map is filled before the core runs and only read afterwards, so
// readers on any thread need no lock; the core's URL buffer is per thread.
QString ImUiInterface::getUrl(const QString& path) {
  VLOG << "path = " << path;
  QString url;
  // constFind does not detach the map, so simultaneous readers do not modify it.
  const auto row = m_requestPaths.constFind(path);
  if (row != m_requestPaths.constEnd()) {
    // The returned text is copied into a QString within this statement, before another call on
    // this thread can reuse the buffer.
    url = QString::fromUtf8(CreateRequestURL(path.toUtf8().constData(), row.value().toUtf8().constData()));
  } else if (path == QLatin1String(kReportPath) || path == QLatin1String(kTribalGroupPath)) {
    // Until setOpenApiHost has been called the host is empty and the result is the bare path.
    url = m_sOpenApiHost + path;
  }
  VLOG << "url = " << url;
  return url;
}

void ImUiInterface::setOpenApiHost(const QString& host) {
  VLOG << "host = " << host;
  m_sOpenApiHost = host;
  if (m_sOpenApiHost.endsWith('/')) {
    // Both web-page paths begin with "/", so keeping this one would double it. Just one is
    // removed: "host//" becomes "host/".
    m_sOpenApiHost.chop(1);
    VLOG << "removed the trailing / : " << m_sOpenApiHost;
  }
}

// Only the part between "?" and "#" is searched: for "page#/report?id=5" the key "id" gives "",
// because everything after "#" is the fragment.
QString ImUiInterface::queryUrlItemValue(const QString& url, const QString& key) {
  if (url.isEmpty() || key.isEmpty()) return QString();
  VLOG << "url = " << url;
  // Split the query while it is still encoded, so an encoded "&" or "="
  // stays inside its value; decode the value afterwards.
  const QUrlQuery query(QUrl(url, QUrl::TolerantMode).query(QUrl::FullyEncoded));
  // With the query "a=1%262&b=3" the key "a" gives "1&2"; decoding first would have cut it to "1".
  // A "+" stays a plus sign.
  const QString value = query.queryItemValue(key, QUrl::FullyDecoded);
  VLOG << "key = " << key << " sValue = " << value;
  return value;
}

// The constructor calls this before main for build types 3 and 5. Host and port are judged
// separately, so a bad port does not discard a good host.
void ImUiInterface::initServerConfig() {
  VLOG;
  if (m_sProductCfgPath.isEmpty()) return;
  QFile file(m_sProductCfgPath);
  if (!file.exists() || !file.open(QIODevice::ReadOnly)) return;
  // Text that is not a JSON object gives an empty map; both lookups then yield invalid values and
  // nothing changes.
  const QVariantMap config = convJsonToVariantMap(QString::fromUtf8(file.readAll()));
  const QVariant host = config.value("IM_SERVER_URL");
  if (host.userType() == QMetaType::QString && !host.toString().isEmpty()) {
    m_sServerAddress = host.toString();
    VLOG << "m_sServerAddress = " << m_sServerAddress;
  }
  // A port must be a whole number in range.
  const QVariant port = config.value("IM_SERVER_PORT");
  const double value = port.toDouble();
  if (IsNumber(port) && value == static_cast<qint64>(value) && ValidPort(static_cast<qint64>(value))) {
    m_nServerPort = static_cast<int>(value);
    VLOG << "m_nServerPort = " << m_nServerPort;
  }
}

void ImUiInterface::applyServerOverride() {
  const QString text = qEnvironmentVariable("VORDA_SERVER");
  // The last colon separates the port, so a host may contain colons itself: "::1:8080" gives "::1"
  // and 8080.
  const int colon = text.lastIndexOf(':');
  // -1 means no colon, which includes an unset variable; 0 means an empty host.
  if (colon <= 0) return;
  bool number = false;
  const int port = text.mid(colon + 1).toInt(&number);
  // Both parts are checked before either member is written, so host and port are replaced together
  // or not at all.
  if (!number || !ValidPort(port)) return;
  m_sServerAddress = text.left(colon);
  m_nServerPort = port;
  VLOG << "VORDA_SERVER: " << m_sServerAddress << ":" << m_nServerPort;
}

bool ImUiInterface::isTest() const { return EnvironmentType == 1; }
