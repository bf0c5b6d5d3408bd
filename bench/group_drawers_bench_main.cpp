// The group settings drawer over a group of 2,000 members, in a window with
// software rendering: the group's information arriving in the open drawer
// until the first frame of its member grid, and a member search typed
// "m", "me", "mem", "memb" (each keystroke's hits put into the search list
// of the member view, as the server's answer does) until the frame showing
// them; each against a bare ListView of Text rows over a
// QSortFilterProxyModel with setFilterFixedString over a QStringListModel of
// the same names.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

#include "contacts/im_contacts_manager.h"
#include "contacts/im_search_user_manager.h"
#include "conversations/im_session_list_manager.h"
#include "conversations/im_session_manager.h"
#include "core/im_ui_interface.h"
#include "groups/im_group_admin_manager.h"
#include "groups/im_group_child_manager.h"
#include "groups/im_group_manager.h"
#include "groups/im_group_member_manager.h"
#include "groups/im_group_single_user_ban_manager.h"
#include "isolated_run.h"
#include "login/im_login_manager.h"
#include "shell/manager_links.h"
#include "shell/program.h"

namespace {

constexpr int kMembers = 2000;
constexpr const char* kGroup = "7@group.vorda.test";

const char kDrawerScene[] = R"(
import QtQuick 2.15
import "qrc:/qml/popups"
Item {
    width: 800
    height: 760
    property string currentAccount: "7@group.vorda.test"
    property int currentTotype: 1
    property int currentGroupTitle: 0
    property bool isCurrentGroupManager: true
    property string willToClearHistoryAccount: ""
    property alias drawer: drawer
    HGroupSettingsDrawer { id: drawer; height: parent.height }
})";

const char kBareScene[] = R"(
import QtQuick 2.15
Item {
    width: 800
    height: 760
    property bool shown: false
    ListView {
        anchors.fill: parent
        model: shown ? names : null
        delegate: Text { height: 55; text: display }
    }
})";

const QStringList& Typed() {
  static const QStringList typed = {"m", "me", "mem", "memb"};
  return typed;
}

QString NameOf(int i) { return QString("%1 member %2").arg(i % 2 ? "Ann" : "Bo").arg(i, 4, 10, QChar('0')); }

QJsonObject MemberOf(int i) {
  return {{"account", QString("%1@vorda.test").arg(30000 + i)}, {"name", NameOf(i)}, {"logo", ""}};
}

const QString& MembersJson() {
  static const QString json = [] {
    QJsonArray members;
    for (int i = 0; i < kMembers; ++i) members.append(MemberOf(i));
    return QString::fromUtf8(QJsonDocument(members).toJson(QJsonDocument::Compact));
  }();
  return json;
}

// The server's hits of a typed text, as the search reply carries them.
QJsonArray HitsOf(const QString& text) {
  QJsonArray hits;
  for (int i = 0; i < kMembers; ++i)
    if (NameOf(i).contains(text, Qt::CaseInsensitive)) hits.append(MemberOf(i));
  return hits;
}

struct TScene {
  explicit TScene(const char* source) {
    prepareQmlEngine(engine, QCoreApplication::instance(), nullptr, ImLoginManager::instance());
    QQmlContext* context = engine.rootContext();
    context->setContextProperty("contactsManager", ImContactsManager::instance());
    context->setContextProperty("groupManager", ImGroupManager::instance());
    context->setContextProperty("groupAdminManager", ImGroupAdminManager::instance());
    context->setContextProperty("groupMemberManager", ImGroupMemberManager::instance());
    context->setContextProperty("groupChildManager", ImGroupChildManager::instance());
    context->setContextProperty("groupSingleUserBanManager", ImGroupSingleUserBanManager::instance());
    context->setContextProperty("atSearchUserManager", ImSearchUserManager::instance());
    context->setContextProperty("sessionManager", ImSessionManager::instance());
    context->setContextProperty("sessionListManager", ImSessionListManager::instance());
    QStringList list;
    for (int i = 0; i < kMembers; ++i) list << NameOf(i);
    names.setStringList(list);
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
    window.resize(800, 760);
    window.show();
    NextFrame();
  }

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

  // Runs the events for a while (the drawer's animations and timers).
  void Settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
  }

  QQmlEngine engine;
  QQuickWindow window;
  QStringListModel names;
  QSortFilterProxyModel fixed;
  std::unique_ptr<QQuickItem> root;
  QString error;
};

QObject* OpenDrawer(TScene& scene) {
  QObject* drawer = scene.root->property("drawer").value<QObject*>();
  QMetaObject::invokeMethod(drawer, "open");
  scene.Settle(400);
  return drawer;
}

void BM_GroupInfoToMemberGridFrame(benchmark::State& state) {
  TScene scene(kDrawerScene);
  if (!scene.root) return state.SkipWithError(qPrintable(scene.error));
  OpenDrawer(scene);
  ImGroupManager* groups = ImGroupManager::instance();
  groups->setMemberCount(kMembers);
  for (auto _ : state) {
    state.PauseTiming();
    emit groups->currentGroupMembersChanged(QString());
    scene.NextFrame();
    state.ResumeTiming();
    emit groups->currentGroupMembersChanged(MembersJson());
    emit groups->getGroupInfoResult(0, kGroup);
    if (!scene.NextFrame()) return state.SkipWithError("no frame");
  }
}
BENCHMARK(BM_GroupInfoToMemberGridFrame)->Unit(benchmark::kMillisecond);

void BM_BareListToFirstFrame(benchmark::State& state) {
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

void BM_MemberSearchKeystrokeToFrame(benchmark::State& state) {
  TScene scene(kDrawerScene);
  if (!scene.root) return state.SkipWithError(qPrintable(scene.error));
  QObject* drawer = OpenDrawer(scene);
  QQuickItem* view = drawer->findChild<QQuickItem*>("groupMembersView");
  QQuickItem* search = view ? view->findChild<QQuickItem*>("membersSearchBar") : nullptr;
  if (!search) return state.SkipWithError("no member view");
  QMetaObject::invokeMethod(view, "open");
  scene.Settle(400);
  std::vector<QJsonArray> hits;
  for (const QString& text : Typed()) hits.push_back(HitsOf(text));
  ImSearchUserManager* found = ImSearchUserManager::instance();
  for (auto _ : state) {
    for (size_t i = 0; i < hits.size(); ++i) {
      search->setProperty("text", Typed()[int(i)]);
      found->wipeData();
      found->addData(hits[i]);
      if (!scene.NextFrame()) return state.SkipWithError("no frame");
    }
    state.PauseTiming();
    search->setProperty("text", QString());
    found->wipeData();
    scene.NextFrame();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * Typed().size());
}
BENCHMARK(BM_MemberSearchKeystrokeToFrame)->Unit(benchmark::kMillisecond);

void BM_BareFixedStringKeystrokeToFrame(benchmark::State& state) {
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

int main(int argc, char** argv) {
  if (!RunIsolated(argc, argv, VORDA_ISOLATED_SCRIPT)) return 1;
  QLoggingCategory::setFilterRules("vorda.app.debug=false");
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
  QApplication app(argc, argv);
  installManagerLinks();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  ImSearchUserManager::instance()->wipeData();
  ImUiInterface::instance()->Release();
  return 0;
}
