// The login manager: the object, its wiring and worker thread, the device
// id, phone and QR login with the account's folders and database, logout and
// wiping. The requests around the login are in im_login_requests.cpp.
#include "login/im_login_manager.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QSysInfo>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "core/app_log.h"
#include "core/call_trace.h"
#include "core/h_config.h"
#include "core/h_global.h"
#include "core/im_ui_interface.h"
#include "core/secret_mask.h"
#include "core/signin_heap.h"
#include "core/singletons.h"
#include "core/store_if_changed.h"
#include "core/ui_core.h"
#include "core/ui_message.h"
#include "core/unasked_fetch_gate.h"
#include "desktop/h_icon_image_cache_helper.h"
#include "login/im_login_manager_p.h"
#include "login/login_deployment.h"

namespace {

constexpr int kNameBytes = 63;
constexpr int kQrIdBytes = 127;
const char kDatabaseName[] = "VordaChat.db";

// The models wipeData clears, in order.
std::vector<std::function<void()>>& Wipes() {
  static std::vector<std::function<void()>> wipes;
  return wipes;
}

QString AccountBase(const QString& account) {
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/data/" + account;
}

}  // namespace

// ---- private part: device id, QR id, account names ----

ImLoginManagerPrivate::ImLoginManagerPrivate(ImLoginManager* q) : m_sDeviceId(machineDeviceId()), q_ptr(q) {}

QString ImLoginManagerPrivate::deviceIdFrom(quint32 edx, quint32 eax) {
  return QString::number(edx, 16).toUpper() + QString::number(eax, 16).toUpper();
}

QString ImLoginManagerPrivate::machineDeviceId() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid_count(1, 0, &eax, &ebx, &ecx, &edx)) return deviceIdFrom(edx, eax);
#endif
  QString id;
  for (QChar c : QString::fromLatin1(QSysInfo::machineUniqueId()))
    if (id.size() < 16 && QString("0123456789abcdefABCDEF").contains(c)) id += c.toUpper();
  return id.isEmpty() ? QStringLiteral("0") : id;
}

QString ImLoginManagerPrivate::makeAuid(const QString& transId, const QString& deviceId, int n) {
  QString auid = deviceId + transId.left(qMax(0, transId.size() - deviceId.size()));
  auid.chop(4);
  return auid + QString::number(n);
}

bool ImLoginManagerPrivate::isAccountName(const QString& account, int maxBytes) {
  const QByteArray bytes = account.toUtf8();
  if (bytes.isEmpty() || bytes.size() > maxBytes || bytes == "." || bytes == "..") return false;
  for (char c : bytes) {
    const bool allowed = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '@' ||
                         c == '.' || c == '_' || c == '+' || c == '-';
    if (!allowed) return false;
  }
  return true;
}

// ---- private part: account set-up and login ----

void ImLoginManagerPrivate::initDataPath(const QString& account) {
  const QString base = AccountBase(account);
  m_sPortraitPath = base + "/Portraits/";
  m_sAudioPath = base + "/Audio/";
  m_sDocumentPath = base + "/Documents/";
  m_sImagePath = base + "/Images/";
  m_sVideoPath = base + "/Video/";
  core()->setUserDataPath(base.toUtf8().constData());
  core()->setAudioPath(m_sAudioPath.toUtf8().constData());
  core()->setDocumentPath(m_sDocumentPath.toUtf8().constData());
  core()->setPicDataPath(m_sImagePath.toUtf8().constData());
  core()->setVideoPath(m_sVideoPath.toUtf8().constData());
  // The files, failures and fetches under way of unasked downloads, and the
  // picture cache, belong to the account whose folders these were.
  UnaskedFetchGate::instance()->forget();
  HIconImageCacheHelper::instance()->useAccountFolder(base);
}

// The models read the account database through Qt's default connection,
// opened at their first query, after the sign-in. The previous account's
// connection is closed and removed before the new one is added (adding over
// it would leave its open queries on a removed connection), and every
// connection waits on a busy file, as the core writes the same file. The
// core makes a new account's database only once the service accepts the
// sign-in.
void ImLoginManagerPrivate::initDatabase(const QString& path) {
  VLOG << "path = " << path;
  if (QSqlDatabase::contains(QSqlDatabase::defaultConnection)) {
    QSqlDatabase::database(QSqlDatabase::defaultConnection, false).close();
    QSqlDatabase::removeDatabase(QSqlDatabase::defaultConnection);
  }
  QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE");
  db.setDatabaseName(path);
  db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=5000");
  m_bHadDatabase = QFile::exists(path);
  if (!m_bHadDatabase) VLOG << "first init and create DB !!!";
  core()->SetDatabaseOnSignIn(path.toUtf8().constData());
}

