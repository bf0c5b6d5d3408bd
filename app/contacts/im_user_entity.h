// The row object of every list of people: one user's row (the columns of the
// contact table, or of a group-member row) published as QML properties,
// plus the marks no table holds (section key, picker marks, the
// synchronisation mark and the cached mute state). A property's setter
// stores and announces only a changed value. GUI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

// The columns of one user's row; a column a row does not have reads empty.
struct TUserRow {
  int userid = 0;
  QString account;
  QString mobile;
  QString email;
  QString name;
  QString summary;
  QString logo;
  QString bigLogo;
  bool isfriend = false;
  int version = 0;
  QString modifytime;
  QString groupid;
  QString nick;
  QString entrytime;
  int role = 0;
  int champflag = 0;
  int crownType = 0;
  int authType = 0;
  QString fullspell;
  QString initspell;
};

class ImUserEntity : public QObject {
  Q_OBJECT
  Q_PROPERTY(int userid READ userid WRITE setUserid NOTIFY useridChanged)
  Q_PROPERTY(QString account READ account WRITE setAccount NOTIFY accountChanged)
  Q_PROPERTY(QString mobile READ mobile WRITE setMobile NOTIFY mobileChanged)
  Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
  Q_PROPERTY(QString summary READ summary WRITE setSummary NOTIFY summaryChanged)
  Q_PROPERTY(QString logo READ logo WRITE setLogo NOTIFY logoChanged)
  Q_PROPERTY(QString bigLogo READ bigLogo WRITE setBigLogo NOTIFY bigLogoChanged)
  Q_PROPERTY(bool isfriend READ isfriend WRITE setIsfriend NOTIFY isfriendChanged)
  Q_PROPERTY(int version READ version WRITE setVersion NOTIFY versionChanged)
  Q_PROPERTY(QString modifytime READ modifytime WRITE setModifytime NOTIFY modifytimeChanged)
  Q_PROPERTY(QString sectionKey READ sectionKey WRITE setSectionKey NOTIFY sectionKeyChanged)
  Q_PROPERTY(bool added READ added WRITE setAdded NOTIFY addedChanged)
  Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY selectedChanged)
  Q_PROPERTY(QString groupid READ groupid WRITE setGroupid NOTIFY groupidChanged)
  Q_PROPERTY(QString nick READ nick WRITE setNick NOTIFY nickChanged)
  Q_PROPERTY(QString entrytime READ entrytime WRITE setEntrytime NOTIFY entrytimeChanged)
  Q_PROPERTY(int role READ role WRITE setRole NOTIFY roleChanged)
  Q_PROPERTY(bool isSync READ isSync WRITE setIsSync NOTIFY isSyncChanged)
  Q_PROPERTY(int champflag READ champflag WRITE setChampflag NOTIFY champflagChanged)
  Q_PROPERTY(int crownType READ crownType WRITE setCrownType NOTIFY crownTypeChanged)
  Q_PROPERTY(int authType READ authType WRITE setAuthType NOTIFY authTypeChanged)
  Q_PROPERTY(bool isMute READ isMute WRITE setIsMute NOTIFY isMuteChanged)
  Q_PROPERTY(QString fullspell READ fullspell WRITE setFullspell NOTIFY fullspellChanged)
  Q_PROPERTY(QString initspell READ initspell WRITE setInitspell NOTIFY initspellChanged)

 public:
  // The row of a map keyed by the table's column names ("biglogo",
  // "crowntype", "authtype" for the three whose property is named
  // otherwise), each value converted as QVariant converts it; isMute starts
  // as the contacts model's mute check of the row's account (which creates
  // that model on first use).
  ImUserEntity(const QVariantMap& map, QObject* parent);
  // The row with the mute mark given, for a caller that made many rows from
  // one reading of the mute list.
  ImUserEntity(TUserRow row, bool muted, QObject* parent);
  ~ImUserEntity() override;

  // Whether the lower-cased filter occurs in the lower-cased name, full
  // pinyin or pinyin initials, or in the decimal user id (an empty filter
  // matches everything).
  Q_INVOKABLE bool matchFilter(const QString& filter) const;
  // matchFilter of a filter already lower-cased.
  bool matchLowered(const QString& lowered) const;

  int userid() const;
  QString account() const;
  QString mobile() const;
  QString email() const;
  QString name() const;
  QString summary() const;
  QString logo() const;
  QString bigLogo() const;
  bool isfriend() const;
  int version() const;
  QString modifytime() const;
  QString sectionKey() const;
  bool added() const;
  bool selected() const;
  QString groupid() const;
  QString nick() const;
  QString entrytime() const;
  int role() const;
  bool isSync() const;
  int champflag() const;
  int crownType() const;
  int authType() const;
  bool isMute() const;
  QString fullspell() const;
  QString initspell() const;

  void setUserid(int value);
  void setAccount(const QString& value);
  void setMobile(const QString& value);
  void setEmail(const QString& value);
  void setName(const QString& value);
  void setSummary(const QString& value);
  void setLogo(const QString& value);
  void setBigLogo(const QString& value);
  void setIsfriend(bool value);
  void setVersion(int value);
  void setModifytime(const QString& value);
  void setSectionKey(const QString& value);
  void setAdded(bool value);
  void setSelected(bool value);
  void setGroupid(const QString& value);
  void setNick(const QString& value);
  void setEntrytime(const QString& value);
  void setRole(int value);
  void setIsSync(bool value);
  void setChampflag(int value);
  void setCrownType(int value);
  void setAuthType(int value);
  void setIsMute(bool value);
  void setFullspell(const QString& value);
  void setInitspell(const QString& value);

 signals:
  void useridChanged();
  void accountChanged();
  void mobileChanged();
  void emailChanged();
  void nameChanged();
  void summaryChanged();
  void logoChanged();
  void bigLogoChanged();
  void isfriendChanged();
  void versionChanged();
  void modifytimeChanged();
  void sectionKeyChanged();
  void addedChanged();
  void selectedChanged();
  void groupidChanged();
  void nickChanged();
  void entrytimeChanged();
  void roleChanged();
  void isSyncChanged();
  void champflagChanged();
  void authTypeChanged();
  void crownTypeChanged();
  void isMuteChanged();
  void fullspellChanged();
  void initspellChanged();

 private:
  // Stores value and emits changed unless it equals the stored value; a
  // change of the name, the pinyin or the user id drops the match text.
  template <class Value>
  void store(Value& stored, const Value& value, void (ImUserEntity::*changed)());
  // The match text, built when absent.
  const QString& matchText() const;

  TUserRow m_row;
  QString m_sectionKey = QStringLiteral("#");
  bool m_added = false;
  bool m_selected = false;
  bool m_isSync = false;
  bool m_isMute = false;
  // The lower-cased name, full pinyin, pinyin initials and decimal user id
  // joined by line breaks, kept so a filter run over many rows lower-cases
  // only the filter; null until the first match after a change.
  mutable QString m_matchJoined;
};
