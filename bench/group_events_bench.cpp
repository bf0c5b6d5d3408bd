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
// Join notices: 1,000 "join" notices (event 100009) over 5,000 listed
// groups handed to the group model's onNotify, against a slot that only
// parses the same texts and reads their kind and group.
//
// The core is initialised but not run: nothing connects. The program's
// debug lines are off, as in a production build. It runs itself again
// through the program tests' isolation script, so what it writes goes to a
// folder of its own.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <time.h>

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantList>
#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "bench_inserter.h"
#include "contact_names.h"
#include "core/im_ui_interface.h"
#include "core/singletons.h"
#include "core/ui_message.h"
#include "groups/im_group_entity.h"
#include "groups/im_group_manager.h"
#include "groups/im_group_single_user_ban_manager.h"
#include "isolated_app_bench.h"
#include "support/temp_dir.h"

namespace {

// The core initialised once for every benchmark here, not run.
void StartCore() {
  static const bool started = (ImUiInterface::instance()->Init(), true);
  benchmark::DoNotOptimize(started);
}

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
  StartCore();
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

constexpr int kGroups = 5000;
constexpr int kJoinNotices = 1000;

QString GroupId(int i) { return QString("%1@group.vorda.test").arg(100000 + i); }
QString GroupName(int i) { return QString::fromStdString(ContactNames()[i]); }

// The account database with 5,000 groups the user is in, loaded by the
// group model once. No group is current and none has a conversation row.
struct TGroupTable {
  TGroupTable() {
    StartCore();
    ok = ImUiInterface::instance()->SetDatabase(path().c_str()) == 2;
    TBenchInserter rows(path(),
                        "insert into vd_group (groupid, groupname, craccount, admins, role, usercount, groupstate, "
                        "gmsg) values (?, ?, ?, ?, ?, ?, 0, '')");
    ok = ok && rows.ok();
    sqlite3_stmt* insert = rows.row();
    for (int i = 0; ok && i < kGroups; ++i) {
      const std::string id = GroupId(i).toStdString();
      sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 2, ContactNames()[i].c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 3, "10001@vorda.test", -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 4, "10002@vorda.test", -1, SQLITE_STATIC);
      sqlite3_bind_int(insert, 5, i % 3 + 1);
      sqlite3_bind_int(insert, 6, 10 + i % 490);
      ok = rows.Step();
    }
    ok = rows.Commit() && ok;
    ImGroupManager* groups = ImGroupManager::instance();
    groups->initData();
    ok = ok && groups->containsGroup(GroupId(0)) && groups->containsGroup(GroupId(kGroups - 1));
  }
  std::string path() const { return dir.File("VordaChat.db"); }

  TempDir dir;
  bool ok = false;
};

const TGroupTable& Table() {
  static const TGroupTable table;
  return table;
}

// Two rounds of 1,000 event-100009 deliveries, each a member joining one
// group, spread over the 5,000 (every fifth group), worded as the group
// server words them. The rounds differ by one member, so that every notice
// of a round changes the count the other round left.
const std::vector<UIMessage>& JoinNotices(int round) {
  static const std::array<std::vector<UIMessage>, 2> rounds = [] {
    std::vector<UIMessage> made[2];
    for (int r = 0; r < 2; ++r) {
      for (int n = 0; n < kJoinNotices; ++n) {
        const int i = n * (kGroups / kJoinNotices);
        const QString account = QString("%1@vorda.test").arg(300000 + n);
        const QJsonObject notice{{"notify", "join"},        {"groupid", GroupId(i)},
                                 {"userid", account},       {"nick", QString("nick %1").arg(n)},
                                 {"recvusers", account},    {"membercount", 11 + i % 490 + r},
                                 {"groupname", GroupName(i)}, {"time", "2026-12-13 10:00:00"}};
        UIMessage message;
        message.m_Method = 100009;
        message.m_Arg1 = QString::fromUtf8(QJsonDocument(notice).toJson(QJsonDocument::Compact));
        made[r].push_back(message);
      }
    }
    return std::array<std::vector<UIMessage>, 2>{made[0], made[1]};
  }();
  return rounds[round % 2];
}

void BM_JoinNoticesThroughOnNotify(benchmark::State& state) {
  if (!Table().ok) return state.SkipWithError("no database");
  ImGroupManager* groups = ImGroupManager::instance();
  int told = 0;
  const QMetaObject::Connection counted =
      QObject::connect(groups, &ImGroupManager::joinGroupNotifyReceived, [&told](const QString&) { ++told; });
  int round = 0;
  for (auto _ : state) {
    for (const UIMessage& message : JoinNotices(round)) groups->onNotify(&message);
    state.PauseTiming();
    const int lastGroup = (kJoinNotices - 1) * (kGroups / kJoinNotices);
    if (told != kJoinNotices || groups->getUsercount(GroupId(lastGroup)) != 11 + lastGroup % 490 + round % 2)
      state.SkipWithError("notices not applied");
    told = 0;
    ++round;
    state.ResumeTiming();
  }
  QObject::disconnect(counted);
  state.SetItemsProcessed(state.iterations() * kJoinNotices);
}
BENCHMARK(BM_JoinNoticesThroughOnNotify)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: a slot that parses each notice and reads its kind and
// group, nothing more.
void ParseOnly(const UIMessage* message) {
  const QJsonObject notice = QJsonDocument::fromJson(message->m_Arg1.toUtf8()).object();
  QString kind = notice.value("notify").toString();
  QString groupid = notice.value("groupid").toString();
  benchmark::DoNotOptimize(kind);
  benchmark::DoNotOptimize(groupid);
}

void BM_JoinNoticesParseOnly(benchmark::State& state) {
  int round = 0;
  for (auto _ : state) {
    for (const UIMessage& message : JoinNotices(round)) ParseOnly(&message);
    ++round;
  }
  state.SetItemsProcessed(state.iterations() * kJoinNotices);
}
BENCHMARK(BM_JoinNoticesParseOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- end of join notices ----

}  // namespace

int main(int argc, char** argv) {
  return RunIsolatedAppBenchmarks(argc, argv, [] { HSingletons::DeleteAll(); });
}
