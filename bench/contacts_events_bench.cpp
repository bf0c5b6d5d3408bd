// One friend notice with 10,000 friends loaded and one new friend stored:
// event 100010 delivered to the contacts manager's onNotify (which reloads
// the friends and adds the new row), against a raw sqlite3 select of the
// same 10,001 rows. Between rounds the new friend is dropped again from the
// file and the model (friends_bench.h).
#include "core/ui_message.h"
#include "friends_bench.h"

namespace {

constexpr int kFriendNotice = 100010;
constexpr const char* kNewFriend = "200000@vorda.test";

bool AddTheNewFriend() {
  return Friends().Exec(
      "insert into vd_contact(userid, account, name, isfriend) values(200000, '200000@vorda.test', 'New', 1)");
}
void DropTheNewFriend() { Friends().Exec("delete from vd_contact where userid = 200000"); }

void BM_FriendNoticeWithOneNewFriend(benchmark::State& state) {
  if (!Friends().ok) return state.SkipWithError("no database");
  ImContactsManager* contacts = ImContactsManager::instance();
  contacts->wipeData();
  contacts->initData();
  UIMessage notice;
  notice.m_Method = kFriendNotice;
  for (auto _ : state) {
    state.PauseTiming();
    const bool added = AddTheNewFriend();
    state.ResumeTiming();
    contacts->onNotify(&notice);
    state.PauseTiming();
    if (!added || !contacts->containsUserEntity(kNewFriend)) return state.SkipWithError("the new friend is missing");
    contacts->removeContact(kNewFriend);
    DropTheNewFriend();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * (kFriends + 1));
}
BENCHMARK(BM_FriendNoticeWithOneNewFriend)->Unit(benchmark::kMillisecond);

// The friends' query, every column read once, with the new friend stored.
void BM_RawSelectOfTheFriends(benchmark::State& state) {
  if (!Friends().ok) return state.SkipWithError("no database");
  AddTheNewFriend();
  for (auto _ : state) SelectTheFriends(Friends().db);
  DropTheNewFriend();
  state.SetItemsProcessed(state.iterations() * (kFriends + 1));
}
BENCHMARK(BM_RawSelectOfTheFriends)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunFriendsBenchmarks(argc, argv); }
