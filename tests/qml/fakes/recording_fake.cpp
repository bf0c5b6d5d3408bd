#include "fakes/recording_fake.h"

#include <QJSValue>
#include <QQmlContext>

#include "fakes/chat_fakes.h"
#include "fakes/groups_fakes.h"
#include "fakes/list_fakes.h"

namespace {

// A name listed here that neither NewGroupListFake() nor the chain in createPostClass() handles is
// published as a plain RecordingFake.
const char* const kPostLoginNames[] = {
    "sessionManager",      "sessionListManager",       "historyManager",     "searchMsgManager",
    "contactsManager",     "contactsManagerproxy",     "atSearchUserManager", "groupManager",
    "groupManagerproxy",   "groupManagerproxyForContactsListPage", "groupMemberManager",
    "groupAdminManager",   "groupChildManager",        "groupChildManagerProxy",
    "groupSingleUserBanManager", "groupSingleUserBanManagerProxy"};

// A call as recorded: "name(arguments joined by ,)", a string list as [a|b].
QString CallText(const QString& name, const QVariantList& arguments) {
  QStringList texts;
  for (const QVariant& argument : arguments)
    texts << (argument.type() == QVariant::StringList ? "[" + argument.toStringList().join("|") + "]"
                                                       : argument.toString());
  return name + "(" + texts.join(",") + ")";
}

}  // namespace

// Hands the map its own type, so that calls and call() are served to QML along with the inserted
// keys.
RecordingFake::RecordingFake(QObject* parent) : QQmlPropertyMap(this, parent) {}

QVariant RecordingFake::call(const QString& name, const QVariantList& arguments) {
  calls_ << CallText(name, arguments);
  emit callsChanged();
  return results_.value(name);
}

void RecordingFake::clearCalls() {
  calls_.clear();
  emit callsChanged();
}

// The base gets the address of rows_ before rows_ is constructed, so its constructor may keep the
// pointer but must not read the list.
RecordingListModel::RecordingListModel(QObject* parent) : ImBaseListModel(parent, &rows_) {}

// Clears here because rows_ is already destroyed when the base destructor runs.
RecordingListModel::~RecordingListModel() { clearData(); }

QVariant RecordingListModel::call(const QString& name, const QVariantList& arguments) {
  calls_ << CallText(name, arguments);
  emit callsChanged();
  return answer(name, arguments);
}

QVariant RecordingListModel::answer(const QString& name, const QVariantList& arguments) const {
  QVariant result = results_.value(name);
  // Results set from QML arrive as script values.
  if (result.userType() == qMetaTypeId<QJSValue>()) result = result.value<QJSValue>().toVariant();
  // With {a1: true} set for checkMute, argument "a1" gives true and "a2" an invalid value, which
  // toBool() turns into false. Without arguments the whole map is returned.
  if (result.type() == QVariant::Map && !arguments.isEmpty()) return result.toMap().value(arguments[0].toString());
  return result;
}

void RecordingListModel::clearCalls() {
  calls_.clear();
  emit callsChanged();
}

void RecordingListModel::setRows(const QVariantList& rows) {
  clearData();
  // Signals the emptied list before the new rows go in, so an empty rows argument is announced
  // too.
  emit itemCountChanged();
  QList<QObject*> objects;
  for (const QVariant& row : rows) {
    // The model is the parent, so a row object lives no longer than the model.
    auto* object = new QQmlPropertyMap(this);
    const QVariantMap map = row.toMap();
    for (auto it = map.begin(); it != map.end(); ++it) object->insert(it.key(), it.value());
    objects << object;
  }
  appendList(objects, false);
}

QString RecordingListModel::rowValue(int index, const char* key) const {
  // An index out of range gives a null pointer, which ends as an empty string.
  auto* row = qobject_cast<QQmlPropertyMap*>(rows_.value(index));
  return row ? row->value(key).toString() : QString();
}

int RecordingListModel::indexOf(const QString& account) const {
  for (int i = 0; i < rows_.size(); ++i)
    if (rowValue(i, "account") == account) return i;
  return -1;
}

QString FakeLoginManager::getQRcodeString() {
  ++qrCodes_;
  // As long as the real manager's: a landing page, a 40-character id and a
  // device id.
  lastQRcodeString_ =
      QString("https://www.vorda.chat/qrlogin/landing.html?auid=%1&device=0f8fad5b-d9cb-469f-a165-70867728950e")
          .arg(qrCodes_, 40, 10, QChar('7'));
  // Comes after the assignment because call() emits callsChanged, which is also the notify signal
  // of lastQRcodeString; bindings would otherwise read the previous text.
  call("getQRcodeString");
  return lastQRcodeString_;
}

FakeClassManager::FakeClassManager(QQmlContext* rootContext, QObject* parent)
    : RecordingFake(this, parent), rootContext_(rootContext) {}

void FakeClassManager::createPostClass() {
  call("createPostClass");
  for (const char* name : kPostLoginNames) {
    // A reference into the map, so the assignments below store the fake. A second
    // createPostClass() finds it set and publishes the same object again.
    QObject*& fake = managers_[name];
    if (!fake) fake = NewGroupListFake(name, this);
    if (!fake) {
      const QString manager(name);
      if (manager == "contactsManager")
        fake = new FakeContactsManager(this);
      else if (manager == "groupManager")
        fake = new FakeGroupManager(this);
      else if (manager == "sessionManager")
        fake = new FakeSessionManager(this);
      else if (manager == "sessionListManager")
        fake = new FakeSessionListModel(this);
      else if (manager == "searchMsgManager")
        fake = new FakeSearchMsgModel(this);
      else if (manager == "contactsManagerproxy")
        fake = new FakeFilterModel(this);
      else if (manager == "groupManagerproxy")
        fake = new FakeGroupFilterModel(this);
      else if (manager == "groupManagerproxyForContactsListPage")
        fake = new FakeGroupRoleFilterModel(this);
      else if (manager == "atSearchUserManager")
        fake = new RecordingListModel(this);
      else if (manager == "groupSingleUserBanManager")
        fake = new FakeBanListManager(this);
      else
        fake = new RecordingFake(this);
    }
    rootContext_->setContextProperty(name, fake);
  }
}

QObject* FakeClassManager::manager(const QString& name) const { return managers_.value(name); }
