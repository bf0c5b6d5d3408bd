// The list-model base: Qt's model checker watching every operation, the
// exact signals of each, rows leaving with their destroyed objects, and row
// objects that QML's collector must leave alone.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "core/im_base_list_model.h"
#include "support/qstring_print.h"

namespace {

// A subclass as the program's models are: it owns the row list.
class TListModel : public ImBaseListModel {
 public:
  // The base is constructed before rows_, so its constructor gets the address of a list that does
  // not exist yet and may only store it. The list also goes before the base destructor runs.
  explicit TListModel(RowLife life = RowLife::Watched) : ImBaseListModel(nullptr, &rows_, life) {}

 private:
  QList<QObject*> rows_;
};

// The model's signals as one readable line each, in the order emitted.
class TSignalLog {
 public:
  // The lambdas capture this and are connected without a context object, so they stay connected
  // until the model is destroyed. The log must therefore stay alive for as long as the model can
  // still emit one of these signals.
  explicit TSignalLog(ImBaseListModel& model) {
    QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeInserted, [this](const QModelIndex&, int a, int b) {
      // Both numbers are row positions with the last one included: two rows appended to three give
      // "aboutToInsert 3 4".
      lines << QString("aboutToInsert %1 %2").arg(a).arg(b);
    });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this] { lines << "inserted"; });
    QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, [this](const QModelIndex&, int a, int b) {
      lines << QString("aboutToRemove %1 %2").arg(a).arg(b);
    });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this] { lines << "removed"; });
    QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeMoved,
                     [this](const QModelIndex&, int a, int b, const QModelIndex&, int to) {
                       // Qt gives the target as the row the moved one goes in front of, counted
                       // before the move. Moving row 0 to the end of three rows therefore reads
                       // "to 3", not "to 2".
                       lines << QString("aboutToMove %1 %2 to %3").arg(a).arg(b).arg(to);
                     });
    QObject::connect(&model, &QAbstractItemModel::rowsMoved, [this] { lines << "moved"; });
    QObject::connect(&model, &QAbstractItemModel::modelAboutToBeReset, [this] { lines << "aboutToReset"; });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { lines << "reset"; });
    QObject::connect(&model, &ImBaseListModel::itemAdded,
                     [this](QObject* item) { lines << "itemAdded " + item->objectName(); });
    QObject::connect(&model, &ImBaseListModel::itemCountChanged, [this] { lines << "count"; });
  }
  QStringList lines;
};

// A model under Qt's checker, the objects it may show, and its signal log.
class ListModelTest : public ::testing::Test {
 public:
  // Fatal makes a broken model rule end the test process on the spot, instead of being logged
  // while the test goes on. The tester needs a constructed model_, which the order of the members
  // below guarantees.
  ListModelTest() : tester_(&model_, QAbstractItemModelTester::FailureReportingMode::Fatal) {}

  // The fixture keeps ownership and the model gets a bare pointer. Objects are stored in the order
  // of creation, so tests can destroy a certain one by its index in objects_.
  QObject* Row(const char* name) {
    objects_.push_back(std::make_unique<QObject>());
    objects_.back()->setObjectName(name);
    return objects_.back().get();
  }
  // The rows' names, top to bottom.
  QStringList Names() const {
    QStringList names;
    // Reads through data() and the object role, as a view would. Each row is dereferenced, so a
    // row left behind by a deleted object would be a use of freed memory here, not just a wrong
    // name.
    for (int row = 0; row < model_.rowCount(); ++row)
      names << model_.data(model_.index(row), ImBaseListModel::kObjectRole).value<QObject*>()->objectName();
    return names;
  }
  // Three rows a, b, c appended silently, then a fresh log.
  void FillAbc() {
    // A braced list is evaluated left to right, so a, b and c are objects_[0], [1] and [2].
    model_.appendList({Row("a"), Row("b"), Row("c")}, true);
    log_ = std::make_unique<TSignalLog>(model_);
  }
  QStringList Log() const { return log_ ? log_->lines : QStringList(); }

  std::vector<std::unique_ptr<QObject>> objects_;  // declared first: outlive the model
  TListModel model_;
  QAbstractItemModelTester tester_;
  // Null until FillAbc or the test itself creates it; Log() then answers with an empty list. Being
  // the last member it is destroyed first, before the model it listens to.
  std::unique_ptr<TSignalLog> log_;
};

