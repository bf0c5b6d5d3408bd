// The login manager, published to QML as "imLoginManager": signs in by
// phone number and verification code or by a QR code the mobile app scans,
// the account's folders and database made once the service accepts it;
// logs out; clears the conversation, contact and group models; sends the
// requests around the login (verification code, version check, system
// configuration, client information, ticket, red-packet question and
// answer, currencies); and reads the remote configuration "app.cfg" to pick
// a reachable exchange host, on its worker thread when QML asks. GUI thread
// only, apart from the worker's host check.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

template <class T>
class HSingleton;
class ImLoginManagerPrivate;
struct UIMessage;

class ImLoginManager : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString verifyCode READ verifyCode WRITE setVerifyCode NOTIFY verifyCodeChanged)
  Q_PROPERTY(bool syncMsgPower READ syncMsgPower WRITE setSyncMsgPower NOTIFY syncMsgPowerChanged)
  Q_PROPERTY(bool isRelogin READ isRelogin WRITE setIsRelogin NOTIFY isReloginChanged)

 public:
  // The one object, created on first use; deleted with the other
  // singletons at exit.
  static ImLoginManager* instance();
  // Stops the worker thread: a host check under way ends before its next
  // host, then the thread is joined.
  ~ImLoginManager() override;

  QString verifyCode() const;
  void setVerifyCode(const QString& verifyCode);
  bool syncMsgPower() const;
  void setSyncMsgPower(bool syncMsgPower);
  bool isRelogin();
  // A change tells the core whether its socket is usable (0 while a
  // re-login runs).
  void setIsRelogin(bool isRelogin);

  // Phone login. The phone must be 1-63 bytes of [0-9A-Za-z@._+-], not "."
  // or ".."; the nation and verification codes at most 63 bytes. Otherwise,
  // or when the core refuses the login data, nothing is stored or sent and
  // loginFailure("") follows logging(). A valid login is handed to the
  // core, which answers with event 100004 or 100005; only an accepted
  // account gets its folders and database and becomes the settings' current
  // account, so a refused one leaves nothing behind.
  Q_INVOKABLE void login(QString phone, QString nationCode, QString verifyCode);
  // QR login with the account id the poller delivered (1-127 bytes, same
  // characters); an unusable id only raises qrcodeInvalid().
  Q_INVOKABLE void QRLogin(QString qrInfo);
  // Unregisters from the core, then tells the service (exit.do, reply
  // ignored).
  Q_INVOKABLE void logout();
  // Clears the open conversation, the conversation list, the contacts and
  // the groups, in this order: runs the wipes installed by setWipes.
  Q_INVOKABLE void wipeData();
  // The models wipeData clears, in the order given; the program's
  // composition root installs them once at start (before any manager exists).
  static void setWipes(std::vector<std::function<void()>> wipes);
  // Asks the service to text a verification code (its signed form comes
  // back as verifyCode).
  Q_INVOKABLE void sendGetVerifycode(QString phone, QString nationCode);
  // The core's 16-character signature of a code, salt kind 1.
  Q_INVOKABLE QString getLocalCheckCode(QString checkCode);
  // The last reachable "pro_host" of the configuration (pinging each on
  // this thread), else the default host.
  Q_INVOKABLE QString getCurrentProUrl();
  // Starts the same check on the worker thread (answered by
  // getCurrentProUrlOnThreadResult) and returns the default host at once.
  Q_INVOKABLE QString getDefaultProUrlAndCheckUsefulUrl();
  // Starts the QR poller and returns the text the QR code shows.
  Q_INVOKABLE QString getQRcodeString();
  // The account folder for a message type: images (2, 8, 17), audio (4),
  // video (5), documents otherwise; "" before the first login.
  Q_INVOKABLE QString getLocalDataPath(int msgtype);
  Q_INVOKABLE void queryCurrency();
  Q_INVOKABLE void checkVersion();
  Q_INVOKABLE void getSysConfig();
  Q_INVOKABLE void getTicket();
  Q_INVOKABLE void getRandomQuestion(QString redText);
  // Sends nothing while no red-packet URL is known.
  Q_INVOKABLE void openJLRedParket(QString answer);
  Q_INVOKABLE void setNetworkState(bool connected);
  Q_INVOKABLE void setSocketStatus(bool connected);

  // Downloads "app.cfg" into the application-data folder (completion not
  // awaited).
  void downAppCfg();
  // The decrypted JSON of the local "app.cfg"; "" when it is missing,
  // unreadable, or fails the core's digest or decryption. Any thread.
  QString readAppCfg();

  // The private part (state and routines), as Qt's modules expose it.
  ImLoginManagerPrivate* d_func() { return d.get(); }

 signals:
  void verifyCodeChanged();
  void loginSuccess();
  void loginFailure(QString failureMsg);
  void syncMsgPowerChanged();
  void qrcodeInvalid();
  void recvKickOut(int reason, QString msg);
  void logging();
  void getCurrentProUrlOnThread();
  void getCurrentProUrlOnThreadResult(QString result);
  void isReloginChanged();
  void getTicketResult(QString result);
  void getRandomQuestionResult(QString result);
  void openJLRedParketResult(QString result);

 public slots:
  void onNotify(const UIMessage* pMsg);

 private:
  friend class HSingleton<ImLoginManager>;
  ImLoginManager();
  void initConnect();

  std::unique_ptr<ImLoginManagerPrivate> d;
};

Q_DECLARE_METATYPE(ImLoginManager*)
