// The login manager's state and routines, and its worker on the manager's
// thread. The pure pieces (device id, QR id, account names, the choice of
// an exchange host) are static so they can be checked on their own.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QVariantMap>
#include <functional>

class ImLoginManagerWorker : public QObject {
  Q_OBJECT
 public slots:
  // The exchange-host check with waiting pings; ends early (with the
  // default host) when the thread is asked to stop.
  void getCurrentProUrl();
 signals:
  void getCurrentProUrlResult(QString result);
};

class ImLoginManager;

class ImLoginManagerPrivate {
 public:
  explicit ImLoginManagerPrivate(ImLoginManager* q);

  // EDX then EAX, each in upper-case hexadecimal without leading zeros:
  // 2 to 16 characters.
  static QString deviceIdFrom(quint32 edx, quint32 eax);
  // The device id of this machine: CPUID leaf 1 where the processor has it,
  // else the first 16 hexadecimal digits of the machine id, upper case.
  static QString machineDeviceId();
  // The QR id: the device id in front of the transaction id's leading part,
  // the four digits of n (1000-9999) at the end; as long as transId.
  static QString makeAuid(const QString& transId, const QString& deviceId, int n);
  // 1 to maxBytes bytes of [0-9A-Za-z@._+-], and not "." or "..": safe as a
  // folder name and as a settings group.
  static bool isAccountName(const QString& account, int maxBytes);
  // The last host of the configuration's "mac_domain"."pro_host" that
  // answers the probe, else fallback. Stops before the next host once the
  // current thread is asked to stop.
  static QString chooseProHost(const QString& config, const QString& fallback,
                               const std::function<bool(const QString&)>& reachable);
  // chooseProHost over readAppCfg with HGlobal::ping.
  static QString currentProUrl(bool waitFinished);

  // The account's folders and database for the core (made once the service
  // accepts the sign-in), then the core's login data. False when the core
  // refused the data (nothing is registered then).
  bool doLogin(const QString& phone, const QString& nationCode, const QString& verifyCode);
  bool doQRLogin(const QString& qrInfo);
  QString doGetQRcodeString();
  void initDataPath(const QString& account);
  void initDatabase(const QString& path);
  // At the sign-in's acceptance: the account becomes the last account, with
  // its "HAS_DB" and its folders.
  void keepSignedInAccount();
  void doWipeData();

  void doSendGetVerifycode(const QString& phone, const QString& nationCode);
  void doCheckVersion();
  void doGetSysConfig();
  void doSetLoginInfo();
  void doGetTicket();
  void doGetRandomQuestion(const QString& redText);
  void doOpenJLRedParket(const QString& answer);
  void doQueryCurrency();

  // Handlers of the core's events and of the replies to the requests above.
  void onSyncMessage(const QString& text);
  void onLoginAccepted(const QString& text);
  void onQrResult(int status, const QString& account);
  void onReply(int dialogId, const QString& text);
  void onSysConfig(const QVariantMap& result);
  // The account's profile from the core into its settings group.
  static void storeOwnProfile();

  bool syncMsgPower = false;
  bool isRelogin = false;
  // A QR code is shown and its poller may still deliver an account: set by
  // getQRcodeString, cleared by any login and by the poller's result.
  bool m_bQrPending = false;
  int m_nCheckCodeDid = 0;
  int m_nAppCfgDid = 0;
  int m_nQueryCurrencyDid = 0;
  int m_nCheckVersionDid = 0;
  int m_nGetSysConfigDid = 0;
  int m_nGetTicketDid = 0;
  int m_nRandomQuestionDid = 0;
  int m_nOpenJLRedParketDid = 0;
  int m_nSetInfo = 0;
  QString m_sDeviceId;
  // The account of the sign-in under way, and whether its database was
  // there before it.
  QString m_sSigningIn;
  bool m_bHadDatabase = false;
  QString m_sVerifyCode;
  QString m_sPortraitPath;
  QString m_sAudioPath;
  QString m_sVideoPath;
  QString m_sDocumentPath;
  QString m_sImagePath;
  QString m_sRedUrl;
  QThread m_thread;
  // The worker on m_thread; null once it has been deleted.
  QPointer<ImLoginManagerWorker> m_worker;
  ImLoginManager* const q_ptr;

 private:
  // The folders and database of the account, the login language.
  void prepareAccount(const QString& account);
  // Sends a GET or a POST with a new dialog id stored in *did first.
  void sendGet(int* did, const QString& url);
  void sendPost(int* did, const QString& url, const QVariantMap& body);
};
