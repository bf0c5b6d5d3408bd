// The program's one store of settings and of the signed-in user's own
// profile. "LastloginAccount" lives in the group "SETTINGS_ACCOUNTS_GROUP"
// and names the current account group, which holds every other key; the
// explicit-group operations reach any group (the empty group is the top
// level, shared by all accounts). GUI thread only, apart from
// setValueInGroup in the crash filter.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

template <class T>
class HSingleton;

// The version text of a build type: "1.3.2.39" with "-test", "-alpha",
// "-beijing" or "-internal" for types 1, 2, 4, 5; without its last
// component for type 3; unchanged for any other type.
QString VersionText(int environmentType);

class HConfig : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString currentAccount READ currentAccount NOTIFY currentAccountChanged)
  Q_PROPERTY(QString currentUserID READ currentUserID NOTIFY currentUserIDChanged)
  Q_PROPERTY(QString currentUserName READ currentUserName NOTIFY currentUserNameChanged)
  Q_PROPERTY(QString currentUserLogo READ currentUserLogo NOTIFY currentUserLogoChanged)
  Q_PROPERTY(QString currentUserBigLogo READ currentUserBigLogo NOTIFY currentUserBigLogoChanged)
  Q_PROPERTY(QString currentUserSummary READ currentUserSummary NOTIFY currentUserSummaryChanged)
  Q_PROPERTY(int currentUserChampflag READ currentUserChampflag NOTIFY currentUserChampflagChanged)
  Q_PROPERTY(int currentUserCrownType READ currentUserCrownType NOTIFY currentUserCrownTypeChanged)
  Q_PROPERTY(int currentUserAuthType READ currentUserAuthType NOTIFY currentUserAuthTypeChanged)
  Q_PROPERTY(int currentUserUnJoinGroup READ currentUserUnJoinGroup NOTIFY currentUserUnJoinGroupChanged)
  Q_PROPERTY(QString currentUserLegalizetag READ currentUserLegalizetag NOTIFY currentUserLegalizetagChanged)
  Q_PROPERTY(QString currentUserMobile READ currentUserMobile NOTIFY currentUserMobileChanged)
  Q_PROPERTY(bool desktopNotificationVisible READ desktopNotificationVisible WRITE setDesktopNotificationVisible
                 NOTIFY desktopNotificationVisibleChanged)
  Q_PROPERTY(QString version READ version NOTIFY versionChanged)
  Q_PROPERTY(bool autoMoveToTop READ autoMoveToTop WRITE setAutoMoveToTop NOTIFY autoMoveToTopChanged)
  Q_PROPERTY(bool hasDb READ hasDb NOTIFY hasDbChanged)
  Q_PROPERTY(bool muteVoice READ muteVoice WRITE setMuteVoice NOTIFY muteVoiceChanged)
  Q_PROPERTY(bool muteVoiceFunctionVisible READ muteVoiceFunctionVisible NOTIFY muteVoiceFunctionVisibleChanged)
  Q_PROPERTY(bool isNeedRestart READ isNeedRestart WRITE setIsNeedRestart NOTIFY isNeedRestartChanged)
  Q_PROPERTY(int maxTopSessionSize READ maxTopSessionSize NOTIFY maxTopSessionSizeChanged)
  Q_PROPERTY(QString versionType READ versionType NOTIFY versionTypeChanged)
  Q_PROPERTY(QString versionNum READ versionNum NOTIFY versionNumChanged)
  Q_PROPERTY(bool languageSwitchVisible READ languageSwitchVisible NOTIFY languageSwitchVisibleChanged)
  Q_PROPERTY(bool childrenGroupShowVisible READ childrenGroupShowVisible NOTIFY childrenGroupShowVisibleChanged)

 public:
  static HConfig* instance();
  ~HConfig() override;
  // The settings file.
  static QString storeFile();

  Q_INVOKABLE QVariant value(const QString& key, const QVariant& defaultValue);
  Q_INVOKABLE QVariant value(const QString& key);
  // Stores in the key's group; "LastloginAccount" also switches the current
  // account group. Emits the change signal of an own-profile key or "HAS_DB".
  Q_INVOKABLE void setValue(const QString& key, const QVariant& value);
  // The named group, untouched current account group, no signals.
  void setValueInGroup(const QString& key, const QString& group, const QVariant& value);
  QVariant valueInGroup(const QString& key, const QString& group, const QVariant& defaultValue);

  Q_INVOKABLE QString currentAccount();
  Q_INVOKABLE QString currentUserID();
  Q_INVOKABLE QString currentUserName();
  Q_INVOKABLE QString currentUserLogo();
  Q_INVOKABLE QString currentUserBigLogo();
  Q_INVOKABLE QString currentUserSummary();
  Q_INVOKABLE int currentUserChampflag();
  Q_INVOKABLE int currentUserCrownType();
  Q_INVOKABLE int currentUserAuthType();
  Q_INVOKABLE int currentUserUnJoinGroup();
  Q_INVOKABLE QString currentUserLegalizetag();
  Q_INVOKABLE QString currentUserMobile();

  Q_INVOKABLE bool messagePromptToneSwitch();
  Q_INVOKABLE void setMessagePromptToneSwitch(bool value);
  // "MY_LOGO" of the named account's group.
  Q_INVOKABLE QString getUserLogo(const QString& account);
  Q_INVOKABLE bool hasDb();

  Q_INVOKABLE void addMutePeople(const QString& account);
  Q_INVOKABLE void addMutePeoples(const QStringList& accounts);
  Q_INVOKABLE void delMutePeople(const QString& account);
  Q_INVOKABLE void delMutePeoples(const QStringList& accounts);
  Q_INVOKABLE QStringList mutePeoples();
  Q_INVOKABLE bool isMutePeople(const QString& account);

  Q_INVOKABLE bool muteVoice();
  Q_INVOKABLE void setMuteVoice(bool value);
  Q_INVOKABLE bool muteVoiceFunctionVisible();
  Q_INVOKABLE bool isNeedRestart();
  Q_INVOKABLE void setIsNeedRestart(bool value);

  bool desktopNotificationVisible();
  void setDesktopNotificationVisible(bool value);
  bool autoMoveToTop();
  void setAutoMoveToTop(bool value);
  QString version() const;
  int maxTopSessionSize() const;
  QString versionType() const;
  QString versionNum() const;
  bool languageSwitchVisible() const;
  bool childrenGroupShowVisible() const;

 signals:
  void currentAccountChanged();
  void currentUserIDChanged();
  void currentUserNameChanged();
  void currentUserLogoChanged();
  void currentUserBigLogoChanged();
  void currentUserSummaryChanged();
  void currentUserChampflagChanged();
  void currentUserUnJoinGroupChanged();
  void currentUserLegalizetagChanged();
  void currentUserMobileChanged();
  void desktopNotificationVisibleChanged(bool desktopNotificationVisible);
  void versionChanged();
  void autoMoveToTopChanged();
  void hasDbChanged();
  void currentUserCrownTypeChanged();
  void currentUserAuthTypeChanged();
  void muteVoiceChanged();
  void muteVoiceFunctionVisibleChanged();
  void isNeedRestartChanged();
  void maxTopSessionSizeChanged();
  void versionTypeChanged();
  void versionNumChanged();
  void languageSwitchVisibleChanged();
  void childrenGroupShowVisibleChanged();

 private:
  friend class HSingleton<HConfig>;
  HConfig();

  // A key of the current account group, read with an invalid default.
  QVariant currentValue(const QString& key);
  // A switch kept in a process-wide cache: stored and announced only when
  // the value differs from the cache.
  void storeCachedSwitch(bool& cache, const QString& key, bool value, void (HConfig::*changed)());
};
