// The program-wide helper, published to QML as "hGlobal": the enumerations
// the native code and the pages share, the 146 signals of the interface's
// event bus, and the process-level duties no manager owns: the URL-protocol
// registration (a .desktop file), the sleep watchdog that re-checks the
// network or logs out after a long sleep, the quit and the restart after a
// kick-out, the network-state relay, the message tone, and the mentions of
// the message being written. Its file, text, emoji, recall and transfer
// helpers live in h_global_files.cpp (with the one opening of a received
// file) and h_global_text.cpp, its openings of addresses in
// h_global_links.cpp. GUI thread only, except ping and the helpers said to
// run anywhere.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <functional>
#include <memory>

class HFileManager;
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
  // DownloadTooLarge: the body was larger than its message announced (or
  // than any message may carry); nothing of it was kept.
  // DownloadWaitsForClick: today's budget of downloads the person did not
  // ask for is used up; a click fetches it.
  enum HDownloadState {
    DownloadNone = 0,
    Downloaded = 1,
    Downloading = 2,
    DownloadFailed = 3,
    DownloadTooLarge = 4,
    DownloadWaitsForClick = 5
  };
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
  // Follows the online state and starts the 5-second sleep timer. QML may create more (the enumeration holders).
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
  // The desktop entry writeAppInvokeRegeditInfo writes.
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
  // Whether one "ping -c 1 -W 2 -- host" answers (exit 0) within 100 ms, or
  // 30 s with waitFinished; a command still running is killed and counts as
  // unreachable. The host (the remote configuration names some) is never
  // read as an option. Any thread.
  Q_INVOKABLE bool ping(const QString& host, bool waitFinished = false);
  // Counts open dialogs (never below 0); raises dialogShowingChanged always.
  Q_INVOKABLE void setDialogShowing(bool showing);
  // Places popup (a window, or a popup drawn in a window) by rect, a
  // rectangle of the item or window anchor (global coordinates without an
  // anchor), on side (a PopupSide) as PlacePopup does: a window inside its
  // screen's free area, a drawn popup inside its window too
  // (core/popup_placement.cpp).
  Q_INVOKABLE void placePopup(QObject* popup, QObject* anchor, const QRectF& rect, int side);

  // ---- Files: kinds, content types and paths (with two text helpers and
  // the recall windows among them) ----
  // A name's kind comes from its suffix alone (the is... tests) or from the
  // content type the MIME database reads from the file (the mimeTypeIs...
  // tests, most of which also want the suffix to agree). Arguments may be
  // "file:" or "qrc:/" URLs wherever a path is read (see urlToPath); the
  // suffix is always taken from the text as given. The static helpers run on
  // any thread (the avatar cache's worker uses isImage and localPathToUrl)
  // except imageSize and getPlainText; the others on the GUI thread.

  // Shows the file selected in its folder (a folder: opened) through the
  // file manager in place; see HFileManager.
  Q_INVOKABLE void showFileInFolder(const QString& path);
  // The plain text of the rich-text HTML the input field produces: the
  // paragraphs joined by one line feed, line breaks as line feeds, up to the
  // first XML error, without trailing line ends.
  Q_INVOKABLE static QString htmlTextToPlainText(const QString& htmlText);
  // The plain text of an HTML fragment as the rich-text document reads it.
  Q_INVOKABLE static QString getPlainText(const QString& richText);
  // The preferred suffix of the content type, else of the type by extension.
  Q_INVOKABLE static QString format(const QString& fileName);
  // The text after the last dot of an existing file's name; "" for a path
  // that does not exist or a name without a dot.
  Q_INVOKABLE static QString suffix(const QString& fileName);
  // The text after the last "." (the whole text without one); the file need
  // not exist.
  Q_INVOKABLE static QString suffixOnlyByFileName(const QString& fileName);
  // Whether a file or folder exists at the path.
  Q_INVOKABLE static bool fileExists(const QString& fileName);
  // The content type's name ("application/octet-stream" when unreadable).
  Q_INVOKABLE static QString mimeType(const QString& fileName);
  // False when the suffix (lower case) is not a key of the kind's table;
  // else whether the content type agrees with it (HFileKinds::agrees).
  Q_INVOKABLE static bool mimeTypeIsAudio(const QString& fileName);
  Q_INVOKABLE static bool mimeTypeIsImage(const QString& fileName);
  Q_INVOKABLE static bool mimeTypeIsVideo(const QString& fileName);
  Q_INVOKABLE static bool mimeTypeIsTextFile(const QString& fileName);
  Q_INVOKABLE static bool mimeTypeIsZip(const QString& fileName);
  // Whether the content type is exactly the kind's one type; the suffix plays
  // no part.
  Q_INVOKABLE static bool mimeTypeIsPages(const QString& fileName);
  Q_INVOKABLE static bool mimeTypeIsNumbers(const QString& fileName);
  Q_INVOKABLE static bool mimeTypeIsKeynote(const QString& fileName);
  Q_INVOKABLE static bool mimeTypeIsPDF(const QString& fileName);
  Q_INVOKABLE static bool mimeTypeIsPS(const QString& fileName);
  Q_INVOKABLE static bool mimeTypeIsAI(const QString& fileName);
  Q_INVOKABLE static bool mimeTypeIsWordFile(const QString& fileName);
  Q_INVOKABLE static bool mimeTypeIsExcelFile(const QString& fileName);
  Q_INVOKABLE static bool mimeTypeIsPPTFile(const QString& fileName);
  // The size a picture's header gives, read with the format of its content
  // type; -1 x -1 when it cannot be read. GUI thread.
  Q_INVOKABLE static QSize imageSize(const QString& fileName);
  // Whether the suffix (lower case) is a key of the kind's table, or is the
  // kind's one suffix ("pages", "numbers", "key", "pdf", "psd", "ai").
  Q_INVOKABLE static bool isImage(const QString& fileName);
  Q_INVOKABLE static bool isTextFile(const QString& fileName);
  Q_INVOKABLE static bool isZip(const QString& fileName);
  Q_INVOKABLE static bool isPages(const QString& fileName);
  Q_INVOKABLE static bool isNumbers(const QString& fileName);
  Q_INVOKABLE static bool isKeynote(const QString& fileName);
  Q_INVOKABLE static bool isPDF(const QString& fileName);
  Q_INVOKABLE static bool isPS(const QString& fileName);
  Q_INVOKABLE static bool isAI(const QString& fileName);
  Q_INVOKABLE static bool isWordFile(const QString& fileName);
  Q_INVOKABLE static bool isExcelFile(const QString& fileName);
  Q_INVOKABLE static bool isPPTFile(const QString& fileName);
  Q_INVOKABLE static bool isAudio(const QString& fileName);
  Q_INVOKABLE static bool isVideo(const QString& fileName);
  // Whether a file message offers to open the file itself (openLocalFile)
  // rather than its folder: the name has a kind with its own icon
  // (fileIconQrc) whose handler does not run what it holds
  // (HFileKinds::runsContent).
  Q_INVOKABLE static bool opensDirectly(const QString& fileName);
  // Whether the path is an existing folder.
  Q_INVOKABLE static bool isDir(const QString& fileName);
  // "qrc:/images/session_page/files/file_icon_<kind>.png" by the suffix
  // (lower case); a suffix of the video table gets the video or the audio
  // icon by its content.
  Q_INVOKABLE static QString fileIconQrc(const QString& fileName);
  // The picture name filters, joined by one blank.
  Q_INVOKABLE QString supportImageFormat() const;
  // "qrc:/x" gives ":/x"; a "file:" URL its local path (decoded); any other
  // text comes back unchanged.
  Q_INVOKABLE static QString urlToPath(const QString& url);
  // The "file:" URL of a local path, in its default text form.
  Q_INVOKABLE static QString localPathToUrl(const QString& localPath);
  // Whether a message sent at sendtime ("yyyy-MM-dd hh:mm:ss", local time)
  // may still be recalled (up to 120000 ms after) or, once recalled,
  // re-edited (up to 360000 ms); false for a time in another form.
  Q_INVOKABLE bool isRecallable(const QString& sendtime);
  Q_INVOKABLE bool isRecallMessageEditable(const QString& sendtime);
  // Milliseconds since the epoch on the same clock: the one "now" of the
  // pages' time texts, replaced with the rest of the services in tests.
  Q_INVOKABLE double nowMs();

  // ---- Addresses from other people (core/web_links.h): every opening by
  // the desktop goes through openLink or openLocalFile ----
  // The message text as runs {text, link}, link "" for plain text: the
  // links of SplitTextLinks.
  Q_INVOKABLE static QVariantList textLinks(const QString& text);
  // Hands the address to the desktop's handler when SafeDesktopLink passes
  // it (http, https, mailto); false, and nothing opened, otherwise.
  Q_INVOKABLE bool openLink(const QString& address);
  // The one opening of a received file (a path or a "file:" URL) by the
  // desktop's handler. It opens only a file whose name claims a known kind
  // whose handler does not run what it holds, and whose content is of that
  // kind; a name of no known kind (a program, a script, a launcher) or of a
  // kind that runs its content (HFileKinds::runsContent) is shown in its
  // folder instead; content of another kind emits fileFormatError; no such
  // file (a folder, a resource, another address) emits fileIsNotExists.
  // True only when the file was handed to the handler.
  Q_INVOKABLE bool openLocalFile(const QString& path);
  // The address the embedded web view may load (SafeWebPageLink: http and
  // https), "" when it may load none.
  Q_INVOKABLE static QString webPageLink(const QString& address);
  // Whether the embedded web view may follow a navigation of any frame or a
  // page's new window to this URL (WebViewMayLoad: http and https).
  Q_INVOKABLE static bool webViewMayLoad(const QUrl& url);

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
  // A group notice as the group settings post it ("@" and the word for
  // everyone, the notice label, then the notice, one a line) with those two
  // labels in the interface language, whatever language its writer used;
  // any other text as it is.
  Q_INVOKABLE static QString localGroupNotice(const QString& text);

  // ---- Texts, emoji ----
  // The MD5 digest of the UTF-8 bytes in lower-case hex: the one MD5 helper.
  Q_INVOKABLE static QString stringMd5(const QString& source);
  // The resource paths of the animated emoji, listed once and then kept.
  Q_INVOKABLE QStringList getEmojiVordaGifNames();
  // The same entries without folder and ".gif" ("gif_1_zaijian").
  Q_INVOKABLE QStringList getEmojiVordaGifOnlyNames();
  // Base64 of the UTF-8 bytes up to the first NUL character.
  Q_INVOKABLE static QString encode(const QString& data);
  // Strict Base64 decoding read as UTF-8; any text it does not accept comes
  // back unchanged. Blanks, tabs, line ends and "-" are skipped; an "=" in
  // third or fourth place of a group ends the decoding.
  Q_INVOKABLE static QString decode(const QString& base64String);
  // Lenient Base64 decoding (characters outside the alphabet skipped), read
  // as UTF-8 up to the first NUL byte.
  Q_INVOKABLE static QString fromBase64(const QString& data);
  // The number written in base 2 and read back: the number itself.
  Q_INVOKABLE static int decimalToBinary(int decimal);
  // The lower-case pinyin syllables joined by "," ("zhang,san"); the full
  // spelling without separator ("zhangsan"); the first letter of every
  // non-empty syllable ("zs"). "" when nothing converts.
  Q_INVOKABLE static QString getPinyin(const QString& chinese);
  Q_INVOKABLE static QString getFullspell(const QString& chinese);
  Q_INVOKABLE static QString getInitspell(const QString& chinese);

  // Gives up the single-instance guard, logs out and leaves the event loop;
  // main then stops the IM core.
  Q_INVOKABLE void appQuit();

  // ---- States of the currency transfers shown in the conversation ----
  // Stores the state unless the id has one; returns the given state.
  Q_INVOKABLE int updateTransferState(const QString& transferId, int transferState);
  // The stored state, 0 for an id without one.
  Q_INVOKABLE int transferState(const QString& transferId);
  // Forgets every state (on entering a conversation).
  Q_INVOKABLE void clearTransferState();

  // Replaces the file manager showFileInFolder uses (tests, the QML harness);
  // the desktop's until then.
  static void setFileManager(std::unique_ptr<HFileManager> fileManager);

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
  // A mouse button went down in one of the program's windows. Without a
  // window manager a press does not move the activation, so a popup window
  // that closes when it loses it listens to this as well.
  void windowPressed(QObject* window);

 public slots:
  void onlineStateChanged(bool isOnline);
  // A second start's arguments: logged; the window comes back (reshowApp).
  void receivedMessage(quint32 instanceId, QByteArray message);

 public:
  // Makes the "VordaChatClient" and "VordaChatGroup" links start this
  // executable with -path=<link>: writes its desktop entry when the one in
  // place differs (or is missing). Only the program's main calls it, so no
  // test or benchmark takes over the user's links.
  static void writeAppInvokeRegeditInfo();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Starts the restarter with this process's id and quits 1000 ms later.
  void startRestart();
  // The word for everyone in the interface language.
  static QString atAllName();
  // The clock of the recall windows.
  HSystemServices& systemServices() const;

  std::unique_ptr<HGlobalPrivate> d;
  QTimer* m_pRestartTimer;
  QTimer* m_pSleepTimer;
};
