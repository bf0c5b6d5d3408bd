// The row objects of conversations and groups: their properties as QML sees
// them, the map under them, the owner and admin marks of group messages on
// a stepped clock, the mute mark from the core's black list, the pinyin
// search of group names, and objects QML must leave to C++.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "conversations/im_msg_entity.h"
#include "conversations/im_session_entity.h"
#include "core/h_config.h"
#include "core/im_ui_interface.h"
#include "core/singletons.h"
#include "groups/im_group_entity.h"
#include "groups/im_group_manager.h"
#include "login/im_login_manager.h"
#include "support/im_harness.h"
#include "support/qstring_print.h"

// GoogleTest prints values as QVariant's debug text.
inline void PrintTo(const QVariant& value, std::ostream* out) {
  QString text;
  // The temporary QDebug is destroyed at the end of this statement, so the text is complete before
  // the next line copies it to the stream.
  QDebug(&text) << value;
  *out << text.toStdString();
}

namespace {

// One property as the interface promises it: its name, type, the map key
// (nullptr for a flag kept beside the map) and whether QML may write it.
struct TPropertyRow {
  const char* name;
  const char* type;
  const char* key;
  bool writable;
};

// Row order is part of the contract: the property test pairs row i with the i-th property the
// class declares itself, and EntityClasses takes the first 50 rows, id to champflag, as the start
// of the signal order. A row moved or inserted here shifts both. Three keys are spelt differently
// from their property: audiotext, crowntype and authtype.
const std::vector<TPropertyRow> kMsgProperties = {
    {"id", "int", "id", true},
    {"msgid", "int", "msgid", true},
    {"msgtype", "int", "msgtype", true},
    {"fromuser", "QString", "fromuser", true},
    {"fromgroup", "QString", "fromgroup", true},
    {"fromver", "QString", "fromver", true},
    {"device", "int", "device", true},
    {"touser", "QString", "touser", true},
    {"totype", "int", "totype", true},
    {"content", "QString", "content", true},
    {"remark", "QString", "remark", true},
    {"localpath", "QString", "localpath", true},
    {"fileurl", "QString", "fileurl", true},
    {"sendflag", "int", "sendflag", true},
    {"sendstate", "int", "sendstate", true},
    {"localsend", "int", "localsend", true},
    {"seeflag", "int", "seeflag", true},
    {"atflag", "int", "atflag", true},
    {"cancelflag", "int", "cancelflag", true},
    {"sendtime", "QString", "sendtime", true},
    {"deleted", "int", "deleted", true},
    {"name", "QString", "name", true},
    {"icon", "QString", "icon", true},
    {"account", "QString", "account", true},
    {"unReadMsgCount", "int", "unReadMsgCount", true},
    {"sendMsgCount", "int", "sendMsgCount", true},
    {"downloadState", "int", "downloadState", true},
    {"audioText", "QString", "audiotext", true},
    {"playflag", "int", "playflag", true},
    {"seconds", "int", "seconds", true},
    {"progress", "int", "progress", true},
    {"width", "int", "width", true},
    {"height", "int", "height", true},
    {"fileName", "QString", "fileName", true},
    {"fileSize", "QString", "fileSize", true},
    {"showTime", "bool", "showTime", true},
    {"translation", "QString", "translation", true},
    {"title", "int", "title", true},
    {"revokeflag", "int", "revokeflag", true},
    {"fromName", "QString", "fromName", true},
    {"parentName", "QString", "parentName", true},
    {"groupstate", "int", "groupstate", true},
    {"isMute", "bool", "isMute", true},
    {"coin", "QString", "coin", true},
    {"coinImg", "QString", "coinImg", true},
    {"amount", "float", "amount", true},
    {"high", "float", "high", true},
    {"low", "float", "low", true},
    {"close", "float", "close", true},
    {"champflag", "int", "champflag", true},
    {"crownType", "int", "crowntype", true},
    {"authType", "int", "authtype", true},
    {"isOwner", "bool", nullptr, false},
    {"isAdmin", "bool", nullptr, false},
    {"selected", "bool", nullptr, true},
    {"orilocalpath", "QString", "orilocalpath", true},
    {"oriDownloadState", "int", "oriDownloadState", true},
    {"topFlag", "bool", "topFlag", true},
};

// Here msgtype is text, while the message table above has it as an int, so rows can't be copied
// between the tables by name alone.
const std::vector<TPropertyRow> kSessionProperties = {
    {"account", "QString", "account", true},   {"msgid", "int", "msgid", true},
    {"isservice", "int", "isservice", true},   {"servtype", "int", "servtype", true},
    {"crtime", "QString", "crtime", true},     {"content", "QString", "content", true},
    {"msgtype", "QString", "msgtype", true},   {"msgNum", "int", "msgNum", true},
    {"icon", "QString", "icon", true},         {"name", "QString", "name", true},
};

// Four properties live under other keys: ownerId under owner, ownerName under name, ownerLogo
// under logo and board under groupboard. Unlike in a message, isMute has no key here: it is a flag
// beside the map, as are selected, isSync and added.
const std::vector<TPropertyRow> kGroupProperties = {
    {"groupid", "QString", "groupid", true},
    {"parentid", "QString", "parentid", true},
    {"path", "QString", "path", true},
    {"craccount", "QString", "craccount", true},
    {"groupname", "QString", "groupname", true},
    {"grouplogo", "QString", "grouplogo", true},
    {"groupinfo", "QString", "groupinfo", true},
    {"usercount", "int", "usercount", true},
    {"entrytime", "QString", "entrytime", true},
    {"version", "int", "version", true},
    {"userversion", "int", "userversion", true},
    {"groupstate", "int", "groupstate", true},
    {"selected", "bool", nullptr, true},
    {"banall", "int", "banall", true},
    {"banuser", "int", "banuser", true},
    {"isSync", "bool", nullptr, true},
    {"title", "int", "title", true},
    {"banUrl", "int", "banUrl", true},
    {"banPic", "int", "banPic", true},
    {"parentName", "QString", "parentName", true},
    {"ownerId", "QString", "owner", true},
    {"ownerName", "QString", "name", true},
    {"ownerLogo", "QString", "logo", true},
    {"isMute", "bool", nullptr, true},
    {"banChat", "int", "banChat", true},
    {"type", "int", "type", true},
    {"banscreenshot", "int", "banscreenshot", true},
    {"board", "QString", "groupboard", true},
    {"topmsg", "QString", "topmsg", true},
    {"role", "int", "role", true},
    {"admins", "QString", "admins", true},
    {"maxmember", "int", "maxmember", true},
    {"added", "bool", nullptr, true},
    {"nick", "QString", "nick", true},
    {"membercount", "int", "membercount", true},
    {"surl", "QString", "surl", true},
};

QStringList Names(const std::vector<TPropertyRow>& rows) {
  QStringList names;
  for (const TPropertyRow& row : rows) names << row.name;
  return names;
}

QStringList WithChanged(const QStringList& names) {
  QStringList signalNames;
  for (const QString& name : names) signalNames << name + "Changed";
  return signalNames;
}

// The signals a class declares itself, in declared order.
QStringList DeclaredSignals(const QMetaObject& meta) {
  QStringList names;
  // Starting at methodOffset leaves out inherited signals such as QObject's destroyed and
  // objectNameChanged, so the result compares directly with a list of the class's own signals.
  for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
    if (meta.method(i).methodType() == QMetaMethod::Signal) names << meta.method(i).name();
  }
  return names;
}

