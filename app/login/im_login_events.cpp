// The core's events and the replies to the login manager's requests, as they
// reach the login manager on the GUI thread.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include "core/app_log.h"
#include "core/crash_dump.h"
#include "core/h_config.h"
#include "core/im_ui_interface.h"
#include "core/secret_mask.h"
#include "core/ui_core.h"
#include "core/ui_message.h"
#include "login/im_currency_manager.h"
#include "login/im_login_manager.h"
#include "login/im_login_manager_p.h"

namespace {

enum Code {
  kLoginSuccess = 100004,
  kLoginFail = 100005,
  kReloginSuccess = 100006,
  kReloginFail = 100007,
  kKickOut = 100012,
  kQrResult = 100015,
  kRedPacket = 100018,
  kSysKickOut = 100019,
  kSyncMessage = 100032,
  kGetAnswer = 200101,
  kPostAnswer = 200102,
  kUploadDumpAnswer = 200105,
};

// The login failure's status when the service refused the check code.
constexpr int kWrongCheckCodeStatus = 5;

QVariantMap MapOf(const QString& json) { return ImUiInterface::convJsonToVariantMap(json); }

QJsonArray ArrayOf(const QVariant& value) { return QJsonValue::fromVariant(value).toArray(); }

// Does the reply belong to the request whose id is stored? Ids start at 0
// before their request is sent, and a stored 0 names no request.
bool Names(int stored, int dialogId) { return stored != 0 && stored == dialogId; }

}  // namespace

void ImLoginManagerPrivate::onSyncMessage(const QString& text) {
  VLOG << "_EVENT_REPORT_SYNCMESSAGE " << maskSecrets(text);
  const QString content = MapOf(text).value("content").toString();
  const QJsonObject inner = QJsonDocument::fromJson(content.toLatin1()).object();
  q_ptr->setSyncMsgPower(inner.value("msgType").toInt(0) == 1);
}

// The core is signed in whatever the reply holds: a reply without a
// "result" object counts as user type 0, so the page never waits for ever.
// The profile is stored before loginSuccess, whose handlers read it.
void ImLoginManagerPrivate::onLoginAccepted(const QString& text) {
  const QVariantMap result = MapOf(text).value("result").toMap();
  const int userType = result.value("usertype").toInt();
  VINFO << "signed in, user type" << userType;
  keepSignedInAccount();
  q_ptr->setSyncMsgPower(userType != 0);
  q_ptr->downAppCfg();
  storeOwnProfile();
  emit q_ptr->loginSuccess();
  uploadCrashDumpFile();
  doCheckVersion();
  doGetSysConfig();
  doSetLoginInfo();
}

void ImLoginManagerPrivate::storeOwnProfile() {
  HConfig* config = HConfig::instance();
  ImUiInterface* api = core();
  const auto text = [](const char* value) { return QString::fromUtf8(value); };
  config->setValue("MY_ACCOUNT", text(api->GetMyAccount()));
  config->setValue("MY_USERID", text(api->GetMyUserID()));
  config->setValue("MY_NAME", text(api->GetMyName()));
  config->setValue("MY_LOGO", text(api->GetMyLogo()));
  config->setValue("MY_BIGLOGO", text(api->GetMyBigLogo()));
  config->setValue("MY_SUMMARY", text(api->GetMySummary()));
  config->setValue("MY_CHAMPFLAG", api->GetChampFlag());
  config->setValue("MY_CROWNTYPE", api->GetCrownType());
  config->setValue("MY_AUTHTYPE", api->GetAuthType());
  config->setValue("MY_UNJOIN_GROUP", api->GetUnJoinGroup());
  config->setValue("MY_LEGALIZETAG", text(api->GetLegalizeTag()));
}

// A poller left running after the user turned away from the QR code must
// not sign in a scanned account mid-session, nor report its expiry.
void ImLoginManagerPrivate::onQrResult(int status, const QString& account) {
  if (!m_bQrPending) {
    VLOG << "no QR login pending; status = " << status;
    return;
  }
  m_bQrPending = false;
  if (status == 0) {
    VLOG << "QRLogin " << maskSecret(account);
    q_ptr->QRLogin(account);
  } else {
    emit q_ptr->qrcodeInvalid();
  }
}

