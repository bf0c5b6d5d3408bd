// The message search over 100,000 stored text messages in 500 conversations
// (250 groups the user is in, 250 partners, one partner's chat holding
// 10,000 of them): filterMsg for "a", "ab", "hello", "你好" and a miss at
// sizes 3 and 0 (20 conversations), filterMsgByAccount in the 10,000-message
// chat, and grepMsg to grepMsgFinished through the search thread. Each
// against a raw prepared sqlite3 run of the same statements on a connection
// of its own, rows read into maps; the ratios follow the table. The time of
// one call is the cost of one keystroke in the search box. The core is initialised but not run. The
// program's debug lines are off, as in a production build. It runs itself
// again through the program tests' isolation script, so what it writes goes
// to a folder of its own.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QStringList>
#include <QVariantMap>
#include <string>
#include <vector>

#include "conversations/im_search_msg_manager.h"
#include "conversations/im_search_msg_thread.h"
#include "core/h_config.h"
#include "core/h_translator.h"
#include "core/im_ui_interface.h"
#include "core/singletons.h"
#include "groups/im_group_manager.h"
#include "support/temp_dir.h"
#include "isolated_app_bench.h"
#include "raw_select_maps.h"

namespace {

constexpr int kMessages = 100000;
constexpr int kConversations = 500;
constexpr int kGroups = 250;
constexpr int kBigChat = 10000;
const QString kMe = "100000@vorda.test";
const char* const kKeys[] = {"a", "ab", "hello", "你好", "qzx"};
const char* const kWords[] = {"hello", "world", "你好", "世界", "abc", "meeting", "report", "2024", "ok", "lunch", "bab"};

// Conversation i: a group for i < kGroups, else a partner; the first
// partner is the big chat.
std::string Account(int i) {
  return i < kGroups ? std::to_string(i + 1) + "@group.vorda.test" : std::to_string(200000 + i) + "@vorda.test";
}
const std::string kBigPartner = Account(kGroups);

int ConversationOf(int m) {
  if (m < kBigChat) return kGroups;
  const int i = m % (kConversations - 1);
  return i >= kGroups ? i + 1 : i;
}

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool Insert(sqlite3_stmt* statement, const std::vector<std::string>& texts, const std::vector<sqlite3_int64>& numbers) {
  int index = 0;
  for (const std::string& text : texts) sqlite3_bind_text(statement, ++index, text.c_str(), -1, SQLITE_TRANSIENT);
  for (sqlite3_int64 number : numbers) sqlite3_bind_int64(statement, ++index, number);
  const bool ok = sqlite3_step(statement) == SQLITE_DONE;
  sqlite3_reset(statement);
  return ok;
}

std::string Time(int second) {
  return QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(second).toString("yyyy-MM-dd hh:mm:ss").toStdString();
}

// The account database, written while another one is open and then opened
// again, so the core loads its caches from it.
struct TStore {
  TStore() {
    ImUiInterface* core = ImUiInterface::instance();
    core->Init();
    ok = core->SetDatabase(path().c_str()) == 2 && core->SetDatabase(dir.File("other.db").c_str()) == 2 && Seed() &&
         core->SetDatabase(path().c_str()) == 2;
    HConfig::instance()->setValue("LastloginAccount", kMe);
    HConfig::instance()->setValue("MY_ACCOUNT", kMe);
    HTranslator::instance()->setCurrentLanguage(HTranslator::EN_US);
    ImGroupManager::instance()->initData();
  }
  bool Seed() {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(path().c_str(), &db) == SQLITE_OK && Exec(db, "begin");
    sqlite3_stmt* group = nullptr;
    sqlite3_stmt* message = nullptr;
    ok = ok &&
         sqlite3_prepare_v2(db, "insert into vd_group(groupid,groupname,grouplogo,usercount,role) values(?,?,?,?,3)", -1,
                            &group, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db,
                            "insert into vd_message(fromuser,fromgroup,touser,content,sendtime,msgid,accountid,totype,"
                            "sendflag,msgtype) values(?,?,?,?,?,?,?,?,?,0)",
                            -1, &message, nullptr) == SQLITE_OK;
    for (int i = 0; ok && i < kGroups; ++i)
      ok = Insert(group, {Account(i), "Group " + std::to_string(i), "http://127.0.0.1:9/g.png"}, {12});
    unsigned seed = 41;
    auto word = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return std::string(kWords[(seed >> 16) % (sizeof kWords / sizeof *kWords)]);
    };
    const std::string me = kMe.toStdString();
    for (int m = 0; ok && m < kMessages; ++m) {
      const int i = ConversationOf(m);
      const std::string account = Account(i);
      const bool isGroup = i < kGroups;
      const bool sent = m % 2 == 0;
      const std::string from = isGroup ? (sent ? me : "300000@vorda.test") : (sent ? me : account);
      const std::string to = isGroup ? account : (sent ? account : me);
      ok = Insert(message, {from, isGroup ? account : "", to, word() + " " + word() + " " + word(), Time(m)},
                  {m + 1, std::stoll(account), isGroup ? 1 : 0, sent ? 1 : 0});
    }
    for (sqlite3_stmt* statement : {group, message}) sqlite3_finalize(statement);
    ok = ok && Exec(db, "commit") && RawSelectIntoMaps(db, "select count(1) as n from vd_message where content <> ''")
                                             .value(0)
                                             .value("n")
                                             .toInt() == kMessages;
    sqlite3_close(db);
    return ok;
  }
  std::string path() const { return dir.File("VordaChat.db"); }

  TempDir dir;
  bool ok = false;
};