// Every signal an object declares, recorded by name in the order emitted.
class TSignalOrder : public QObject {
  Q_OBJECT
 public:
  explicit TSignalOrder(QObject* watched) {
    const QMetaObject* meta = watched->metaObject();
    // The slot is looked up by its normalized signature, because connecting a signal known only as
    // a QMetaMethod needs a QMetaMethod on the receiving side too. Since record() takes no
    // arguments, it can be joined to a signal with any parameters.
    const QMetaMethod slot = staticMetaObject.method(staticMetaObject.indexOfSlot("record()"));
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
      if (meta->method(i).methodType() == QMetaMethod::Signal) connect(watched, meta->method(i), this, slot);
    }
  }
  QStringList names;

 public slots:
  // sender() and senderSignalIndex() have a meaning only while a slot runs through a direct
  // connection. Watcher and watched object live in one thread here, so each emission is recorded
  // at once and the list keeps the true order.
  void record() { names << sender()->metaObject()->method(senderSignalIndex()).name(); }
};

}  // namespace

namespace {

// Each test starts with a stepped program clock and ends with every
// singleton of the program gone.
class EntityTest : public ::testing::Test {
 protected:
  // The clock goes in before a test body creates a group manager or an entity, so the delayed
  // rechecks they start are counted by pending() and fire only when a test calls advance().
  void SetUp() override { clock_ = InstallSteppedClock(); }
  // Owner and admins texts are held by the group manager singleton. Without this step the values
  // set in one test would decide the marks read in the next.
  void TearDown() override { HSingletons::DeleteAll(); }

