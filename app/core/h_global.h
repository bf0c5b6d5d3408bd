// The program-wide helper, published to QML as "hGlobal": the enumerations
// the native code and the pages share, the 146 signals of the interface's
// event bus, and the process-level duties no manager owns: the URL-protocol
// registration (a .desktop file), the sleep watchdog that re-checks the
// network or logs out after a long sleep, the quit and the restart after a
// kick-out, the network-state relay, the message tone, and the mentions of
// the message being written. GUI thread only, except ping.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class HGlobalPrivate;
class HSystemServices;
class QTimer;

class HGlobal : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool animationEnabled READ animationEnabled NOTIFY animationEnabledChanged)
  Q_PROPERTY(int maxForwardContacts READ maxForwardContacts NOTIFY maxForwardContactsChanged)
  Q_PROPERTY(int maxLivingMembers READ maxLivingMembers NOTIFY maxLivingMembersChanged)
  Q_PROPERTY(int dialogShowing READ dialogShowing NOTIFY dialogShowingChanged)
  Q_PROPERTY(QString atAllMembers READ atAllMembers NOTIFY atAllMembersChanged)
  Q_PROPERTY(bool active READ active WRITE setActive NOTIFY windowAcitveChanged)
  Q_PROPERTY(bool osIsWindows READ currentOsIsWindows NOTIFY currentOsIsWindowsChanged)
  Q_PROPERTY(QString supportImageFormat READ supportImageFormat NOTIFY supportImageFormatChanged)
  Q_PROPERTY(bool alertMessageShowing READ alertMessageShowing WRITE setAlertMessageShowing NOTIFY
                 alertMessageShowingChanged)
  Q_PROPERTY(bool isTestEnvironment READ isTestEnvironment NOTIFY isTestEnvironmentChanged)
  Q_PROPERTY(bool hasNewGroupNotify READ hasNewGroupNotify WRITE setHasNewGroupNotify NOTIFY hasNewGroupNotifyChanged)
  Q_PROPERTY(QString accountGroupNotify READ accountGroupNotify NOTIFY accountGroupNotifyChanged)
  Q_PROPERTY(QString accountOfficialNotify READ accountOfficialNotify NOTIFY accountOfficialNotifyChanged)
  Q_PROPERTY(QString accountSubscriptionNotify READ accountSubscriptionNotify NOTIFY accountSubscriptionNotifyChanged)
  Q_PROPERTY(QString accountVordapayNotify READ accountVordapayNotify NOTIFY accountVordapayNotifyChanged)
  Q_PROPERTY(QString accountVordaclubNotify READ accountVordaclubNotify NOTIFY accountVordaclubNotifyChanged)
  Q_PROPERTY(int textInputUpperLimit READ textInputUpperLimit NOTIFY textInputUpperLimitChanged)
  Q_PROPERTY(bool windowIsMoving READ windowIsMoving WRITE setWindowIsMoving NOTIFY windowIsMovingChanged)
  Q_PROPERTY(bool isSystemWin7 READ isSystemWin7 NOTIFY isSystemWin7Changed)

 public:
  enum HConnectionState { CONNECT = 0, DISCONNECT = 1, CONNECTING = 2 };
  Q_ENUM(HConnectionState)
  enum HSound { MESSAGE = 0, LOGINSUCCESS = 1, NETWORKCONNECTED = 2 };
  Q_ENUM(HSound)
  enum HEvent { KICKOUT = 100012, SYSKICKOUT = 100019 };
  Q_ENUM(HEvent)
  enum HMessageType {
    Message = 0,
    Notify = 1,
    Picture = 2,
    File = 3,
    Audio = 4,
    Video = 5,
    GroupNotify = 6,
    Red = 7,
    Gif = 8,
    Revoke = 9,
    KLine = 10,
    Share = 11,
    Transfer = 12,
    VDNotify = 13,
    VDRevoke = 14,
    HExchange = 15,
    HFlashNotify = 16,
    HLocation = 17
  };
  Q_ENUM(HMessageType)
  enum HShareType {
    News = 0,
    VordaCard = 1,
    Product = 2,
    Project = 3,
    Circle = 4,
    Author = 5,
    Agency = 6,
    Activity = 7,
    Quickly = 9,
    External = 255
  };
  Q_ENUM(HShareType)
  enum HGroupError { Deny = -20, InviteOnly = -19, ErrorCode = -14, Expired = -13, Conflict = -12, OK = 1, Other = 9999 };
  Q_ENUM(HGroupError)
  enum HToType { SingleChat = 0, GroupChat = 1 };
  Q_ENUM(HToType)
  enum HSendflag { Receive = 0, Send = 1 };
  Q_ENUM(HSendflag)
  enum HDownloadState { DownloadNone = 0, Downloaded = 1, Downloading = 2, DownloadFailed = 3 };
  Q_ENUM(HDownloadState)
  enum HSendstate { SendFailed = 0, SendSuccessed = 1, Sending = 2 };
  Q_ENUM(HSendstate)
  enum HAlertWaiting { DisbandGroup = 0, OtherReason = 9999 };
  Q_ENUM(HAlertWaiting)
  enum HCreateGroupReturnStatus {
    CreateGroupSuccessed = 1,
    CreateGroupExisted = 2,
    CreateGroupNeedAgree = 3,
    CreateGroupNeedManager = 4,
    CreateGroupError = 5
  };
  Q_ENUM(HCreateGroupReturnStatus)
  enum HSendFailedReason { None = 0, LowerLimit = 1, UpperLimit = 2 };
  Q_ENUM(HSendFailedReason)
  enum HApproveStatus { NoOperation = 0, Approved = 1, NoApproved = 2, ApproveRemoved = 3, ApproveExpired = 4 };
  Q_ENUM(HApproveStatus)
  enum HPageIndex { ChatPage = 0, ContactPage = 1, GlobalPage = 2, AppPage = 3, LoginPgae = 10 };
  Q_ENUM(HPageIndex)
  enum HExchangeStatus { Exchanging = 0, Exchanged = 1, ExchangeCanceled = 2, ExchangeExpired = 3 };
  Q_ENUM(HExchangeStatus)
  enum HRole { Owner = 1, Admin = 2, Member = 3 };
  Q_ENUM(HRole)

  // The one object, created on first use; deleted with the other
  // singletons at the end of the program.
  static HGlobal* instance();
  // Registers the URL protocols, follows the online state, and starts the
  // 5-second sleep timer. QML may create more (the enumeration holders).
  explicit HGlobal(QObject* parent = nullptr);
  ~HGlobal() override;

  // Replaces the clock, command runner and online state (tests).
  void setSystemServices(std::unique_ptr<HSystemServices> services);
  // Runs action once after msec on the services' clock, unless context is
  // destroyed first.
  void singleShot(int msec, QObject* context, std::function<void()> action);
  // The sleep timer's check: above 1800 s since the last one, logs out and
  // asks for the slept-long popup; above 300 s, re-checks the network and
  // tells the login manager; else a normal tick. The tick is then now.
  void checkSleep();
  // The .desktop file that makes the "VordaChatClient" and "VordaChatGroup"
  // links start the program with -path=<link>.
  static QString urlProtocolDesktopFile();

  bool animationEnabled() const;
  int maxForwardContacts() const { return 10; }
  int maxLivingMembers() const { return 50; }
  int dialogShowing() const;
  bool alertMessageShowing() const;
  void setAlertMessageShowing(bool showing);
  bool isTestEnvironment() const;
  bool hasNewGroupNotify() const;
  void setHasNewGroupNotify(bool has);
  QString accountGroupNotify() const;
  QString accountOfficialNotify() const;
  QString accountSubscriptionNotify() const;
  QString accountVordapayNotify() const;
  QString accountVordaclubNotify() const;
  int textInputUpperLimit() const { return 500; }
  bool windowIsMoving() const;
  void setWindowIsMoving(bool moving);
  bool isSystemWin7() const;
  QString supportImageFormat() const;

  Q_INVOKABLE bool currentOsIsWindows() const { return true; }
  // False while the login manager logs in again.
  Q_INVOKABLE bool isOnline();
  Q_INVOKABLE bool active() const;
  // Raises windowAcitveChanged only on a change.
  Q_INVOKABLE void setActive(bool active);
  Q_INVOKABLE QString getSummaryByAccount(const QString& account);
  Q_INVOKABLE int getUseridByAccount(const QString& account);
  Q_INVOKABLE int getChampflagByAccount(const QString& account);
  // Plays the message tone unless muted (always, today) or another sound.
  Q_INVOKABLE void playSound(HSound sound);
  // Whether one "ping -c 1 -W 2 host" answers (exit 0) within 100 ms, or
  // 30 s with waitFinished; a command still running is killed and counts as
  // unreachable. Any thread.
  Q_INVOKABLE bool ping(const QString& host, bool waitFinished = false);
  // Counts open dialogs (never below 0); raises dialogShowingChanged always.
  Q_INVOKABLE void setDialogShowing(bool showing);

  // ---- Mentions of the message being written ----
  // "AT_ALL_MEMBERS": the mention of everyone.
  Q_INVOKABLE QString atAllMembers() const;
  // Records account -> name unless the account is recorded (everyone gets
  // the word of the language), then raises atSomebodyAccount.
  Q_INVOKABLE void atSomebody(const QString& account, const QString& name);
  // The recorded name; for an unrecorded everyone the language's word; else
  // the account.
  Q_INVOKABLE QString atName(const QString& account);
  // For each non-empty name in order, the smallest account recorded with it.
  Q_INVOKABLE QStringList atSomebodyList(const QStringList& currentAtNames);
  Q_INVOKABLE bool isAtAll();
  Q_INVOKABLE bool atNameContains(const QString& name);
  Q_INVOKABLE void clearAtSomebodyList();

  // Gives up the single-instance guard, logs out and leaves the event loop;
  // main then stops the IM core.
  Q_INVOKABLE void appQuit();

 signals:
  void currentOsIsWindowsChanged();
  void messageInputTooLong();
  void summaryInputTooLong();
  void userInfoUpdateSuccessed();
  void animationEnabledChanged();
  void atAllMembersChanged();
  void supportImageFormatChanged();
  void alertMessageShowingChanged();
  void isTestEnvironmentChanged();
  void hasNewGroupNotifyChanged();
  void accountGroupNotifyChanged();
  void accountOfficialNotifyChanged();
  void accountSubscriptionNotifyChanged();
  void accountVordapayNotifyChanged();
  void accountVordaclubNotifyChanged();
  void textInputUpperLimitChanged();
  void windowIsMovingChanged();
  void isSystemWin7Changed();
  void createGroupChat();
  void createGroupChatSuccessed(QString groupid, QString groupname, QString parentid);
  void createGroupChatResultAlert(QString resultAlert);
  void messagesReceivedAlert();
  void openGroupSettingsDrawerFaild();
  void windowAcitveChanged(bool active);
  void addGroupMembers();
  void addGroupMembersFailedMessage(QString failedMessage);
  void addGroupMembersResultStatus(int code, int status, QString resultJson);
  void deleteGroupMembers();
  void deleteGroupMembersSuccessed();
  void requestDeleteGroupMembers();
  void agreedToDeleteGroupMembers(bool noLongerAccept);
  void canceledToDeleteGroupMembers();
  void requestLeaveGroup();
  void agreedToLeaveGroup();
  void leaveGroupFaild();
  void leaveGroupSuccessed();
  void addGroupManagers(int managersCount);
  void addGroupManagersSuccessed();
  void selectUpToMaxManagersCount(int selectableCount);
  void reshowAddGroupManagerSelectPopupWindow();
  void deleteGroupManagers();
  void deleteGroupManagersSuccessed();
  void transferGroup();
  void transferGroupSuccessed();
  void noMemberForTransferGroup();
  void requestDisbandGroup();
  void agreedToDisbandGroup();
  void disbandGroupFaild();
  void disbandGroupSuccessed();
  void disbandGroupNotifyMember();
  void notGroupMember();
  void notGroupMemberKnown();
  void releaseChildGroupFaild();
  void releaseChildGroupSuccessed();
  void banSingleChat();
  void functionIsDeveloping();
  void emojiClicked(QString emoji);
  void emojiGifClicked(QString emojiGif);
  void openChat(QString account, bool isGroup);
  void openChatWithNameAndIcon(QString account, bool isGroup, QString name, QString icon);
  void openSyncToContactsWindow();
  void noSyncToContactsPermission();
  void openSyncToContactsCheckedConfirmWindow();
  void syncToContactsCheckedConfirmOKClicked();
  void maxLivingMembersChanged();
  void forwardMessage(int id, bool isMulti);
  void forwardFinished();
  void macOSDockClicked();
  void macProgramDockQuitClicked();
  void maxForwardContactsChanged();
  void selectUpToMaxContactsAndGroups(int maxValue);
  void reshowForwardSelectPopupWindow();
  void addMembersForSingleChat();
  void dialogShowingChanged();
  void dialogOutsideClicked();
  void captureResult(bool result);
  void positionToUnReadSession();
  void sendPicture(QString fileName);
  void sendFileOnly(QString url);
  void reeditRecallMessage(QString reeditText);
  void showDesktopMessage(QString title, QString message, int duration = 2000, int messageIcon = 0);
  void showDesktopAtMessage(QString title, QString message, QString account, int duration = 2000, int messageIcon = 0);
  void messageAtMeClicked(QString account);
  void showCodeEnterGroupPopupWindow();
  void showCreateGroupCodePopupWindow();
  void alertWaitingShow(int reason);
  void alertWaitingClose();
  void escapePressed();
  void fileIsNotExists();
  void atSomebodyAccount(QString account, QString atName);
  void showSearchAddFriendPopupWindow();
  void showRequestBecomeFriendPopupWindow(QString account, QString icon, QString name, QString uid, QString legalize, int champflag, int crowntype, int authtype);
  void showRequestRemoveBlacklistBeforeAddFriendPopupWindow(QString account, QString verifyText);
  void canceledRemoveBlacklistBeforeAddFriend(QString account);
  void acceptRemoveBlacklistBeforeAddFriend(QString account);
  void requestDelFriend();
  void agreedToOneDelFriend();
  void showQuotesPopupWindow(QString showUrl);
  void showGroupsInCommon();
  void showDownloadVordaChatAppPopupWindow();
  void showIndexPage();
  void showLoginPage();
  void requestPublishOrNo();
  void agreedToPublishGroupNotice();
  void requestExitEditGroupNoticeOrNo();
  void agreedToExitEditGroupNotice();
  void requestClearGroupNoticeOrNo();
  void agreedToClearGroupNotice();
  void showShareNewsPopupWindow(QString showUrl, int currentFrom);
  void requestCanceledFixedOnTop();
  void agreedToCanceledFixedOnTop();
  void showFixedOnTopMessageDetails(QString content);
  void requestClearHistory();
  void agreedToClearHistory();
  void showPrivacySettingPopupWindow();
  void showSomeoneHistoriesPopupWindow(QString account);
  void openScreenshot(bool withoutVordaChat);
  void openReportPopupWindow(QString toId, QString toName, int type, QString ticket);
  void crossGroupRemovalDuplicateMembers();
  void selectUpToMaxBindingGroupsCount(int selectableCount);
  void reshowCrossGroupRemovalDuplicateMembersPopupWindow();
  void addMemberDuplicateAlert(QString userName, QString groupName, int usrSize = 1);
  void showGroupAddSingleUserBanPopupWindow();
  void showGroupInfoListPopupWindow(QString showUrl);
  void groupRemoveInactive();
  void requestRemoveInactive(int count);
  void agreedToRemoveInactive();
  void showSearchResultMessage(QString chatName, QString message);
  void showMsg(QString msg);
  void reshowApp();
  void requestOneClickedExitGroup();
  void agreedToOneClickedExitGroup();
  void oneClickedExitGroupOkCountChanged(int wellCount);
  void oneClickedExitGroupFinished(int wellCount, int faildCount);
  void sleepTimeout();
  void kickOutToLogin();
  void showSleptLongKickOutPopupWindow();
  void currentPageIndexChanged(int pageIndex);
  void networkDisconnectWarning();
  void fileFormatError();
  void transferReceivedSignal(QString account, QString itemId);

 public slots:
  void onlineStateChanged(bool isOnline);
  // A second start's arguments: logged; the window comes back (reshowApp).
  void receivedMessage(quint32 instanceId, QByteArray message);

 private:
  void writeAppInvokeRegeditInfo();
  // Starts the restarter with this process's id and quits 1000 ms later.
  void startRestart();
  // The word for everyone in the interface language.
  static QString atAllName();

  std::unique_ptr<HGlobalPrivate> d;
  QTimer* m_pRestartTimer;
  QTimer* m_pSleepTimer;
};
