// The login manager's requests to the HTTP services, the remote
// configuration "app.cfg", and the exchange-host check.
#include <QFile>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QUrl>

#include "core/app_log.h"
#include "core/h_config.h"
#include "core/h_global.h"
#include "core/h_translator.h"
#include "core/im_ui_interface.h"
#include "core/secret_mask.h"
#include "core/ui_core.h"
#include "login/im_login_manager.h"
#include "login/im_login_manager_p.h"
#include "login/login_deployment.h"

namespace {

// The core's text is copied into a QString at once, so callers keep no pointer into the core.
QString NewTransId() { return QString::fromUtf8(core()->NewTransID("")); }

// The operating system as the services know it: the program always reports
// the desktop system they expect.
QString OsName() { return HGlobal::instance()->currentOsIsWindows() ? "windows" : "mac"; }

QString AppDataFolder() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }
// Shared by downAppCfg, which writes the file, and readAppCfg, which reads it, so both always mean
// the same path.
QString AppCfgPath() { return AppDataFolder() + "/app.cfg"; }

}  // namespace

// ---- sending ----

void ImLoginManagerPrivate::sendGet(int* did, const QString& url) {
  *did = core()->CreateDialogID();
  // The id is in *did before the request leaves, so it is known however soon the reply comes. Each
  // kind of request has one such field: a second getTicket overwrites the first one's id. The
  // bytes from toUtf8() live only until this statement ends.
  core()->SendGet(*did, url.toUtf8().constData());
}

// The body: the map's members in ascending key order, Qt's indented form.
void ImLoginManagerPrivate::sendPost(int* did, const QString& url, const QVariantMap& body) {
  // Kept in a named variable because SendPost gets a bare pointer into it; it has to outlive the
  // call.
  const QByteArray text = QJsonDocument(QJsonObject::fromVariantMap(body)).toJson();
  *did = core()->CreateDialogID();
  core()->SendPost(*did, url.toUtf8().constData(), text.constData());
}

void ImLoginManagerPrivate::doSendGetVerifycode(const QString& phone, const QString& nationCode) {
  const QString url = core()->getUrl("/navigation/user/sendcheckcode.do") + "?mobile=" + phone +
                      "&chkcode=LOGIN&nationcode=" + nationCode + "&transid=" + NewTransId();
  VLOG << "sUrl = " << maskSecrets(url);
  sendGet(&m_nCheckCodeDid, url);
}

void ImLoginManagerPrivate::doCheckVersion() {
  const QString url = core()->getUrl("/public/info/checkversion.do");
  VLOG << "sUrl = " << maskSecrets(url);
  sendPost(&m_nCheckVersionDid, url,
           {{"channel", ""},
            {"ostype", OsName()},
            {"system", "vordachat"},
            {"transid", NewTransId()},
            {"version", HConfig::instance()->version()}});
}

void ImLoginManagerPrivate::doGetSysConfig() {
  const QString url = core()->getUrl("/navigation/info/getsysconfig.do");
  VLOG << "doGetSysConfig sUrl = " << maskSecrets(url);
  sendGet(&m_nGetSysConfigDid, url);
}

// Tells the core first, then the service, with the same system name and version. The body is built
// once for both the log and the request, so the logged transid is the one sent; a second
// NewTransId() call would break that match.
void ImLoginManagerPrivate::doSetLoginInfo() {
  const QString os = OsName();
  const QString version = HConfig::instance()->version();
  const QString host = QHostInfo::localHostName();
  VLOG << "doSetLoginInfo localHostName = " << host;
  core()->SetAppInfo(os.toUtf8().constData(), "", version.toUtf8().constData());
  const QVariantMap body = {{"channel", ""},      {"deviceid", m_sDeviceId}, {"devicetype", 3},
                            {"model", host},      {"osver", os},             {"transid", NewTransId()},
                            {"version", version}};
  const QString url = core()->getUrl("/userinfo/user/setinfo.do");
  VLOG << "sUrl = " << maskSecrets(url)
       << " sBody = " << maskSecrets(QJsonDocument(QJsonObject::fromVariantMap(body)).toJson());
  sendPost(&m_nSetInfo, url, body);
}

void ImLoginManagerPrivate::doGetTicket() {
  const QString url = core()->getUrl("/userinfo/user/getticket.do");
  VLOG << "sUrl = " << maskSecrets(url);
  sendPost(&m_nGetTicketDid, url, {{"transid", NewTransId()}});
}

void ImLoginManagerPrivate::doGetRandomQuestion(const QString& redText) {
  VLOG << "redText = " << redText;
  const QVariantMap body = {{"language", HTranslator::instance()->currentLanguageString()},
                            {"redUrl", redText},
                            {"transid", NewTransId()}};
  const QString url = core()->getUrl("/redquestion/randomQuestion");
  VLOG << "sUrl = " << maskSecrets(url)
       << " sBody = " << maskSecrets(QJsonDocument(QJsonObject::fromVariantMap(body)).toJson());
  sendPost(&m_nRandomQuestionDid, url, body);
}

// Without a red-packet URL this returns before a dialog id is made, so m_nOpenJLRedParketDid keeps
// its earlier value and no signal is emitted here.
void ImLoginManagerPrivate::doOpenJLRedParket(const QString& answer) {
  if (m_sRedUrl.isEmpty()) return;
  const QString url = QUrl(m_sRedUrl + "&answer=" + answer, QUrl::TolerantMode).toString(QUrl::FullyEncoded);
  VLOG << maskSecrets(url);
  sendGet(&m_nOpenJLRedParketDid, url);
}