  TSteppedClock* clock_ = nullptr;
};

// One class under test, made from a map.
struct TEntityClass {
  const char* what;
  const QMetaObject* meta;
  const std::vector<TPropertyRow>* rows;
  // Returns a new object without a parent, which the caller must delete; the property test puts it
  // in a unique_ptr.
  std::function<QObject*(const QVariantMap&)> make;
  QStringList signalOrder;
  // Reads the map back through a plain QObject pointer, as getData belongs to the entity classes
  // and not to QObject.
  std::function<QVariantMap(QObject*)> data;
};

template <class Entity>
QVariantMap DataOf(QObject* entity) {
  // The cast is unchecked, so each row of EntityClasses must pair DataOf<X> with a make function
  // that builds an X.
  return static_cast<Entity*>(entity)->getData();
}

std::vector<TEntityClass> EntityClasses() {
  // Signals are declared in a different order from the properties near the end: the first 50
  // follow the table, then come the marks, the selection and the two ori signals, and
  // authTypeChanged stands before crownTypeChanged although the table has crownType first. That
  // tail is therefore written out by hand.
  const QStringList msgSignals =
      WithChanged(Names(kMsgProperties).mid(0, 50)) +
      QStringList{"isOwnerChanged",         "isAdminChanged",  "selectedChanged",  "orilocalpathChanged",
                  "oriDownloadStateChanged", "authTypeChanged", "crownTypeChanged", "topFlagChanged"};
  return {
      {"message", &ImMsgEntity::staticMetaObject, &kMsgProperties,
       [](const QVariantMap& map) { return new ImMsgEntity(map); }, msgSignals, DataOf<ImMsgEntity>},
      {"session", &ImSessionEntity::staticMetaObject, &kSessionProperties,
       [](const QVariantMap& map) { return new ImSessionEntity(map); }, WithChanged(Names(kSessionProperties)),
       DataOf<ImSessionEntity>},
      {"group", &ImGroupEntity::staticMetaObject, &kGroupProperties,
       [](const QVariantMap& map) { return new ImGroupEntity(map); }, WithChanged(Names(kGroupProperties)),
       DataOf<ImGroupEntity>},
  };
}

TEST_F(EntityTest, QmlSeesTheDeclaredPropertiesAndSignalsInOrder) {
  for (const TEntityClass& c : EntityClasses()) {
    SCOPED_TRACE(c.what);
    const QMetaObject& meta = *c.meta;
    // An ASSERT, because the loop below indexes the class's properties by table row: with unequal
    // counts it would run past the last property or leave some unchecked.
    ASSERT_EQ(meta.propertyCount() - meta.propertyOffset(), static_cast<int>(c.rows->size()));
    for (size_t i = 0; i < c.rows->size(); ++i) {
      const TPropertyRow& row = (*c.rows)[i];
      const QMetaProperty property = meta.property(meta.propertyOffset() + static_cast<int>(i));
      SCOPED_TRACE(row.name);
      EXPECT_STREQ(property.name(), row.name);
      EXPECT_STREQ(property.typeName(), row.type);
      EXPECT_EQ(property.isWritable(), row.writable);
      // Also an ASSERT, since the two lines after it read the notify signal, which is an invalid
      // QMetaMethod when the property has none.
      ASSERT_TRUE(property.hasNotifySignal());
      EXPECT_EQ(QString(property.notifySignal().name()), QString(row.name) + "Changed");
      EXPECT_EQ(property.notifySignal().parameterCount(), 0);
    }
    EXPECT_EQ(DeclaredSignals(meta), c.signalOrder);
  }
}

// An arbitrary value of a type other than its empty one.
QVariant NewValue(const char* type) {
  const QString t = type;
  if (t == "int") return 7;
  if (t == "QString") return QString("新值");
  if (t == "bool") return true;
  // Any type name not tested above lands here as a float, so a table row with a new type needs its
  // own branch. 2.5 has an exact binary form, so it survives a trip through float or double
  // unchanged.
  return QVariant::fromValue(2.5f);
}

QVariant EmptyValue(const char* type) {
  const QString t = type;
  if (t == "int") return 0;
  if (t == "QString") return QString();
  if (t == "bool") return false;
  return QVariant::fromValue(0.0f);
}

TEST_F(EntityTest, EveryPropertyReadsEmptyThenStoresAChangeUnderItsKeyWithOneSignal) {
  for (const TEntityClass& c : EntityClasses()) {
    for (size_t i = 0; i < c.rows->size(); ++i) {
      const TPropertyRow& row = (*c.rows)[i];
      SCOPED_TRACE(std::string(c.what) + "." + row.name);
      // The one unrelated key makes a lost or rebuilt map visible: after a write the map must hold
      // this entry and at most one more.
      std::unique_ptr<QObject> entity(c.make({{"unread by any property", "kept"}}));
      const QMetaProperty property = c.meta->property(c.meta->propertyOffset() + static_cast<int>(i));
      // Read before any write, so this is the value for a key missing from the map: 0, an empty
      // text, false or 0.0.
      EXPECT_EQ(property.read(entity.get()), EmptyValue(row.type));
      // Leaves out isOwner and isAdmin, the two rows with no setter; their values come from the
      // group manager and have tests of their own below.
      if (!row.writable) continue;
      // QSignalSpy expects the text that the SIGNAL() macro makes, which is the signature with a
      // "2" in front. For the property id that is "2idChanged()".
      QSignalSpy changed(entity.get(), ("2" + property.notifySignal().methodSignature()).constData());
      ASSERT_TRUE(property.write(entity.get(), EmptyValue(row.type)));
      EXPECT_EQ(changed.count(), 0) << "the held value emits nothing";
      ASSERT_TRUE(property.write(entity.get(), NewValue(row.type)));
      EXPECT_EQ(changed.count(), 1);
      EXPECT_EQ(property.read(entity.get()), NewValue(row.type));
      // A second write of the same value must be silent; otherwise a binding that writes back what
      // it has just read could keep triggering itself.
      ASSERT_TRUE(property.write(entity.get(), NewValue(row.type)));
      EXPECT_EQ(changed.count(), 1);
      const QVariantMap data = c.data(entity.get());
      EXPECT_EQ(data.value("unread by any property"), QVariant("kept"));
      if (row.key) {
        EXPECT_EQ(data.value(row.key), NewValue(row.type));
        // Two entries are the unrelated key plus the property's own. A setter that used a misspelt
        // key would fail the line above, and one that wrote a second key as well would fail here.
        EXPECT_EQ(data.size(), 2);
      } else {
        EXPECT_EQ(data.size(), 1) << "a flag stays out of the map";
      }
    }
  }
}

TEST_F(EntityTest, MessageValuesReadAsTheirTypesWhateverTheMapHolds) {
  const struct {
    const char* what;
    QVariantMap map;
    const char* property;
    QVariant expected;
  } cases[] = {
      {"peer flag as text", {{"crowntype", "2"}}, "crownType", 2},
      {"peer flag as number", {{"crowntype", 3}}, "crownType", 3},
      {"peer flag not a number", {{"authtype", "x"}}, "authType", 0},
      {"key spelt as the property is not read", {{"crownType", 4}, {"audioText", "t"}}, "crownType", 0},
      {"audio text under its own key", {{"audiotext", "你好"}}, "audioText", QString("你好")},
      {"number as text", {{"unReadMsgCount", "12"}}, "unReadMsgCount", 12},
      {"text from a number", {{"sendtime", 20}}, "sendtime", QString("20")},
      {"time line from a number", {{"showTime", 1}}, "showTime", true},
      {"float from a double", {{"amount", 0.1}}, "amount", QVariant::fromValue(0.1f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ImMsgEntity entity(c.map);
    // Read through the property system, so the result has gone through the getter's conversion to
    // the declared type. The text "2" gives the int 2, while "x" can't be converted and gives 0
    // rather than an error.
    EXPECT_EQ(entity.property(c.property), c.expected);
  }
}

TEST_F(EntityTest, FloatsCompareAsTheyAreShown) {
  // The map holds doubles while the property is a float. Widened back to double, 0.1f is about
  // 0.1000000015 and differs from the stored 0.1, so a comparison made in double would report a
  // change that nobody can see.
  ImMsgEntity entity({{"amount", 0.1}, {"high", 1.0}});
  QSignalSpy amount(&entity, &ImMsgEntity::amountChanged);
  QSignalSpy high(&entity, &ImMsgEntity::highChanged);
  EXPECT_EQ(entity.setAmount(0.1f), 0.1f);
  EXPECT_EQ(amount.count(), 0) << "0.1 stored as a double is the float 0.1";
  entity.setHigh(1.5f);
  EXPECT_EQ(high.count(), 1);
  EXPECT_EQ(entity.getData().value("high").toFloat(), 1.5f);
}

// The announcement of a replaced map: every signal but three, once, in a
// fixed order, with the selection cleared.
TEST_F(EntityTest, UpdateDataAnnouncesEveryPropertyInOrderAndClearsTheSelection) {
  // The three left out are sendMsgCount, orilocalpath and oriDownloadState, which makes 55 of the
  // 58 properties. Here crownType comes before authType, the reverse of the declared order, so
  // this list can't be derived from the one in EntityClasses.
  const QStringList announced = WithChanged(QStringList{
      "id",         "msgid",     "msgtype",    "fromuser",   "fromgroup",      "fromver",    "device",
      "touser",     "totype",    "content",    "remark",     "localpath",      "fileurl",    "sendflag",
      "sendstate",  "localsend", "seeflag",    "atflag",     "cancelflag",     "sendtime",   "deleted",
      "name",       "icon",      "account",    "unReadMsgCount", "downloadState", "audioText", "playflag",
      "seconds",    "progress",  "width",      "height",     "fileName",       "fileSize",   "showTime",
      "translation", "title",    "revokeflag", "fromName",   "parentName",     "groupstate", "isMute",
      "coin",       "coinImg",   "amount",     "high",       "low",            "close",      "champflag",
      "isOwner",    "isAdmin",   "selected",   "crownType",  "authType",       "topFlag"});
  ASSERT_EQ(announced.size(), 55);
  const QVariantMap map{{"id", 5}, {"content", "hi"}, {"totype", 0}};
  ImMsgEntity entity(map);
  // Selected before the recorder is attached, so the signal of this call isn't part of the
  // recorded order.
  entity.setSelected(true);
  TSignalOrder order(&entity);
  // The same map goes in again, which shows that the signals don't depend on a changed value. With
  // totype 0 there is no owner or admin mark to recompute, so no extra signal comes before the
  // list.
  entity.updateData(map);
  EXPECT_EQ(order.names, announced);
  EXPECT_FALSE(entity.selected());
  EXPECT_EQ(entity.getData(), map);
}

TEST_F(EntityTest, UpdateDataOfAGroupRowRecomputesTheMarksFirst) {
  ImGroupManager::instance()->setOwner("boss@x");
  ImMsgEntity entity({{"totype", 1}, {"fromuser", "someone@x"}});
  TSignalOrder order(&entity);
  // Only the sender changes, from someone@x to boss@x, so the mark turns from false to true and
  // emits its own signal. The full announcement then emits isOwnerChanged again, which gives the
  // two counted below.
  entity.updateData({{"totype", 1}, {"fromuser", "boss@x"}});
  EXPECT_TRUE(entity.isOwner());
  ASSERT_FALSE(order.names.isEmpty());
  EXPECT_EQ(order.names.first(), "isOwnerChanged") << "the changed mark is announced before the list";
  EXPECT_EQ(order.names.count("isOwnerChanged"), 2);
}

// ---- Owner and admin marks of group messages ----

TEST_F(EntityTest, AGroupRowOfTheOwnerReadsOwnerAtOnceAndFollowsAChange9SecondsLater) {
  ImGroupManager* groups = ImGroupManager::instance();
  groups->setOwner("boss@x");
  // The owner is set before the entity exists, so the mark read on the next line can only come
  // from the constructor; no recheck has had time to run.
  ImMsgEntity entity({{"totype", 1}, {"fromuser", "boss@x"}});
  EXPECT_TRUE(entity.isOwner());
  QSignalSpy changed(&entity, &ImMsgEntity::isOwnerChanged);
  groups->setOwner("other@x");
  // One millisecond short of the 9000 the recheck waits. Stepping by 8999 and then by 1 pins the
  // delay exactly: a shorter one fails the first check and a longer one the second.
  clock_->advance(8999);
  EXPECT_TRUE(entity.isOwner());
  clock_->advance(1);
  EXPECT_FALSE(entity.isOwner());
  EXPECT_EQ(changed.count(), 1);
}

// Each change starts its own timer; each reads the owner of its own time.
TEST_F(EntityTest, EachChangeOfTheOwnerStartsItsOwnRecheck) {
  ImGroupManager* groups = ImGroupManager::instance();
  groups->setOwner("a@x");
  ImMsgEntity entity({{"totype", 1}, {"fromuser", "a@x"}});
  QStringList seen;
  QObject::connect(&entity, &ImMsgEntity::isOwnerChanged,
                   [&] { seen << QString("%1 at %2").arg(entity.isOwner()).arg(clock_->elapsedMs()); });
  groups->setOwner("b@x");
  clock_->advance(3000);
  groups->setOwner("c@x");
  clock_->advance(7000);
  groups->setOwner("a@x");
  clock_->advance(20000);
  // The changes at 0, 3000 and 10000 ms are rechecked at 9000, 12000 and 19000. At 9000 the owner
  // is already c@x, so the mark of a@x drops. At 12000 the owner is a@x again, set at 10000, so
  // the recheck started for c@x turns the mark back on. At 19000 nothing differs and no signal
  // follows.
  EXPECT_EQ(seen, (QStringList{"0 at 9000", "1 at 12000"}));
}

TEST_F(EntityTest, AnEntityDeletedBeforeItsRecheckIsLeftAlone) {
  ImGroupManager* groups = ImGroupManager::instance();
  auto* entity = new ImMsgEntity({{"totype", 1}, {"fromuser", "a@x"}});
  groups->setOwner("a@x");
  groups->setAdmins("a@x");
  // One recheck for the owner and one for the admins. The count proves that both are waiting when
  // the entity goes, without which the rest of the test would show nothing.
  EXPECT_EQ(clock_->pending(), 2);
  delete entity;
  // Both delays run out with the entity gone. There is nothing left to compare, so the check is
  // that no recheck touches the deleted object.
  clock_->advance(9000);
}

TEST_F(EntityTest, AOneToOneRowSchedulesNothingAndNeverShowsMarks) {
  ImGroupManager* groups = ImGroupManager::instance();
  groups->setOwner("a@x");
  groups->setAdmins("a@x");
  ImMsgEntity entity({{"totype", 0}, {"fromuser", "a@x"}});
  // The owner moves away and back, and so do the admins below, so that each call is a real change;
  // setting a value already held might be ignored and would prove little about one-to-one rows.
  groups->setOwner("b@x");
  groups->setOwner("a@x");
  groups->setAdmins("");
  groups->setAdmins("a@x");
  EXPECT_EQ(clock_->pending(), 0);
  clock_->advance(9000);
  EXPECT_FALSE(entity.isOwner());
  EXPECT_FALSE(entity.isAdmin());
}

TEST_F(EntityTest, AdminsAreWholeEntriesOfTheAdminsText) {
  ImGroupManager* groups = ImGroupManager::instance();
  groups->setAdmins("112@x,7@x");
  const struct {
    const char* sender;
    // The senders are chosen to defeat a plain text search: 12@x is the tail of the entry 112@x,
    // 7@ is the start of 7@x, and "112@x,7@x" is the whole text but no single entry.
    bool admin;
  } cases[] = {{"12@x", false}, {"112@x", true}, {"7@x", true}, {"7@", false}, {"", false}, {"112@x,7@x", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sender);
    EXPECT_EQ(groups->getIsAdmin(c.sender), c.admin);
    ImMsgEntity entity({{"totype", 1}, {"fromuser", c.sender}});
    EXPECT_EQ(entity.isAdmin(), c.admin);
  }
  // Made while the admins are still 112@x and 7@x, so it starts without the mark; only the recheck
  // 9 seconds after the next line can set it.
  ImMsgEntity late({{"totype", 1}, {"fromuser", "12@x"}});
  groups->setAdmins("12@x");
  clock_->advance(9000);
  EXPECT_TRUE(late.isAdmin());
  EXPECT_FALSE(groups->getIsOwner(""));
}

// ---- Groups ----

TEST_F(EntityTest, GroupOwnerAndBoardReadTheKeysTheServiceUses) {
  // The keys ownerId and board are decoys spelt like the properties. A getter that looked up its
  // own name would return "wrong".
  ImGroupEntity group({{"owner", "o@x"},
                       {"name", "Owner"},
                       {"logo", "http://l"},
                       {"groupboard", "notice"},
                       {"ownerId", "wrong"},
                       {"board", "wrong"}});
  EXPECT_EQ(group.ownerId(), "o@x");
  EXPECT_EQ(group.ownerName(), "Owner");
  EXPECT_EQ(group.ownerLogo(), "http://l");
  EXPECT_EQ(group.board(), "notice");
  // These three keys keep the property's mixed case in the map. The group table's column is spelt
  // banurl, so a change of either spelling breaks the reading of stored rows.
  group.setBanUrl(1);
  group.setBanPic(1);
  group.setBanChat(1);
  const QVariantMap data = group.getData();
  for (const char* key : {"banUrl", "banPic", "banChat"}) EXPECT_EQ(data.value(key), QVariant(1)) << key;
}

// The library's syllables of a name, as the search rule expects them.
QStringList Syllables(const QString& name) {
  std::string out;
  ImUiInterface::instance()->getPinyingLetters(name.toUtf8().toStdString(), out);
  // Splitting an empty text gives a list with one empty entry, not an empty list, so callers must
  // check a syllable before they take its first letter.
  return QString::fromUtf8(out.c_str()).split(',');
}

TEST_F(EntityTest, AGroupIsFoundByItsNameItsSyllablesAndItsInitials) {
  // The expected results below rest on the library's own syllables. If those differ, the test
  // stops here with the cause and not with a row of puzzling mismatches.
  ASSERT_EQ(Syllables("张三"), (QStringList{"zhang", "san"}));
  // A run of letters stays one syllable with the character after it.
  ASSERT_EQ(Syllables("Dev群"), (QStringList{"devqun"}));
  const struct {
    const char* name;
    const char* typed;
    // Each match has one of three routes: the name itself, the joined syllables or the initials.
    // "angs" runs across the border in "zhangsan", and "zs" is the initials. Dev群 is the single
    // syllable "devqun", so its only initial is "d" and "dq" fails, though "qun" is found inside
    // the syllable.
    bool found;
  } cases[] = {
      {"张三", "", true},      {"张三", "zs", true},    {"张三", "ZS", true},   {"张三", "zhangsan", true},
      {"张三", "angs", true},  {"张三", "sa", true},    {"张三", "SAN", true},  {"张三", "张", true},
      {"张三", "x", false},    {"张三", "zhangx", false}, {"张三", "sz", false},
      {"Dev群", "DEVQ", true}, {"Dev群", "qun", true},  {"Dev群", "dev群", true}, {"Dev群", "dq", false},
      {"", "", true},          {"", "a", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.typed);
    ImGroupEntity group({{"groupname", QString::fromUtf8(c.name)}});
    EXPECT_EQ(group.matches(QString::fromUtf8(c.typed)), c.found);
  }
}

TEST_F(EntityTest, ARenamedGroupIsFoundByTheNewNameOnly) {
  ImGroupEntity group({{"groupid", "1@group.x"}, {"groupname", "张三"}});
  QSignalSpy renamed(&group, &ImGroupEntity::groupnameChanged);
  // The setter must also renew what the pinyin search uses. If it stored only the name, "ls" would
  // fail and the old "zs" would still match.
  group.setGroupname("李四");
  EXPECT_EQ(renamed.count(), 1);
  EXPECT_TRUE(group.matches("ls"));
  EXPECT_TRUE(group.matches("lisi"));
  EXPECT_FALSE(group.matches("zs"));
  EXPECT_FALSE(group.matches("zhang"));
  group.setGroupname("李四");
  EXPECT_EQ(renamed.count(), 1);
}

// 3,000 names of characters, letters and digits: the rule against a plain
// scan of the library's syllables.
TEST_F(EntityTest, MatchingManyNamesAgreesWithAPlainScanOfTheSyllables) {
  const QString pool = QString::fromUtf8("张三李四王五赵六钱大群组开发测试产品中文abcDEFxyz0123456789 ");
  std::vector<std::unique_ptr<ImGroupEntity>> groups;
  std::vector<QString> names;
  // A fixed seed gives the same 3000 names on each run, so a failure can be repeated.
  quint32 seed = 12345;
  for (int i = 0; i < 3000; ++i) {
    QString name;
    const int length = 1 + static_cast<int>(i % 6);
    for (int k = 0; k < length; ++k) {
      // A linear congruential step; unsigned arithmetic wraps at 32 bits by definition. The index
      // below uses the upper 16 bits, because the low bits of such a generator repeat in short
      // cycles.
      seed = seed * 1103515245u + 12345u;
      name += pool.at(static_cast<int>((seed >> 16) % static_cast<quint32>(pool.size())));
    }
    names.push_back(name);
    groups.push_back(std::make_unique<ImGroupEntity>(QVariantMap{{"groupname", name}}));
  }
  for (const QString& typed : {QString(""), QString("z"), QString("zs"), QString("ZHANG"), QString::fromUtf8("张"),
                               QString("dq"), QString("12")}) {
    SCOPED_TRACE(typed.toStdString());
    const QString t = typed.toLower();
    int found = 0;
    for (size_t i = 0; i < names.size(); ++i) {
      const QStringList syllables = Syllables(names[i]);
      // The slow form of the rule, worked out afresh for each name and typed text. Both sides are
      // in lower case, so "ZHANG" is searched as "zhang" in the name, the syllables and the
      // initials.
      bool expected = names[i].toLower().contains(t);
      QString initials;
      for (const QString& s : syllables) {
        if (!s.isEmpty()) initials += s.at(0);
        if (s.startsWith(t)) expected = true;
      }
      expected = expected || syllables.join("").contains(t) || initials.contains(t);
      ASSERT_EQ(groups[i]->matches(typed), expected) << names[i].toStdString();
      found += expected;
    }
    // Guards against an empty proof: if no name matched a typed text, a matches() that returned
    // false for everything would pass the loop.
    EXPECT_GT(found, 0);
  }
}

// ---- QML ----

// Hands an entity to QML through an invokable, as the models do.
class TEntityHolder : public QObject {
  Q_OBJECT
 public:
  QPointer<QObject> held;
  // An object without a parent that an invokable returns belongs to the JavaScript engine by
  // default, and its collector may delete it. Context properties don't do this, so the holder is
  // what puts the entities at risk.
  Q_INVOKABLE QObject* entity() const { return held; }
};

TEST_F(EntityTest, QmlBindingsFollowTheEntitiesAndTheCollectorLeavesThemAlone) {
  // Held by the test like a model's map holds them; QPointers show a
  // collected one instead of a crash.
  QPointer<ImMsgEntity> message = new ImMsgEntity({{"audiotext", "a"}, {"crowntype", "1"}});
  QPointer<ImGroupEntity> group = new ImGroupEntity({{"groupboard", "b"}, {"owner", "o@x"}});
  TEntityHolder holder;
  holder.held = message;
  {
    // The engine lives in an inner block so that its destruction, which also releases what it
    // owns, happens before the pointers are checked. The root object is declared later and so goes
    // first.
    QQmlEngine engine;
    engine.rootContext()->setContextProperty("message", message);
    engine.rootContext()->setContextProperty("group", group);
    engine.rootContext()->setContextProperty("holder", &holder);
    QQmlComponent component(&engine);
    component.setData(
        "import QtQml 2.15\n"
        "QtObject {\n"
        "  property string audio: message.audioText\n"
        "  property int crown: message.crownType\n"
        "  property string board: group.board\n"
        "  property string owner: group.ownerId\n"
        "  function drop() { var e = holder.entity(); e = null; var g = holder.entity(); return g !== null }\n"
        "}\n",
        QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    // Values change only after the bindings exist, and under the keys audiotext, crowntype,
    // groupboard and owner. Each binding can follow only if the setter emits the notify signal of
    // its property.
    message->setAudioText("spoken");
    message->setCrownType(4);
    group->setBoard("new notice");
    group->setOwnerId("p@x");
    EXPECT_EQ(root->property("audio").toString(), "spoken");
    EXPECT_EQ(root->property("crown").toInt(), 4);
    EXPECT_EQ(root->property("board").toString(), "new notice");
    EXPECT_EQ(root->property("owner").toString(), "p@x");
    // A QML function without type annotations returns QVariant to C++, so the return argument has
    // to be one as well.
    QVariant handed;
    QMetaObject::invokeMethod(root.get(), "drop", Q_RETURN_ARG(QVariant, handed));
    EXPECT_TRUE(handed.toBool());
    holder.held = group;
    QMetaObject::invokeMethod(root.get(), "drop", Q_RETURN_ARG(QVariant, handed));
    // drop() has left no script reference to either entity, so the collector is free to take
    // whatever the engine owns.
    engine.collectGarbage();
    // The collector deletes QObjects through deleteLater. No event loop runs in the test, so the
    // deletions are delivered by hand; without this a wrongly owned entity would still look alive.
    // It is repeated after the block for those queued while the engine goes down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(message.isNull());
  EXPECT_FALSE(group.isNull());
  // The test made both entities and still owns them, so it deletes them itself.
  delete message;
  delete group;
}

// ---- The mute mark from the core's black list ----

TEST(GroupMuteTest, AGroupOnTheBlackListIsMutedFromTheStartWithoutASignal) {
  // The trailing "," leaves an empty entry, which mutes no group.
  TOfflineAccount account({{"BLACK", "12@group.vorda.test,u9@vorda.test,"}, {"TOP", ""}, {"NAME", "Me"}});
  ASSERT_STREQ(ImUiInterface::instance()->GetBlackList(), "12@group.vorda.test,u9@vorda.test,");
  const struct {
    const char* groupid;
    bool muted;
  } cases[] = {{"12@group.vorda.test", true}, {"2@group.vorda.test", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.groupid);
    ImGroupEntity group({{"groupid", c.groupid}});
    EXPECT_EQ(group.isMute(), c.muted);
  }
}

// ---- The offline account as after a login ----

TEST(OfflineAccountTest, SeededRowsAndSavedValuesLoadWhenTheLoginManagerOpensTheDatabase) {
  // 2^40 + 7 is 1099511627783, beyond 32 bits. Cut to an int anywhere on the way it would come
  // back as 7, so the comparisons below catch a narrowed column or variable.
  const qlonglong bigId = (qlonglong{1} << 40) + 7;
  TOfflineAccount account(
      {{"BLACK", "12@group.vorda.test"}, {"NAME", "Me"}},
      {{"vd_group",
        {"groupid", "groupname", "craccount", "admins", "role", "usercount", "banurl", "gmsg", "groupstate"},
        {{"12@group.vorda.test", "开发讨论群", "o@vorda.test", "a@vorda.test,b@vorda.test", 2, 40, 1, "置顶", 0},
         {"13@group.vorda.test", "Left", "o@vorda.test", "", 3, 2, 0, "", 1}}},
       {"vd_message", {"msgid", "fromuser", "touser", "totype", "content"},
        {{bigId, "o@vorda.test", "12@group.vorda.test", 1, "hi"}}}});
  EXPECT_EQ(HConfig::instance()->currentAccount(), kHarnessAccount);
  EXPECT_TRUE(HConfig::instance()->hasDb());
  for (int type : {2, 4, 5, 3}) EXPECT_TRUE(QDir(ImLoginManager::instance()->getLocalDataPath(type)).exists()) << type;
  // 08:00 UTC has to read as 16:00 local, which shows that the harness's time zone is in force and
  // not the one of the machine.
  EXPECT_EQ(QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC).toLocalTime().time(), QTime(16, 0))
      << "local time is UTC+8";

  // The core loaded its group cache and saved values on opening again.
  const QVariantMap cached = ImUiInterface::convJsonToVariantMap(ImUiInterface::instance()->GetGroupInfo("12@group.vorda.test", 1));
  EXPECT_EQ(cached.value("groupname").toString(), "开发讨论群");
  EXPECT_STREQ(ImUiInterface::instance()->GetBlackList(), "12@group.vorda.test");
  // The models' connection reads the same file.
  QSqlDatabase models = QSqlDatabase::database();
  ASSERT_TRUE(models.isOpen()) << models.lastError().text().toStdString();
  QSqlQuery query("select msgid from vd_message where content = 'hi'", models);
  ASSERT_TRUE(query.next()) << query.lastError().text().toStdString();
  EXPECT_EQ(query.value(0).toLongLong(), bigId);

  const TDbReader reader(account.databasePath());
  EXPECT_EQ(reader.Value("select msgid from vd_message where fromuser = ?", {"o@vorda.test"}).toLongLong(), bigId);
  // The maps come with the entity's keys and not the table's columns: the columns gmsg and banurl
  // are read below as topmsg and banUrl, and ownerId gets its value though only craccount was
  // seeded.
  const QList<QVariantMap> rows = GroupRowMaps(reader);
  ASSERT_EQ(rows.size(), 2);
  const ImGroupEntity group(rows[0]);
  EXPECT_EQ(group.groupname(), "开发讨论群");
  EXPECT_EQ(group.ownerId(), "o@vorda.test");
  EXPECT_EQ(group.craccount(), "o@vorda.test");
  EXPECT_EQ(group.admins(), "a@vorda.test,b@vorda.test");
  EXPECT_EQ(group.role(), 2);
  EXPECT_EQ(group.usercount(), 40);
  EXPECT_EQ(group.banUrl(), 1);
  EXPECT_EQ(group.topmsg(), "置顶");
  // No seeded column speaks of muting; the mark comes from the BLACK value, which names this
  // group.
  EXPECT_TRUE(group.isMute());
  EXPECT_EQ(ImGroupEntity(rows[1]).groupstate(), 1);
  EXPECT_THROW(reader.Rows("delete from vd_group"), std::runtime_error) << "the reader never writes";
  // A row of the wrong width writes nothing of its table.
  EXPECT_FALSE(WriteTableRows(account.databasePath(),
                              {{"vd_group", {"groupid", "groupname"}, {{"20@group.vorda.test", "a"}, {"21@group.vorda.test"}}}}));
  EXPECT_EQ(reader.Value("select count(*) from vd_group").toInt(), 2);

  // A list model's rows as a plain list, checked by the model tester on
  // every change.
  ImGroupManager* groups = ImGroupManager::instance();
  // Held in a variable so that the watching lasts through the appends and the clearing below; an
  // unnamed result would be gone at the end of this line.
  const auto watch = WatchModel(groups);
  for (const QVariantMap& row : rows) groups->append(new ImGroupEntity(row));
  EXPECT_EQ(RowIds(*groups, "groupid"), (QStringList{"12@group.vorda.test", "13@group.vorda.test"}));
  groups->clearData();
  EXPECT_TRUE(RowIds(*groups, "groupid").isEmpty());
}

TEST(OfflineAccountTest, EachAccountStartsFromAnEmptyDatabaseAndSettings) {
  {
    // The first account sits in its own block and is gone before the second starts. It leaves
    // behind a table row and a saved setting, the two things the second must not find.
    TOfflineAccount first({}, {{"vd_group", {"groupid"}, {{"1@group.vorda.test"}}}});
    HConfig::instance()->setValue("SYNC_GROUPS_LIST", QStringList{"1@group.vorda.test"});
  }
  TOfflineAccount second(QMap<QString, QString>{});
  EXPECT_EQ(TDbReader(second.databasePath()).Value("select count(*) from vd_group").toInt(), 0);
  EXPECT_TRUE(HConfig::instance()->value("SYNC_GROUPS_LIST").isNull());
  // Both accounts run under the same name, so the empty table and the missing setting can't be
  // explained by a different account.
  EXPECT_EQ(HConfig::instance()->currentAccount(), kHarnessAccount);
}

}  // namespace

#include "app_entity_test.moc"
