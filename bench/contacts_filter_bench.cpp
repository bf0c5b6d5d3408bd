// The friends list of 10,000 contacts (the shared generated names, their
// pinyin from the core): typing a name into the contacts filter
// ("z" ... "zhang", "zw", "张", "张伟", each as startFilter(text, true))
// against a QSortFilterProxyModel with a case-insensitive fixed string over
// a QStringListModel of the names; and initData against a raw sqlite3 select
// of the same rows (friends_bench.h), with the texts only looked at and with
// every friend read into a plain row from a statement prepared once. The
// ratios follow the table.
#include <QSortFilterProxyModel>
#include <QStringListModel>

#include "contacts/im_contacts_manager_proxy.h"
#include "friends_bench.h"

namespace {

const QStringList& Typed() {
  static const QStringList typed = {"z", "zh", "zha", "zhan", "zhang", "zw", QString::fromUtf8("张"),
                                    QString::fromUtf8("张伟")};
  return typed;
}

void BM_ContactsFilterTyping(benchmark::State& state) {
  if (!Friends().ok) return state.SkipWithError("no database");
  ImContactsManager* contacts = ImContactsManager::instance();
  ImContactsManagerProxy* proxy = ImContactsManagerProxy::instance();
  contacts->wipeData();
  contacts->initData();
  proxy->setSourceModel(contacts);
  for (auto _ : state) {
    for (const QString& text : Typed()) proxy->startFilter(text, true);
    proxy->startFilter("");
  }
  state.SetItemsProcessed(state.iterations() * Typed().size());
}
BENCHMARK(BM_ContactsFilterTyping)->Unit(benchmark::kMillisecond);

void BM_FixedStringFilterTyping(benchmark::State& state) {
  if (!Friends().ok) return state.SkipWithError("no database");
  QStringListModel names(Friends().nameList);
  QSortFilterProxyModel proxy;
  proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
  proxy.setSourceModel(&names);
  for (auto _ : state) {
    for (const QString& text : Typed()) proxy.setFilterFixedString(text);
    proxy.setFilterFixedString("");
  }
  state.SetItemsProcessed(state.iterations() * Typed().size());
}
BENCHMARK(BM_FixedStringFilterTyping)->Unit(benchmark::kMillisecond);

void BM_ContactsInitData(benchmark::State& state) {
  if (!Friends().ok) return state.SkipWithError("no database");
  ImContactsManager* contacts = ImContactsManager::instance();
  for (auto _ : state) {
    state.PauseTiming();
    contacts->wipeData();
    state.ResumeTiming();
    contacts->initData();
  }
  state.SetItemsProcessed(state.iterations() * kFriends);
}
BENCHMARK(BM_ContactsInitData)->Unit(benchmark::kMillisecond);

void BM_RawSelectOfTheFriends(benchmark::State& state) {
  if (!Friends().ok) return state.SkipWithError("no database");
  for (auto _ : state) SelectTheFriends(Friends().db);
  state.SetItemsProcessed(state.iterations() * kFriends);
}
BENCHMARK(BM_RawSelectOfTheFriends)->Unit(benchmark::kMillisecond);

void BM_RawSelectOfTheFriendsIntoRows(benchmark::State& state) {
  if (!Friends().ok) return state.SkipWithError("no database");
  sqlite3_stmt* select = PrepareTheFriends(Friends().db);
  for (auto _ : state) benchmark::DoNotOptimize(SelectTheFriendsIntoRows(select));
  sqlite3_finalize(select);
  state.SetItemsProcessed(state.iterations() * kFriends);
}
BENCHMARK(BM_RawSelectOfTheFriendsIntoRows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunFriendsBenchmarks(argc, argv,
                              {{"BM_ContactsFilterTyping", "BM_FixedStringFilterTyping"},
                               {"BM_ContactsInitData", "BM_RawSelectOfTheFriends"},
                               {"BM_ContactsInitData", "BM_RawSelectOfTheFriendsIntoRows"}});
}