void ImLoginManagerPrivate::prepareAccount(const QString& account) {
  m_sSigningIn = account;
  initDataPath(account);
  initDatabase(AccountBase(account) + "/" + kDatabaseName);
  // The login services always hear this language, whatever the interface's.
  core()->SetLanguage("zh-CN");
}

// The accepted account becomes the settings' current account and gets its
// folders; until now nothing of it was stored or made.
void ImLoginManagerPrivate::keepSignedInAccount() {
  HConfig* config = HConfig::instance();
  config->setValue("LastloginAccount", m_sSigningIn);
  config->setValue("HAS_DB", m_bHadDatabase);
  for (const QString& folder : {m_sPortraitPath, m_sAudioPath, m_sDocumentPath, m_sImagePath, m_sVideoPath})
    if (!ImUiInterface::makePath(folder)) VWARN << "fail to make path : " << folder;
}

bool ImLoginManagerPrivate::doLogin(const QString& phone, const QString& nationCode, const QString& verifyCode) {
  VINFO << "signing in by phone: phone =" << maskSecret(phone) << "nationCode =" << nationCode
        << "verifyCode =" << maskSecret(verifyCode);
  prepareAccount(phone);
  if (!core()->SetMobileLogin(phone.toUtf8().constData(), nationCode.toUtf8().constData(),
                              verifyCode.toUtf8().constData(), m_sDeviceId.toUtf8().constData(), 1)) {
    VWARN << "the core refused the login data";
    return false;
  }
  core()->MakeRegister();
  return true;
}

bool ImLoginManagerPrivate::doQRLogin(const QString& qrInfo) {
  VINFO << "signing in by a scanned QR code" << maskSecret(qrInfo);
  prepareAccount(qrInfo);
  if (!core()->SetQRLogin(qrInfo.toUtf8().constData(), m_sDeviceId.toUtf8().constData(), 1)) {
    VWARN << "the core refused the login data";
    return false;
  }
  core()->MakeRegister();
  return true;
}

QString ImLoginManagerPrivate::doGetQRcodeString() {
  const QString base = core()->getUrl("/navigation/qrcode/getuserinfo.do");
  const QString transId = QString::fromUtf8(core()->NewTransID(""));
  const QString auid = makeAuid(transId, m_sDeviceId, QRandomGenerator::global()->bounded(1000, 10000));
  const QString query = "?auid=" + auid + "&device=" + m_sDeviceId;
  const QString pollUrl = base + query;
  VLOG << "sUrl = " << pollUrl;
  core()->GetQRUserInfo(pollUrl.toUtf8().constData());
  const QString qrUrl = QrLandingPage() + query;
  VLOG << "sQrURL = " << qrUrl;
  return qrUrl;
}

void ImLoginManagerPrivate::doWipeData() {
  VLOG;
  for (const std::function<void()>& wipe : Wipes()) wipe();
}

// ---- the manager ----

void ImLoginManager::setWipes(std::vector<std::function<void()>> wipes) { Wipes() = std::move(wipes); }

ImLoginManager* ImLoginManager::instance() {
  static const int kMetaType = qRegisterMetaType<ImLoginManager*>("ImLoginManager*");
  Q_UNUSED(kMetaType);
  return HSingleton<ImLoginManager>::instance();
}

// The global helper is created first, so it outlives this object (singletons
// go newest first) and the worker's pings never reach a deleted helper.
ImLoginManager::ImLoginManager() : QObject(nullptr) {
  HGlobal::instance();
  d = std::make_unique<ImLoginManagerPrivate>(this);
  // Noted for the tests, as are the logout, the wipes and the network state.
  traceCall("ImLoginManager");
  VLOG << "m_sDeviceId = " << d->m_sDeviceId;
  initConnect();
}

void ImLoginManager::initConnect() {
  auto* worker = new ImLoginManagerWorker;
  d->m_worker = worker;
  worker->moveToThread(&d->m_thread);
  connect(&d->m_thread, &QThread::finished, worker, &QObject::deleteLater);
  connect(this, &ImLoginManager::getCurrentProUrlOnThread, worker, &ImLoginManagerWorker::getCurrentProUrl);
  connect(worker, &ImLoginManagerWorker::getCurrentProUrlResult, this,
          &ImLoginManager::getCurrentProUrlOnThreadResult);
  d->m_thread.start(QThread::InheritPriority);
  subscribeToNotify(this);
  connect(this, &ImLoginManager::isReloginChanged, this, [this] {
    VLOG << "LOGINMANAGER->setSocketStatus: " << !d->isRelogin;
    core()->SetSocketStatus(d->isRelogin ? 0 : 1);
  });
}