TEST_F(ListModelTest, TheModelFunctionsOfAOneColumnList) {
  FillAbc();
  // 257 is Qt::UserRole + 1, and "object" is the name by which QML delegates reach the row object.
  EXPECT_EQ(model_.roleNames(), (QHash<int, QByteArray>{{257, "object"}}));
  EXPECT_EQ(model_.rowCount(), 3);
  EXPECT_EQ(model_.rowCount(model_.index(0)), 0) << "a row has no children";
  EXPECT_EQ(model_.columnCount(), 1);
  EXPECT_FALSE(model_.data(model_.index(0), Qt::DisplayRole).isValid()) << "unknown roles give nothing";
  // Row 3 is one past the end of three rows.
  EXPECT_FALSE(model_.data(model_.index(3), ImBaseListModel::kObjectRole).isValid());
  EXPECT_EQ(model_.get(1)->objectName(), "b");
  EXPECT_EQ(model_.get(-1), nullptr);
  EXPECT_EQ(model_.get(3), nullptr);
  EXPECT_EQ(model_.indexOf(model_.get(2)), 2);
  EXPECT_EQ(model_.indexOf(Row("elsewhere")), -1);

  QObject* replacement = Row("z");
  // A role other than the object role is refused; only the second call puts z in place of b.
  EXPECT_FALSE(model_.setData(model_.index(1), QVariant::fromValue(replacement), Qt::DisplayRole));
  EXPECT_TRUE(model_.setData(model_.index(1), QVariant::fromValue(replacement), ImBaseListModel::kObjectRole));
  EXPECT_EQ(Names(), (QStringList{"a", "z", "c"}));
  EXPECT_EQ(Log(), QStringList()) << "setData announces nothing";
  EXPECT_EQ(model_.property("itemCount").toInt(), 3);
}

// One fresh model per case.
class ListModelCase : public ListModelTest {
 public:
  // TestBody is pure virtual in the gtest base. The empty override lets a test create the fixture
  // as a plain local object, and since the constructor does all the setting up, no SetUp call is
  // needed.
  void TestBody() override {}
};

TEST(ListModel, EachOperationChangesTheRowsWithItsSignals) {
  using ListModelTest = ListModelCase;
  const struct {
    const char* what;
    std::function<void(ListModelTest&)> run;
    QStringList rows;
    // The complete list of expected signals, in order. An empty appendList still emits "count",
    // while silent calls and requests that hit no row emit nothing. itemAdded comes with the
    // single-row calls only. prependList puts its items in front one after the other, so d, e end
    // up as e, d.
    QStringList signalLines;
  } cases[] = {
      {"append", [](ListModelTest& t) { t.model_.append(t.Row("d")); }, {"a", "b", "c", "d"},
       {"aboutToInsert 3 3", "inserted", "itemAdded d", "count"}},
      {"prepend", [](ListModelTest& t) { t.model_.prepend(t.Row("d")); }, {"d", "a", "b", "c"},
       {"aboutToInsert 0 0", "inserted", "itemAdded d", "count"}},
      {"insert", [](ListModelTest& t) { t.model_.insert(1, t.Row("d")); }, {"a", "d", "b", "c"},
       {"aboutToInsert 1 1", "inserted", "itemAdded d", "count"}},
      {"appendList", [](ListModelTest& t) { t.model_.appendList({t.Row("d"), t.Row("e")}, false); },
       {"a", "b", "c", "d", "e"}, {"aboutToInsert 3 4", "inserted", "count"}},
      {"prependList", [](ListModelTest& t) { t.model_.prependList({t.Row("d"), t.Row("e")}, false); },
       {"e", "d", "a", "b", "c"}, {"aboutToInsert 0 1", "inserted", "count"}},
      {"appendList empty", [](ListModelTest& t) { t.model_.appendList({}, false); }, {"a", "b", "c"}, {"count"}},
      {"appendList silent", [](ListModelTest& t) { t.model_.appendList({t.Row("d")}, true); },
       {"a", "b", "c", "d"}, {}},
      {"prependList silent", [](ListModelTest& t) { t.model_.prependList({t.Row("d")}, true); },
       {"d", "a", "b", "c"}, {}},
      {"remove", [](ListModelTest& t) { t.model_.remove(t.model_.get(1)); }, {"a", "c"},
       {"aboutToRemove 1 1", "removed", "count"}},
      {"remove absent", [](ListModelTest& t) { t.model_.remove(t.Row("x")); }, {"a", "b", "c"}, {}},
      {"removeItem", [](ListModelTest& t) { t.model_.removeItem(2); }, {"a", "b"},
       {"aboutToRemove 2 2", "removed", "count"}},
      {"removeItem -1", [](ListModelTest& t) { t.model_.removeItem(-1); }, {"a", "b", "c"}, {}},
      {"removeItem count", [](ListModelTest& t) { t.model_.removeItem(3); }, {"a", "b", "c"}, {}},
      {"move down", [](ListModelTest& t) { t.model_.move(0, 2); }, {"b", "c", "a"},
       {"aboutToMove 0 0 to 3", "moved"}},
      {"move up", [](ListModelTest& t) { t.model_.move(2, 0); }, {"c", "a", "b"}, {"aboutToMove 2 2 to 0", "moved"}},
      {"move same", [](ListModelTest& t) { t.model_.move(1, 1); }, {"a", "b", "c"}, {}},
      {"move out of range", [](ListModelTest& t) { t.model_.move(0, 3); }, {"a", "b", "c"}, {}},
      {"reset", [](ListModelTest& t) { t.model_.reset(); }, {}, {"aboutToReset", "reset", "count"}},
  };
  for (const auto& c : cases) {
    // A new model, tester and log for each case, so every one starts from a, b, c whatever the
    // previous case did.
    ListModelCase t;
    t.FillAbc();
    c.run(t);
    EXPECT_EQ(t.Names(), c.rows) << c.what;
    EXPECT_EQ(t.Log(), c.signalLines) << c.what;
  }
}

