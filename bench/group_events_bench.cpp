// What the group replies and notices cost the program.
//
// Ban list: a "getban" reply of 10,000 members turned into rows of the ban
// list (the reply parsed, the members converted on the ban thread, the row
// objects and the model update on the GUI thread), against
// QJsonDocument::fromJson + toVariantList of the same reply. Besides the
// wall time per reply, the counters give the GUI thread's own CPU time
// (gui_ms) beside the total (total_ms): the conversion's share is what the
// ban thread takes off the GUI thread.
//
// The core is initialised but not run: nothing connects. The program's
// debug lines are off, as in a production build. It runs itself again
// through the program tests' isolation script, so what it writes goes to a
// folder of its own.
#include <benchmark/benchmark.h>
#include <time.h>

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantList>
#include <chrono>

#include "core/im_ui_interface.h"
#include "core/singletons.h"
#include "groups/im_group_single_user_ban_manager.h"
#include "isolated_app_bench.h"

namespace {

// ---- Ban list: a getban reply to rows ----

constexpr int kBannedUsers = 10000;

// The reply as the group server words it: result.member with one user
// object per banned member.
const QByteArray& GetBanReply() {
  static const QByteArray reply = [] {
    QJsonArray members;
    for (int i = 0; i < kBannedUsers; ++i) {
      const QString account = QString("%1@vorda.test").arg(200000 + i);
      members << QJsonObject{{"account", account},
                             {"name", QString("成员%1").arg(i)},
                             {"logo", "http://127.0.0.1:9/u/" + account + ".png"},
                             {"nick", QString("nick %1").arg(i)},
                             {"role", 3},
                             {"crowntype", i % 3},
                             {"authtype", i % 2},
                             {"userid", QString::number(200000 + i)},
                             {"champflag", "0"}};
    }
    const QJsonObject result{{"member", members}, {"endid", 0}};
    return QJsonDocument(QJsonObject{{"code", 1}, {"msg", "OK"}, {"result", result}}).toJson(QJsonDocument::Compact);
  }();
  return reply;
}

double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

void BM_GetBanReplyToRows(benchmark::State& state) {
  static const bool started = (ImUiInterface::instance()->Init(), true);
  benchmark::DoNotOptimize(started);
  ImGroupSingleUserBanManager* bans = ImGroupSingleUserBanManager::instance();
  const QByteArray& reply = GetBanReply();
  double guiMs = 0;
  double totalMs = 0;
  for (auto _ : state) {
    const double cpuStart = ThreadCpuMs();
    const auto wallStart = std::chrono::steady_clock::now();
    QEventLoop loop;
    const QMetaObject::Connection done =
        QObject::connect(bans, &ImGroupSingleUserBanManager::initDataFinished, &loop, &QEventLoop::quit);
    const QJsonObject object = QJsonDocument::fromJson(reply).object();
    bans->initData(object.value("result").toObject().value("member").toArray());
    loop.exec();
    QObject::disconnect(done);
    guiMs += ThreadCpuMs() - cpuStart;
    totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
    state.PauseTiming();
    if (bans->rowCount() != kBannedUsers) state.SkipWithError("rows missing");
    bans->wipeData();
    state.ResumeTiming();
  }
  state.counters["gui_ms"] = benchmark::Counter(guiMs / state.iterations());
  state.counters["total_ms"] = benchmark::Counter(totalMs / state.iterations());
  state.SetItemsProcessed(state.iterations() * kBannedUsers);
}
BENCHMARK(BM_GetBanReplyToRows)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the same reply parsed and its members made variants.
void BM_GetBanFromJsonToVariantList(benchmark::State& state) {
  const QByteArray& reply = GetBanReply();
  for (auto _ : state) {
    const QJsonObject object = QJsonDocument::fromJson(reply).object();
    QVariantList members = object.value("result").toObject().value("member").toArray().toVariantList();
    benchmark::DoNotOptimize(members);
  }
  state.SetItemsProcessed(state.iterations() * kBannedUsers);
}
BENCHMARK(BM_GetBanFromJsonToVariantList)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- end of ban list ----

// ---- Join notices: 1,000 "join" notices over 5,000 groups through the
// group model's onNotify, against a slot that only parses them ----
// (added with the group notices)
// ---- end of join notices ----

}  // namespace

int main(int argc, char** argv) {
  return RunIsolatedAppBenchmarks(argc, argv, [] { HSingletons::DeleteAll(); });
}