ImLoginManager::~ImLoginManager() {
  traceCall("~ImLoginManager");
  d->m_thread.requestInterruption();
  d->m_thread.quit();
  d->m_thread.wait();
  // Deferred deletions do not run once the application object is gone (the
  // exit handler's case): a worker still there is deleted here, its thread
  // having ended.
  delete d->m_worker;
}

QString ImLoginManager::verifyCode() const { return d->m_sVerifyCode; }

void ImLoginManager::setVerifyCode(const QString& verifyCode) {
  storeIfChanged(this, d->m_sVerifyCode, verifyCode, &ImLoginManager::verifyCodeChanged);
}

bool ImLoginManager::syncMsgPower() const { return d->syncMsgPower; }

void ImLoginManager::setSyncMsgPower(bool syncMsgPower) {
  storeIfChanged(this, d->syncMsgPower, syncMsgPower, &ImLoginManager::syncMsgPowerChanged);
}

bool ImLoginManager::isRelogin() { return d->isRelogin; }

void ImLoginManager::setIsRelogin(bool isRelogin) {
  storeIfChanged(this, d->isRelogin, isRelogin, &ImLoginManager::isReloginChanged);
}

// An account that cannot name a folder and a settings group (empty, "..",
// "a/b", too long) never becomes the current account: nothing is stored or
// sent, and the page hears the failure instead of waiting for an event.
void ImLoginManager::login(QString phone, QString nationCode, QString verifyCode) {
  const bool usable = ImLoginManagerPrivate::isAccountName(phone, kNameBytes) &&
                      nationCode.toUtf8().size() <= kNameBytes && verifyCode.toUtf8().size() <= kNameBytes;
  if (!usable) {
    VWARN << "data error ! phone = " << maskSecret(phone);
    emit logging();
    emit loginFailure(QString());
    return;
  }
  d->m_bQrPending = false;
  const bool sent = d->doLogin(phone, nationCode, verifyCode);
  // After the request is on its way: growing the heap costs the GUI thread
  // a moment the first request need not wait for.
  if (sent) reserveSignInHeap();
  emit logging();
  if (!sent) emit loginFailure(QString());
}

void ImLoginManager::QRLogin(QString qrInfo) {
  d->m_bQrPending = false;
  if (!ImLoginManagerPrivate::isAccountName(qrInfo, kQrIdBytes)) {
    VWARN << "unusable QR id: " << maskSecret(qrInfo);
    emit qrcodeInvalid();
    return;
  }
  if (!d->doQRLogin(qrInfo)) {
    emit qrcodeInvalid();
    return;
  }
  reserveSignInHeap();
  emit logging();
}

void ImLoginManager::logout() {
  traceCall("ImLoginManager::logout");
  VLOG << "MakeUnRegister";
  core()->MakeUnRegister();
  const int did = core()->CreateDialogID();
  core()->SendGet(did, core()->getUrl("/userinfo/user/exit.do").toUtf8().constData());
}

void ImLoginManager::wipeData() {
  traceCall("ImLoginManager::wipeData");
  d->doWipeData();
}

QString ImLoginManager::getLocalCheckCode(QString checkCode) {
  const QString code = QString::fromUtf8(core()->EncodePassword(checkCode.toUtf8().constData(), "", 1));
  VLOG << "code = " << maskSecret(code);
  return code;
}

QString ImLoginManager::getQRcodeString() {
  VLOG << "getQRcodeString ======== start";
  const QString text = d->doGetQRcodeString();
  d->m_bQrPending = true;
  VLOG << "getQRcodeString ======== end";
  return text;
}

QString ImLoginManager::getLocalDataPath(int msgtype) {
  QString path;
  switch (msgtype) {
    case HGlobal::Picture:
    case HGlobal::Gif:
    case HGlobal::HLocation:
      path = d->m_sImagePath;
      break;
    case HGlobal::Audio:
      path = d->m_sAudioPath;
      break;
    case HGlobal::Video:
      path = d->m_sVideoPath;
      break;
    default:
      path = d->m_sDocumentPath;
  }
  VLOG << "msgtype = " << msgtype << " path = " << path;
  return path;
}

void ImLoginManager::setNetworkState(bool connected) {
  traceCall("ImLoginManager::setNetworkState", connected);
  core()->SetNetworkState(connected ? 1 : 0);
}

void ImLoginManager::setSocketStatus(bool connected) {
  traceCall("ImLoginManager::setSocketStatus", connected);
  core()->SetSocketStatus(connected ? 1 : 0);
}