TEST_F(ListModelTest, PrependListOfThreeOnAnEmptyModelAnnouncesThemOnceInReverse) {
  // FillAbc is not used because the model must start empty, so the log is created by hand.
  log_ = std::make_unique<TSignalLog>(model_);
  model_.prependList({Row("a"), Row("b"), Row("c")}, false);
  EXPECT_EQ(Names(), (QStringList{"c", "b", "a"}));
  EXPECT_EQ(Log(), (QStringList{"aboutToInsert 0 2", "inserted", "count"}));
}

TEST_F(ListModelTest, ARowLeavesWhenItsObjectIsDestroyedElsewhere) {
  FillAbc();
  // This is b, the second object created. Deleting it emits destroyed, through which the model
  // takes the row out with the same signals as a removal by call.
  objects_[1].reset();
  EXPECT_EQ(Names(), (QStringList{"a", "c"}));
  EXPECT_EQ(Log(), (QStringList{"aboutToRemove 1 1", "removed", "count"}));
}

TEST_F(ListModelTest, AfterResetTheObjectsLiveAndTheirDestructionIsSilent) {
  FillAbc();
  model_.reset();
  log_->lines.clear();
  for (auto& object : objects_) EXPECT_NE(object.get(), nullptr);
  // A reset keeps the watches, so these destructions still reach the model. It must find no row
  // for them and emit nothing.
  objects_.clear();
  EXPECT_EQ(Log(), QStringList());
  EXPECT_EQ(model_.itemCount(), 0);
}

TEST_F(ListModelTest, AnObjectHeldTwiceLeavesOneRowPerRemovalAndBothOnDestruction) {
  QObject* twice = Row("t");
  model_.appendList({twice, Row("u"), twice}, true);
  // Only the first match goes: t, u, t becomes u, t.
  model_.remove(twice);
  EXPECT_EQ(Names(), (QStringList{"u", "t"}));
  objects_[0].reset();
  EXPECT_EQ(Names(), (QStringList{"u"})) << "the second row keeps its watch";
}

// A row object that tells how many watches its destruction has.
class TWatchedRow : public QObject {
 public:
  // receivers() is protected in QObject, hence the subclass. It counts connections, not distinct
  // receivers, so two watches by the same model count as 2.
  int Watches() const { return receivers(SIGNAL(destroyed(QObject*))); }
};

