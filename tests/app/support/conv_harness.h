// What the tests of the conversation model base share: a model on the open
// conversation's page SQL (newest first, ties by id), rows seeded straight
// into the account database, and a plain read of the same rows to compare
// with.
#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <string>

#include "conversations/im_session_base.h"

// A message model paging one-to-one (type 0) and group (type 1)
// conversations as the open conversation does, with ties of send time
// broken by id, and an offset/count limit.
class TPageModel : public ImSessionBase {
  Q_OBJECT
 public:
  TPageModel();
  ~TPageModel() override;

  QString getQuerySql(const QString& account, int type, int offset, int count) override;
  QString getMyAccount() override { return m_myAccount; }
  ImSessionBasePrivate* sessionData() override { return &m_head; }

  // Puts one message at the top as an arrival does; moveOffset false shows
  // a row its page has yet to read.
  void addNewest(const QVariantMap& map, bool moveOffset = true);

  QString m_myAccount;

 private:
  QList<QObject*> m_rows;
  ImSessionBasePrivate m_head;
};

// One vd_message row to seed; unset columns take the schema's defaults.
struct TSeedRow {
  int msgtype = 0;
  QString fromuser;
  QString touser;
  int totype = 0;
  QString content;
  QString remark;
  QString sendtime;
  int sendflag = 0;
  int revokeflag = 0;
  QString localpath;
  QString orilocalpath;
  QString fromgroup;
  int msgid = 1;
  int sendstate = 1;
};

// A row of msgtype with its content, remark and send time, between from
// and to ("" leaves them to the caller).
TSeedRow SeedRow(int msgtype, const QString& content = QString(), const QString& remark = QString(),
                 const QString& sendtime = QString(), const QString& from = QString(), const QString& to = QString());

// Inserts the row into the account database with bound values; returns its id.
int SeedMessage(const std::string& database, const TSeedRow& row);
// The values of one column of vd_message for a row id ("" when absent).
QString StoredColumn(const std::string& database, int id, const char* column);
// The ids of a conversation, newest first, ties by id: the plain select the
// paging must match.
QList<int> PlainIds(const std::string& database, const QString& account);
// Gives the login manager the media folders of account (below the
// program's data folder) and makes them, as an accepted login does.
void InitMediaFolders(const QString& account);
// Forgets the media folders, as before the first login (the offline account
// opens its database the way a login does).
void ForgetMediaFolders();
// The local folder of a message type after InitMediaFolders.
QString MediaFolder(int msgtype);