TStore& Store() {
  static TStore* const store = new TStore;
  return *store;
}

QString Key(const benchmark::State& state) { return QString::fromUtf8(kKeys[state.range(0)]); }

// A raw connection with one statement prepared.
struct TRaw {
  // The statement with the search pattern bound to its one "?".
  TRaw(const QString& sql, const QString& pattern) {
    sqlite3_open(Store().path().c_str(), &db);
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, pattern.toUtf8().constData(), -1, SQLITE_TRANSIENT);
  }
  ~TRaw() {
    sqlite3_finalize(statement);
    sqlite3_close(db);
  }
  sqlite3* db = nullptr;
  sqlite3_stmt* statement = nullptr;
};

// The conversation search's two statements on the raw connection: the
// prepared search, then its messages by id into maps.
int RawConversationSearch(TRaw& raw) {
  QStringList ids;
  while (sqlite3_step(raw.statement) == SQLITE_ROW) ids << QString::number(sqlite3_column_int(raw.statement, 0));
  sqlite3_reset(raw.statement);
  if (ids.isEmpty()) return 0;
  return RawSelectIntoMaps(raw.db, SearchMsgWorker::messagesByIdSql(ids).toUtf8().constData()).size();
}

int RawConversationRows(const QString& key, int size) {
  TRaw raw(SearchMsgWorker::conversationSearchSql(size, kMe), SearchMsgWorker::searchPattern(key));
  return RawConversationSearch(raw);
}

void BM_FilterMsg(benchmark::State& state) {
  if (!Store().ok) return state.SkipWithError("no database");
  ImSearchMsgManager* model = ImSearchMsgManager::instance();
  const QString key = Key(state);
  const int size = static_cast<int>(state.range(1));
  for (auto _ : state) model->filterMsg(key, size);
  if (model->rowCount() != RawConversationRows(key, size)) return state.SkipWithError("rows differ from the raw run");
  state.counters["rows"] = model->rowCount();
}

void BM_RawFilterMsg(benchmark::State& state) {
  if (!Store().ok) return state.SkipWithError("no database");
  TRaw raw(SearchMsgWorker::conversationSearchSql(static_cast<int>(state.range(1)), kMe),
           SearchMsgWorker::searchPattern(Key(state)));
  int rows = 0;
  for (auto _ : state) rows = RawConversationSearch(raw);
  state.counters["rows"] = rows;
}

void KeysAndSizes(benchmark::internal::Benchmark* bench) {
  for (int key = 0; key < static_cast<int>(sizeof kKeys / sizeof *kKeys); ++key)
    for (int size : {3, 0}) bench->Args({key, size});
  bench->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_FilterMsg)->Apply(KeysAndSizes);
BENCHMARK(BM_RawFilterMsg)->Apply(KeysAndSizes);

// Keys 0 ("a", most messages of the chat) and 2 ("hello").
void BM_FilterMsgByAccount(benchmark::State& state) {
  if (!Store().ok) return state.SkipWithError("no database");
  ImSearchMsgManager* model = ImSearchMsgManager::instance();
  const QString key = Key(state);
  for (auto _ : state) model->filterMsgByAccount(key, QString::fromStdString(kBigPartner), false);
  TRaw raw(SearchMsgWorker::accountSearchSql(QString::fromStdString(kBigPartner), false),
           SearchMsgWorker::searchPattern(key));
  if (model->rowCount() != RawRowsAsMaps(raw.statement).size()) return state.SkipWithError("rows differ");
  state.counters["rows"] = model->rowCount();
}
BENCHMARK(BM_FilterMsgByAccount)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawFilterMsgByAccount(benchmark::State& state) {
  if (!Store().ok) return state.SkipWithError("no database");
  TRaw raw(SearchMsgWorker::accountSearchSql(QString::fromStdString(kBigPartner), false),
           SearchMsgWorker::searchPattern(Key(state)));
  int rows = 0;
  for (auto _ : state) rows = RawRowsAsMaps(raw.statement).size();
  state.counters["rows"] = rows;
}
BENCHMARK(BM_RawFilterMsgByAccount)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// grepMsg to grepMsgFinished: the search thread's statements, the maps'
// trip back and the rows; compare with BM_RawFilterMsg of the same key.
void BM_GrepMsg(benchmark::State& state) {
  if (!Store().ok) return state.SkipWithError("no database");
  ImSearchMsgManager* model = ImSearchMsgManager::instance();
  const QString key = Key(state);
  bool finished = false;
  const QMetaObject::Connection connection =
      QObject::connect(model, &ImSearchMsgManager::grepMsgFinished, [&finished] { finished = true; });
  for (auto _ : state) {
    finished = false;
    model->grepMsg(key, 3);
    while (!finished) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  QObject::disconnect(connection);
  if (model->rowCount() != RawConversationRows(key, 3)) return state.SkipWithError("rows differ from the raw run");
  state.counters["rows"] = model->rowCount();
}
BENCHMARK(BM_GrepMsg)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  std::vector<TRatioPair> ratios;
  for (const char* run : {"/0/3/real_time", "/0/0/real_time", "/2/3/real_time", "/3/3/real_time", "/4/3/real_time"})
    ratios.push_back({std::string("BM_FilterMsg") + run, std::string("BM_RawFilterMsg") + run});
  for (const char* run : {"/0/real_time", "/2/real_time"})
    ratios.push_back({std::string("BM_FilterMsgByAccount") + run, std::string("BM_RawFilterMsgByAccount") + run});
  return RunIsolatedAppBenchmarks(argc, argv, [] { HSingletons::DeleteAll(); }, ratios);
}