// Each row holds one watch of its object: removals drop theirs, so rows put
// in and taken out again leave no watch behind; a reset keeps them. A model
// that owns its rows' lives watches none.
TEST_F(ListModelTest, EachRowWatchesItsObjectOnceUntilItIsRemoved) {
  const struct {
    const char* what;
    std::function<void(ImBaseListModel&, QObject*)> run;
    // The number expected of a Watched model; for OwnedByModel the loop below expects 0 in each
    // case.
    int watches;
  } cases[] = {
      {"append", [](ImBaseListModel& m, QObject* o) { m.append(o); }, 1},
      {"held twice", [](ImBaseListModel& m, QObject* o) { m.appendList({o, o}, true); }, 2},
      {"prependList then remove one", [](ImBaseListModel& m, QObject* o) {
         m.prependList({o, o}, false);
         m.remove(o);
       }, 1},
      {"append and remove, three times", [](ImBaseListModel& m, QObject* o) {
         for (int i = 0; i < 3; ++i) {
           m.append(o);
           m.remove(o);
         }
       }, 0},
      {"removeItem", [](ImBaseListModel& m, QObject* o) {
         m.insert(0, o);
         m.removeItem(0);
       }, 0},
      {"reset", [](ImBaseListModel& m, QObject* o) {
         m.append(o);
         m.reset();
       }, 1},
  };
  for (const auto& c : cases) {
    for (const auto life : {ImBaseListModel::RowLife::Watched, ImBaseListModel::RowLife::OwnedByModel}) {
      TListModel model(life);
      TWatchedRow row;
      c.run(model, &row);
      EXPECT_EQ(row.Watches(), life == ImBaseListModel::RowLife::Watched ? c.watches : 0) << c.what;
      // The row is a local declared after the model, so it is destroyed first. Emptying the model
      // here keeps it from holding a pointer to a dead object, which without a watch nothing would
      // take out.
      model.reset();
    }
  }
}

// Watched or not, each row leaves with its own signals as its object goes;
// a watched object held twice is deleted once, its second row leaving with
// it.
TEST(ListModel, ClearDataDeletesEveryRowInsideOneReset) {
  for (const auto life : {ImBaseListModel::RowLife::Watched, ImBaseListModel::RowLife::OwnedByModel}) {
    TListModel model(life);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    auto* a = new QObject;
    auto* b = new QObject;
    auto* c = new QObject;
    // A QPointer turns null when its object is deleted, so the deletion can be checked without
    // touching freed memory.
    QPointer<QObject> watched[] = {a, b, c};
    model.appendList({a, b, c}, true);
    TSignalLog log(model);
    model.clearData();
    for (const QPointer<QObject>& object : watched) EXPECT_TRUE(object.isNull());
    EXPECT_EQ(model.itemCount(), 0);
    // Each removal is at row 0 because the remaining rows move up, and all three lie between the
    // two reset signals.
    EXPECT_EQ(log.lines, (QStringList{"aboutToReset", "aboutToRemove 0 0", "removed", "count", "aboutToRemove 0 0",
                                      "removed", "count", "aboutToRemove 0 0", "removed", "count", "reset"}));
    // Without watches, deleting an object does not take out its other row, so holding one twice is
    // tried with the Watched life only.
    if (life == ImBaseListModel::RowLife::OwnedByModel) continue;

    auto* twice = new QObject;
    auto* once = new QObject;
    model.appendList({twice, once, twice}, true);
    log.lines.clear();
    model.clearData();
    EXPECT_EQ(model.itemCount(), 0);
    // From twice, once, twice the first row goes at 0. Deleting its object then removes the second
    // row of it, by now at 1, which leaves once at 0.
    EXPECT_EQ(log.lines, (QStringList{"aboutToReset", "aboutToRemove 0 0", "removed", "count", "aboutToRemove 1 1",
                                      "removed", "count", "aboutToRemove 0 0", "removed", "count", "reset"}));
  }
}

// QML takes an object that an invokable returns without an owner as its own;
// the row must survive the collector while the model shows it, whether the
// model watches its rows or owns them.
TEST(ListModel, ARowHandedToQmlSurvivesTheCollector) {
  for (const auto life : {ImBaseListModel::RowLife::Watched, ImBaseListModel::RowLife::OwnedByModel}) {
    TListModel model(life);
    auto* row = new QObject;
    QPointer<QObject> watched = row;
    model.append(row);
    {
      // The engine has a scope of its own: it must go before the model it refers to, and its
      // teardown is one more moment at which QML could delete an object it took as its own.
      QQmlEngine engine;
      engine.rootContext()->setContextProperty("listModel", &model);
      QQmlExpression fetch(engine.rootContext(), nullptr, "listModel.get(0) !== null");
      EXPECT_TRUE(fetch.evaluate().toBool());
      engine.collectGarbage();
      // The engine gives up its objects with deleteLater, and no event loop runs here. Without
      // this call a wrongly collected row would still be alive at the check below.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // An assertion that stops the test, since clearData would otherwise work on a row whose object
    // is gone.
    ASSERT_FALSE(watched.isNull());
    EXPECT_EQ(model.itemCount(), 1);
    // The test created the row with new and never deletes it, so this call is what frees it.
    model.clearData();
    EXPECT_TRUE(watched.isNull());
  }
}

}  // namespace
