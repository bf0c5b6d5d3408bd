// The contacts page over 10,000 friends (friends_bench.h), in a window with
// software rendering: switching to the contacts tab until the first frame
// of the friends list, and typing "z", "zh", "zhang" into the friends
// filter (the search view's startFilter) until the frame of a list showing
// the filtered friends with the page's row; each against a bare ListView of
// Text rows over a QSortFilterProxyModel with setFilterFixedString over a
// QStringListModel of the same names.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <QTimer>
#include <memory>

#include "contacts/im_contacts_manager_proxy.h"
#include "friends_bench.h"
#include "groups/im_group_manager.h"
#include "groups/im_group_manager_proxy_for_contacts_list_page.h"
#include "login/im_login_manager.h"
#include "shell/manager_links.h"
#include "shell/program.h"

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

const char kBareScene[] = R"(
import QtQuick 2.15
Item {
    width: 1000
    height: 700
    property bool shown: false
    ListView {
        anchors.fill: parent
        model: shown ? names : null
        delegate: Text { height: 60; text: display }
    }
})";

const QStringList& Typed() {
  static const QStringList typed = {"z", "zh", "zhang"};
  return typed;
}

// One window with its engine and the scene made in it.
struct TScene {
  explicit TScene(const char* source) {
    prepareQmlEngine(engine, QCoreApplication::instance(), nullptr, ImLoginManager::instance());
    QQmlContext* context = engine.rootContext();
    context->setContextProperty("contactsManager", ImContactsManager::instance());
    context->setContextProperty("contactsManagerproxy", ImContactsManagerProxy::instance());
    context->setContextProperty("groupManager", ImGroupManager::instance());
    context->setContextProperty("groupManagerproxyForContactsListPage",
                                ImGroupManagerProxyForContactsListPage::instance());
    names.setStringList(Friends().nameList);
    fixed.setSourceModel(&names);
    fixed.setFilterCaseSensitivity(Qt::CaseInsensitive);
    context->setContextProperty("names", &fixed);
    QQmlComponent component(&engine);
    component.setData(source, QUrl("qrc:/bench/scene.qml"));
    root.reset(qobject_cast<QQuickItem*>(component.create()));
    if (!root) {
      error = component.errorString();
      return;
    }
    root->setParentItem(window.contentItem());
    window.resize(1000, 700);
    window.show();
    NextFrame();
  }

  // Runs the events until the window has shown a new frame.
  bool NextFrame() {
    QEventLoop loop;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    QElapsedTimer guard;
    guard.start();
    window.update();
    loop.exec();
    return guard.elapsed() < 5000;
  }

  QQmlEngine engine;
  QQuickWindow window;
  QStringListModel names;
  QSortFilterProxyModel fixed;
  std::unique_ptr<QQuickItem> root;
  QString error;
};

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
  TScene scene(kPageScene);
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
  TScene scene(kBareScene);
  if (!scene.root) return state.SkipWithError(qPrintable(scene.error));
  for (auto _ : state) {
    state.PauseTiming();
    scene.root->setProperty("shown", false);
    scene.NextFrame();
    state.ResumeTiming();
    scene.root->setProperty("shown", true);
    if (!scene.NextFrame()) return state.SkipWithError("no frame");
  }
}
BENCHMARK(BM_BareListToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_FriendsFilterKeystrokeToFrame(benchmark::State& state) {
  if (!Friends().ok) return state.SkipWithError("no database");
  LoadFriends();
  TScene scene(kPageScene);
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
  TScene scene(kBareScene);
  if (!scene.root) return state.SkipWithError(qPrintable(scene.error));
  scene.root->setProperty("shown", true);
  scene.NextFrame();
  for (auto _ : state) {
    for (const QString& text : Typed()) {
      scene.fixed.setFilterFixedString(text);
      if (!scene.NextFrame()) return state.SkipWithError("no frame");
    }
    state.PauseTiming();
    scene.fixed.setFilterFixedString("");
    scene.NextFrame();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * Typed().size());
}
BENCHMARK(BM_BareFixedStringKeystrokeToFrame)->Unit(benchmark::kMillisecond);

}  // namespace

// A window needs a GUI application: the main of friends_bench.h with a
// QApplication on the offscreen platform and software rendering.
int main(int argc, char** argv) {
  if (!RunIsolated(argc, argv, VORDA_ISOLATED_SCRIPT)) return 1;
  QLoggingCategory::setFilterRules("vorda.app.debug=false");
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
  QApplication app(argc, argv);
  installManagerLinks();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  ImContactsManager::instance()->wipeData();
  delete FriendsSlot();
  ImUiInterface::instance()->Release();
  return 0;
}