void ImLoginManagerPrivate::doQueryCurrency() {
  // The language is fixed here, unlike in doGetRandomQuestion, which sends the interface's current
  // one.
  const QString url = core()->getUrl("/public/info/querycurrency.do") + "?transid=" + NewTransId() +
                      "&language=zh-CN&type=quotation&";
  VLOG << "sUrl = " << maskSecrets(url);
  sendGet(&m_nQueryCurrencyDid, url);
}

// ---- exchange-host check ----

QString ImLoginManagerPrivate::chooseProHost(const QString& config, const QString& fallback,
                                             const std::function<bool(const QString&)>& reachable) {
  // readAppCfg returns an empty string when the local file is missing or cannot be opened, so a
  // first start without "app.cfg" ends here.
  if (config.isEmpty()) return fallback;
  const QJsonObject root = QJsonDocument(QJsonObject::fromVariantMap(ImUiInterface::convJsonToVariantMap(config))).object();
  // A missing member, or one of another type, turns into an empty object or array at each step.
  // The loop then runs zero times and the fallback is returned.
  const QJsonArray hosts = root.value("mac_domain").toObject().value("pro_host").toArray();
  VLOG << "pro_host size = " << hosts.size() << " " << QJsonDocument(hosts).toJson(QJsonDocument::Compact);
  QString choice;
  // There is no early exit on success, so a later host replaces an earlier one. With hosts a, b, c
  // of which a and b answer, choice becomes a, then b, and b is returned after c has failed.
  for (const QJsonValue& value : hosts) {
    // The manager's destructor requests the interruption and then waits for the thread, so without
    // this test it would wait for all remaining probes. A probe already running is not cut short,
    // and a host found so far is dropped in favour of the fallback.
    if (QThread::currentThread()->isInterruptionRequested()) {
      VLOG << "stopped before the next host";
      return fallback;
    }
    const QString host = value.toString();
    VLOG << "sTmp = " << host;
    // An entry that is not a string reads as empty and is skipped without a probe.
    if (!host.isEmpty() && reachable(host)) choice = host;
  }
  if (choice.isEmpty()) return fallback;
  VLOG << "sUrl = " << maskSecrets(choice);
  return choice;
}

QString ImLoginManagerPrivate::currentProUrl(bool waitFinished) {
  HGlobal* global = HGlobal::instance();
  // The configuration is read from disk at each check, so a newly downloaded "app.cfg" counts from
  // the next check on.
  return chooseProHost(ImLoginManager::instance()->readAppCfg(), DefaultProHost(),
                       [global, waitFinished](const QString& host) { return global->ping(host, waitFinished); });
}

// Runs on m_thread, where initConnect moved the worker; the result signal is queued back to the
// manager's own thread.
void ImLoginManagerWorker::getCurrentProUrl() {
  emit getCurrentProUrlResult(ImLoginManagerPrivate::currentProUrl(true));
}

// ---- the manager's side ----

void ImLoginManager::sendGetVerifycode(QString phone, QString nationCode) {
  VLOG << "phone = " << maskSecret(phone) << " nationCode = " << nationCode;
  d->doSendGetVerifycode(phone, nationCode);
}

void ImLoginManager::checkVersion() { d->doCheckVersion(); }

void ImLoginManager::getSysConfig() { d->doGetSysConfig(); }

void ImLoginManager::getTicket() { d->doGetTicket(); }

void ImLoginManager::getRandomQuestion(QString redText) { d->doGetRandomQuestion(redText); }

void ImLoginManager::openJLRedParket(QString answer) { d->doOpenJLRedParket(answer); }

void ImLoginManager::queryCurrency() { d->doQueryCurrency(); }

// Passes false where the worker passes true, since this check runs on the caller's thread,
// normally the GUI's.
QString ImLoginManager::getCurrentProUrl() { return ImLoginManagerPrivate::currentProUrl(false); }

QString ImLoginManager::getDefaultProUrlAndCheckUsefulUrl() {
  // The worker lives on another thread, so the emit only queues the check. Repeated calls queue
  // further checks, which run one after another and each give their own result.
  emit getCurrentProUrlOnThread();
  return DefaultProHost();
}

void ImLoginManager::downAppCfg() {
  d->m_nAppCfgDid = core()->CreateDialogID();
  const QString target = AppCfgPath();
  VLOG << "sCfgPath = " << target;
  // The download writes no folders; before any login this one may be missing.
  ImUiInterface::makePath(AppDataFolder());
  core()->DownloadFile(d->m_nAppCfgDid, AppCfgSourceUrl().toUtf8().constData(), target.toUtf8().constData(), 0);
}

// Called from both the GUI and the worker thread, so it works on locals and touches none of the
// manager's fields.
QString ImLoginManager::readAppCfg() {
  QString config;
  QFile file(AppCfgPath());
  if (file.exists() && file.open(QIODevice::ReadOnly))
    config = QString::fromUtf8(core()->GetAppCfgString(QString::fromUtf8(file.readAll()).toUtf8().constData()));
  VLOG << "sCfg = " << maskSecrets(config);
  return config;
}