void ImLoginManagerPrivate::onReply(int dialogId, const QString& text) {
  VLOG << "dialogId = " << dialogId << " " << maskSecrets(text);
  const QVariantMap result = MapOf(text).value("result").toMap();
  if (result.isEmpty()) return;
  if (Names(m_nCheckCodeDid, dialogId)) {
    q_ptr->setVerifyCode(result.value("verifycode").toString());
  } else if (Names(m_nQueryCurrencyDid, dialogId)) {
    const QVariant params = result.value("params");
    if (params.isValid() && !params.isNull()) ImCurrencyManager::instance()->addData(ArrayOf(params));
    if (result.contains("count")) VLOG << "nCount = " << result.value("count").toInt();
  } else if (Names(m_nCheckVersionDid, dialogId)) {
    VLOG << "m_nCheckVersionDid " << dialogId;
  } else if (Names(m_nGetSysConfigDid, dialogId)) {
    VLOG << "m_nGetSysConfigDid " << dialogId;
    onSysConfig(result);
  } else if (Names(m_nGetTicketDid, dialogId)) {
    const QString ticket = result.value("ticket").toString();
    VLOG << "sTicket = " << maskSecret(ticket);
    emit q_ptr->getTicketResult(ticket);
  } else if (Names(m_nRandomQuestionDid, dialogId)) {
    VLOG << "p->m_nRandomQuestionDid = " << dialogId;
    emit q_ptr->getRandomQuestionResult(text);
  } else if (Names(m_nOpenJLRedParketDid, dialogId)) {
    VLOG << "p->m_nOpenJLRedParketDid = " << dialogId;
    emit q_ptr->openJLRedParketResult(text);
  } else if (Names(m_nSetInfo, dialogId)) {
    VLOG << "m_nSetInfo = " << maskSecrets(text);
  }
}

// The first "H5_HOST_URL" entry names the web pages' host.
void ImLoginManagerPrivate::onSysConfig(const QVariantMap& result) {
  const QVariant params = result.value("params");
  if (!params.isValid() || params.isNull()) return;
  const QJsonArray entries = ArrayOf(params);
  VLOG << "size = " << entries.size() << " " << QJsonDocument(entries).toJson(QJsonDocument::Compact);
  for (const QJsonValue& entry : entries) {
    const QJsonObject object = entry.toObject();
    if (object.value("key").toString() != "H5_HOST_URL") continue;
    const QString host = object.value("value").toString();
    VLOG << "H5_HOST_URL = " << host;
    core()->setOpenApiHost(host);
    return;
  }
}

void ImLoginManager::onNotify(const UIMessage* pMsg) {
  VLOG << "m_Method = " << pMsg->m_Method;
  const QString& text = pMsg->m_Arg1;
  switch (pMsg->m_Method) {
    case kSyncMessage:
      d->onSyncMessage(text);
      break;
    case kLoginSuccess:
      d->onLoginAccepted(text);
      break;
    case kLoginFail:
      // The reason is in the status. A refused check code (the service's -8)
      // is named; for any other reason the page shows its own text.
      VWARN << "sign-in failed, status" << pMsg->m_nStatus;
      emit loginFailure(pMsg->m_nStatus == kWrongCheckCodeStatus
                            ? QCoreApplication::translate("HTr", "验证码错误，请重新输入")
                            : QString());
      break;
    case kReloginSuccess:
      VINFO << "signed in again";
      setIsRelogin(false);
      break;
    case kReloginFail:
      VINFO << "signing in again failed";
      setIsRelogin(true);
      break;
    case kKickOut:
      VWARN << "signed out by a sign-in elsewhere";
      emit recvKickOut(kKickOut, QString());
      d->doWipeData();
      break;
    case kQrResult:
      d->onQrResult(pMsg->m_nStatus, text);
      break;
    case kRedPacket: {
      VLOG << "_EVENT_RECV_JLHB " << maskSecrets(text);
      d->m_sRedUrl = text;
      const QString redText = core()->queryUrlItemValue(text, "redtext");
      d->doGetRandomQuestion(redText);
      VLOG << "sRedText = " << redText;
      break;
    }
    case kSysKickOut:
      VWARN << "signed out by the service";
      emit recvKickOut(kSysKickOut, MapOf(text).value("content").toString());
      d->doWipeData();
      break;
    case kGetAnswer:
    case kPostAnswer:
      d->onReply(pMsg->m_nDialogID, text);
      break;
    case kUploadDumpAnswer:
      // Only an accepted upload removes the dump; otherwise the next login
      // tries again.
      VLOG << "_REQUEST_HTTP_UPLOADDUMP";
      removeCrashDumpFile(pMsg);
      break;
    default:
      break;
  }
  VLOG << "end";
}
