// The bridge to the IM core: construction, start, stop, the callback and the
// hand-over of deliveries to the hub.
#include "core/im_ui_interface.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QStandardPaths>
#include <mutex>
#include <string>

#include "core/app_log.h"
#include "core/build_type.h"
#include "core/im_notify_manager.h"
#include "core/secret_mask.h"

Q_LOGGING_CATEGORY(lcVorda, "vorda.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcVordaTexts, "vorda.app.texts", QtInfoMsg)

namespace {

constexpr int kReportRunEvent = 100001;
constexpr int kDeviceType = 2;

}  // namespace

// Defined before the instance, so the list exists (empty) when the
// constructor fills it.
QStringList ImUiInterface::s_sizeUnits;

namespace {

// Created during static initialisation, before main.
[[maybe_unused]] ImUiInterface* const g_instance = ImUiInterface::instance();

}  // namespace

ImUiInterface* ImUiInterface::instance() {
  static ImUiInterface* const object = new ImUiInterface;
  return object;
}

ImUiInterface::ImUiInterface()
    : m_sServerAddress(QString::fromLatin1(kBuiltInServerHost)),
      m_nServerPort(kBuiltInServerPort),
      m_pNotifyManager(std::make_unique<ImNotifyManager>()) {
  VLOG << "m_sServerAddress = " << m_sServerAddress << " m_nServerPort = " << m_nServerPort;
  s_sizeUnits << "B" << "KB" << "MB" << "GB" << "TB";
  // Before main the organisation and application names are not set yet: the
  // folder is the user's application-data folder itself, the same at every
  // start.
  m_sProductCfgPath = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/product_config";
  VLOG << "m_sProductCfgPath = " << m_sProductCfgPath;
  if (EnvironmentType == 3 || EnvironmentType == 5) initServerConfig();
}

ImNotifyManager* ImUiInterface::notifyManager() const { return m_pNotifyManager.get(); }

// The test build type talks plain HTTP and fetches no product
// configuration. Nobody waits for the configuration's download: the file is
// read at the next start.
void ImUiInterface::initInterface() {
  Init();
  SetCallBack(&ui_CallBack);
  if (!isTest()) {
    VLOG << "UseOpenssl";
    UseOpenssl("", "", "");
  }
  const QString folder = QCoreApplication::applicationDirPath();
  SetHttpLog((folder + "/http.log").toUtf8().constData());
  SetNationPrefix((folder + "/res/ca/NationPrefix.txt").toUtf8().constData());
  applyServerOverride();
  SetServerInfo(m_sServerAddress.toUtf8().constData(), m_nServerPort);
  SetDeviceType(kDeviceType);
  fillRequestPaths();
  Run();
  if (!isTest()) {
    VLOG << "DownloadFileAliOSS = " << m_sProductCfgPath;
    DownloadFileAliOSS(CreateDialogID(), "/login_config/product_config", m_sProductCfgPath.toUtf8().constData(), 0);
  }
}

// Closing first: a delivery arriving while the core stops is dropped rather
// than handed to a hub about to go.
void ImUiInterface::releaseInterface() {
  VLOG;
  {
    std::unique_lock<std::shared_mutex> lock(m_hubMutex);
    m_bClosing = true;
  }
  Release();
  m_pNotifyManager.reset();
}

void ImUiInterface::notify(std::unique_ptr<UIMessage> pMsg, QByteArray utf8) {
  VLOG << "pMsg = " << static_cast<const void*>(pMsg.get());
  std::shared_lock<std::shared_mutex> lock(m_hubMutex);
  if (m_bClosing || !m_pNotifyManager) return;
  m_pNotifyManager->post(std::move(pMsg), std::move(utf8));
}

const char* ImUiInterface::GetIPAddress(int index) {
  thread_local std::string text;
  text.clear();
  if (index != 0) return text.c_str();
  for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
    if (address.protocol() == QAbstractSocket::IPv4Protocol && address != QHostAddress(QHostAddress::LocalHost)) {
      text = address.toString().toStdString();
      return text.c_str();
    }
  }
  text = "127.0.0.1";
  return text.c_str();
}

void ui_CallBack(int method, int status, int dialogID, int timer, const char* text) {
  if (method == kReportRunEvent) {
    VLOG << "<<<VordaChat>>>  Report run  success\n";
    return;
  }
  auto message = std::make_unique<UIMessage>();
  message->m_Method = method;
  message->m_nStatus = status;
  message->m_nDialogID = dialogID;
  message->m_nTimer = timer;
  // The text is copied here and decoded on the GUI thread.
  QByteArray utf8(text ? text : "");
  if (utf8.isEmpty()) message->m_Arg1 = QString::fromUtf8("");
  VLOG << "method" << method << "status" << status << "dialogID" << dialogID << "timer" << timer << "text"
       << utf8.size() << "bytes";
  if (lcVordaTexts().isDebugEnabled())
    qCDebug(lcVordaTexts).noquote() << Q_FUNC_INFO << maskSecrets(QString::fromUtf8(utf8));
  ImUiInterface::instance()->notify(std::move(message), std::move(utf8));
}
