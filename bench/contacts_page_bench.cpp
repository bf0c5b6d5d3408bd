// The contacts page over 10,000 friends (friends_bench.h), in a window with
// software rendering: switching to the contacts tab until the first frame
// of the friends list, and typing "z", "zh", "zhang" into the friends
// filter (the search view's startFilter) until the frame of a list showing
// the filtered friends with the page's row; each against a bare ListView of
// Text rows over a QSortFilterProxyModel with setFilterFixedString over a
// QStringListModel of the same names.
#include <QQmlContext>
#include <QQuickItem>

#include "contacts/im_contacts_manager_proxy.h"
#include "friends_bench.h"
#include "groups/im_group_manager.h"
#include "groups/im_group_manager_proxy_for_contacts_list_page.h"
#include "quick_scene.h"

namespace {

const char kPageScene[] = R"(
import QtQuick 2.15
import "qrc:/qml/component"
Item {
    width: 1000
    height: 700
    property alias page: loader.item
    Loader { id: loader; anchors.fill: parent; source: "qrc:/qml/HContactsListPage.qml" }
    ListView {
        objectName: "searchList"
        x: 300; width: 400; height: 700
        model: contactsManagerproxy
        delegate: HContactsListCom { width: 400; entity: model.modelData }
    }
})";

const QStringList& Typed() {
  static const QStringList typed = {"z", "zh", "zhang"};
  return typed;
}

constexpr QSize kSize(1000, 700);

// The page's scene, or the bare one, over the friends.
TQuickScene Scene(const QByteArray& source) {
  return TQuickScene(source, kSize, Friends().nameList, [](QQmlContext* context) {
    context->setContextProperty("contactsManager", ImContactsManager::instance());
    context->setContextProperty("contactsManagerproxy", ImContactsManagerProxy::instance());
    context->setContextProperty("groupManager", ImGroupManager::instance());
    context->setContextProperty("groupManagerproxyForContactsListPage",
                                ImGroupManagerProxyForContactsListPage::instance());
  });
}

void LoadFriends() {
  ImContactsManager* contacts = ImContactsManager::instance();
  if (contacts->itemCount() == kFriends) return;
  contacts->wipeData();
  contacts->initData();
  ImContactsManagerProxy::instance()->setSourceModel(contacts);
}

void BM_ContactsTabToFirstFrame(benchmark::State& state) {
  if (!Friends().ok) return state.SkipWithError("no database");
  LoadFriends();
  TQuickScene scene = Scene(kPageScene);
  if (!scene.root) return state.SkipWithError(qPrintable(scene.error));
  QObject* page = scene.root->property("page").value<QObject*>();
  for (auto _ : state) {
    state.PauseTiming();
    page->setProperty("curPageIndex", 0);
    scene.NextFrame();
    state.ResumeTiming();
    page->setProperty("curPageIndex", 1);
    if (!scene.NextFrame()) return state.SkipWithError("no frame");
  }
}
BENCHMARK(BM_ContactsTabToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_BareListToFirstFrame(benchmark::State& state) {
  if (!Friends().ok) return state.SkipWithError("no database");
  TQuickScene scene = Scene(BareListScene(kSize, 60));
  BareListToFirstFrame(state, scene);
}
BENCHMARK(BM_BareListToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_FriendsFilterKeystrokeToFrame(benchmark::State& state) {
  if (!Friends().ok) return state.SkipWithError("no database");
  LoadFriends();
  TQuickScene scene = Scene(kPageScene);
  if (!scene.root) return state.SkipWithError(qPrintable(scene.error));
  ImContactsManagerProxy* proxy = ImContactsManagerProxy::instance();
  for (auto _ : state) {
    for (const QString& text : Typed()) {
      proxy->startFilter(text);
      if (!scene.NextFrame()) return state.SkipWithError("no frame");
    }
    state.PauseTiming();
    proxy->startFilter("");
    scene.NextFrame();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * Typed().size());
}
BENCHMARK(BM_FriendsFilterKeystrokeToFrame)->Unit(benchmark::kMillisecond);

void BM_BareFixedStringKeystrokeToFrame(benchmark::State& state) {
  if (!Friends().ok) return state.SkipWithError("no database");
  TQuickScene scene = Scene(BareListScene(kSize, 60));
  BareFixedStringKeystrokes(state, scene, Typed());
}
BENCHMARK(BM_BareFixedStringKeystrokeToFrame)->Unit(benchmark::kMillisecond);

}  // namespace

// A window needs a GUI application: the friends-list main with a
// QApplication.
int main(int argc, char** argv) {
  return RunQuickBenchmarks(argc, argv, [] {
    ImContactsManager::instance()->wipeData();
    delete FriendsSlot();
  });
}
