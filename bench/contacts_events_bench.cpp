// One friend notice with 10,000 friends loaded and one new friend stored:
// event 100010 delivered to the contacts manager's onNotify (which reloads
// the friends and adds the new row), against a raw sqlite3 select of the
// same 10,001 rows. Between rounds the new friend is dropped again from the
// file and the model. The core is initialised but not run: nothing connects.
// The program's debug lines are off, as in a production build. It runs
// itself again through the program tests' isolation script, so the settings
// it writes go to a folder of its own.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <string>
#include <vector>

#include "contact_names.h"
#include "contacts/im_contacts_manager.h"
#include "core/h_config.h"
#include "core/im_ui_interface.h"
#include "core/ui_message.h"
#include "support/account_db.h"
#include "support/temp_dir.h"

namespace {

constexpr int kFriends = 10000;
constexpr int kFriendNotice = 100010;
constexpr const char* kNewFriend = "200000@vorda.test";

// The account database of 10,000 friends, opened in the core once, and a
// connection of its own for adding and dropping the new friend.
struct TFriendsDatabase {
  TFriendsDatabase() {
    ImUiInterface* core = ImUiInterface::instance();
    core->Init();
    std::vector<TContactRow> rows;
    const std::vector<std::string>& names = ContactNames();
    for (int i = 0; i < kFriends; ++i) {
      TContactRow row;
      row.userid = 100000 + i;
      row.account = std::to_string(row.userid) + "@vorda.test";
      row.name = names[i];
      rows.push_back(row);
    }
    ok = WriteAccountDatabase(path(), rows) && core->SetDatabase(path().c_str()) == 2 &&
         sqlite3_open(path().c_str(), &db) == SQLITE_OK;
    HConfig::instance()->setValue("MY_ACCOUNT", "100000@vorda.test");
  }
  std::string path() const { return dir.File("VordaChat.db"); }
  bool Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

  TempDir dir;
  sqlite3* db = nullptr;
  bool ok = false;
};

TFriendsDatabase& Friends() {
  static TFriendsDatabase* const friends = new TFriendsDatabase;
  return *friends;
}

void BM_FriendNoticeWithOneNewFriend(benchmark::State& state) {
  if (!Friends().ok) return state.SkipWithError("no database");
  ImContactsManager* contacts = ImContactsManager::instance();
  contacts->wipeData();
  contacts->initData();
  UIMessage notice;
  notice.m_Method = kFriendNotice;
  for (auto _ : state) {
    state.PauseTiming();
    const bool added = Friends().Exec(
        "insert into vd_contact(userid, account, name, isfriend) values(200000, '200000@vorda.test', 'New', 1)");
    state.ResumeTiming();
    contacts->onNotify(&notice);
    state.PauseTiming();
    if (!added || !contacts->containsUserEntity(kNewFriend)) return state.SkipWithError("the new friend is missing");
    contacts->removeContact(kNewFriend);
    Friends().Exec("delete from vd_contact where userid = 200000");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * (kFriends + 1));
}
BENCHMARK(BM_FriendNoticeWithOneNewFriend)->Unit(benchmark::kMillisecond);

// The friends' query, every column read once, with the new friend stored.
void BM_RawSelectOfTheFriends(benchmark::State& state) {
  if (!Friends().ok) return state.SkipWithError("no database");
  Friends().Exec("insert into vd_contact(userid, account, name, isfriend) values(200000, '200000@vorda.test', 'New', 1)");
  for (auto _ : state) {
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(Friends().db,
                       "SELECT userid, account, mobile, email, name, summary, logo, biglogo, isfriend, version, "
                       "modifytime, champflag, fullspell, initspell, crowntype, authtype FROM vd_contact where "
                       "isfriend = 1;",
                       -1, &select, nullptr);
    while (sqlite3_step(select) == SQLITE_ROW) {
      for (int column = 0; column < 16; ++column) benchmark::DoNotOptimize(sqlite3_column_text(select, column));
    }
    sqlite3_finalize(select);
  }
  Friends().Exec("delete from vd_contact where userid = 200000");
  state.SetItemsProcessed(state.iterations() * (kFriends + 1));
}
BENCHMARK(BM_RawSelectOfTheFriends)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!getenv("VORDA_BENCH_ISOLATED")) {
    setenv("VORDA_BENCH_ISOLATED", "1", 1);
    std::vector<char*> args = {const_cast<char*>("sh"), const_cast<char*>(VORDA_ISOLATED_SCRIPT)};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execv("/bin/sh", args.data());
    return 1;
  }
  QLoggingCategory::setFilterRules("vorda.app.debug=false");
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  ImContactsManager::instance()->wipeData();
  sqlite3_close(Friends().db);
  ImUiInterface::instance()->Release();
  return 0;
}
