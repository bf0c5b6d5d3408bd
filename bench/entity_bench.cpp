// The row objects of conversations and groups against bare Qt: 10,000 group
// message rows made from maps against 10,000 QObjects holding the map; one
// change of the current group's owner over them against 10,000 bare
// QTimer::singleShot; the group search over 10,000 names typing "z" to
// "zhang" against QString::contains. The program's debug lines are off, as
// in a production build.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>
#include <memory>
#include <vector>

#include "conversations/im_msg_entity.h"
#include "core/h_global.h"
#include "groups/im_group_entity.h"
#include "groups/im_group_manager.h"

namespace {

constexpr int kRows = 10000;

// The senders repeat every 50 rows, so each of u0 to u49 sends 200 of the 10,000 messages; row 51,
// for example, comes from u1.
QVariantMap GroupRow(int i) {
  return {{"id", i},
          {"msgid", i},
          {"totype", 1},
          {"fromuser", QString("u%1@vorda.test").arg(i % 50)},
          {"touser", "7@group.vorda.test"},
          {"content", QString("message %1").arg(i)},
          {"sendtime", "2026-12-12 10:00:00"},
          {"name", "成员"}};
}

// A QObject holding the map, as bare as a row can be.
class TBareRow : public QObject {
 public:
  // QVariantMap is implicitly shared, so this copy takes a reference to the map's data instead of
  // duplicating its entries.
  explicit TBareRow(const QVariantMap& map) : data(map) {}
  QVariantMap data;
};

void BM_GroupRowEntitiesFromMaps(benchmark::State& state) {
  ImGroupManager::instance()->setOwner("u1@vorda.test");
  for (auto _ : state) {
    // QObjects cannot be copied or moved, hence the pointers. The vector dies inside the loop
    // body, so building the maps and destroying the rows are timed here, as they are in the bare
    // counterpart.
    std::vector<std::unique_ptr<ImMsgEntity>> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) rows.push_back(std::make_unique<ImMsgEntity>(GroupRow(i)));
    benchmark::DoNotOptimize(rows.back()->isOwner());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_GroupRowEntitiesFromMaps)->Unit(benchmark::kMillisecond);

void BM_BareQObjectsHoldingTheMap(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::unique_ptr<TBareRow>> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) rows.push_back(std::make_unique<TBareRow>(GroupRow(i)));
    benchmark::DoNotOptimize(rows.back()->data.size());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_BareQObjectsHoldingTheMap)->Unit(benchmark::kMillisecond);

// Each round's timers go with the rows (their context) before the next.
void BM_OneOwnerChangeOver10000Rows(benchmark::State& state) {
  ImGroupManager* groups = ImGroupManager::instance();
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Holding the vector by pointer lets reset() destroy the rows at a chosen point, while the
    // clock is stopped.
    auto rows = std::make_unique<std::vector<std::unique_ptr<ImMsgEntity>>>();
    for (int i = 0; i < kRows; ++i) rows->push_back(std::make_unique<ImMsgEntity>(GroupRow(i)));
    state.ResumeTiming();
    // The increment comes first, so the 20 rounds set u1 to u20, a different owner each round and
    // each one the sender of 200 rows.
    groups->setOwner(QString("u%1@vorda.test").arg(++round % 50));
    state.PauseTiming();
    rows.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_OneOwnerChangeOver10000Rows)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_Bare10000SingleShots(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto contexts = std::make_unique<std::vector<std::unique_ptr<QObject>>>();
    for (int i = 0; i < kRows; ++i) contexts->push_back(std::make_unique<QObject>());
    state.ResumeTiming();
    // Only arming the timers is timed; the empty callback adds no work of its own.
    for (auto& context : *contexts) QTimer::singleShot(9000, context.get(), [] {});
    state.PauseTiming();
    contexts.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_Bare10000SingleShots)->Unit(benchmark::kMillisecond)->Iterations(20);

const QString kNameChars = QString::fromUtf8("张三李四王五赵六钱大群组开发测试产品中文周末聚餐设计讨论");

QString GroupName(int i) {
  QString name;
  // Names have 2 to 5 characters, and n picks each one modulo the 28 in the table. For i = 1 the
  // length is 3 and n runs 1, 10, 73, giving indexes 1, 10 and 17: "三群品". Even from 9999, n stays
  // near 168 million, within int.
  for (int k = 0, n = i; k < 2 + i % 4; ++k, n = n * 7 + 3) name += kNameChars.at(n % kNameChars.size());
  return name;
}

const QStringList kTyped = {"z", "zh", "zha", "zhan", "zhang"};

void BM_GroupSearchTypingZhang(benchmark::State& state) {
  std::vector<std::unique_ptr<ImGroupEntity>> groups;
  // The entities are built once, outside the timed loop, so only matching counts.
  for (int i = 0; i < kRows; ++i) groups.push_back(std::make_unique<ImGroupEntity>(QVariantMap{{"groupname", GroupName(i)}}));
  for (auto _ : state) {
    int found = 0;
    for (const QString& typed : kTyped) {
      for (const auto& group : groups) found += group->matches(typed);
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kRows * kTyped.size());
}
BENCHMARK(BM_GroupSearchTypingZhang)->Unit(benchmark::kMillisecond);

void BM_PlainContainsTypingZhang(benchmark::State& state) {
  std::vector<QString> names;
  for (int i = 0; i < kRows; ++i) names.push_back(GroupName(i));
  for (auto _ : state) {
    int found = 0;
    for (const QString& typed : kTyped) {
      // The names hold no Latin letters, so nothing matches and found stays 0.
      for (const QString& name : names) found += name.contains(typed, Qt::CaseInsensitive);
    }
    benchmark::DoNotOptimize(found);
  }
  // One iteration makes 5 x 10,000 = 50,000 tests.
  state.SetItemsProcessed(state.iterations() * kRows * kTyped.size());
}
BENCHMARK(BM_PlainContainsTypingZhang)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QLoggingCategory::setFilterRules("vorda.app.debug=false");
  QCoreApplication app(argc, argv);
  // Creates the instance up front, so that no benchmark is charged for it.
  HGlobal::instance();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
