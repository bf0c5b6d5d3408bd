// The group settings drawer over a group of 2,000 members, in a window with
// software rendering: the group's information arriving in the open drawer
// until the first frame of its member grid, and a member search typed
// "m", "me", "mem", "memb" (each keystroke's hits put into the search list
// of the member view, as the server's answer does) until the frame showing
// them; each against a bare ListView of Text rows over a
// QSortFilterProxyModel with setFilterFixedString over a QStringListModel of
// the same names.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QQuickItem>

#include "contacts/im_contacts_manager.h"
#include "contacts/im_search_user_manager.h"
#include "conversations/im_session_list_manager.h"
#include "conversations/im_session_manager.h"
#include "groups/im_group_admin_manager.h"
#include "groups/im_group_child_manager.h"
#include "groups/im_group_manager.h"
#include "groups/im_group_member_manager.h"
#include "groups/im_group_single_user_ban_manager.h"
#include "quick_scene.h"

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

constexpr QSize kSize(800, 760);

// The drawer's scene, or the bare one, over the members' names.
TQuickScene Scene(const QByteArray& source) {
  QStringList names;
  for (int i = 0; i < kMembers; ++i) names << NameOf(i);
  return TQuickScene(source, kSize, names, [](QQmlContext* context) {
    context->setContextProperty("contactsManager", ImContactsManager::instance());
    context->setContextProperty("groupManager", ImGroupManager::instance());
    context->setContextProperty("groupAdminManager", ImGroupAdminManager::instance());
    context->setContextProperty("groupMemberManager", ImGroupMemberManager::instance());
    context->setContextProperty("groupChildManager", ImGroupChildManager::instance());
    context->setContextProperty("groupSingleUserBanManager", ImGroupSingleUserBanManager::instance());
    context->setContextProperty("atSearchUserManager", ImSearchUserManager::instance());
    context->setContextProperty("sessionManager", ImSessionManager::instance());
    context->setContextProperty("sessionListManager", ImSessionListManager::instance());
  });
}

QObject* OpenDrawer(TQuickScene& scene) {
  QObject* drawer = scene.root->property("drawer").value<QObject*>();
  QMetaObject::invokeMethod(drawer, "open");
  scene.Settle(400);
  return drawer;
}

void BM_GroupInfoToMemberGridFrame(benchmark::State& state) {
  TQuickScene scene = Scene(kDrawerScene);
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
  TQuickScene scene = Scene(BareListScene(kSize, 55));
  BareListToFirstFrame(state, scene);
}
BENCHMARK(BM_BareListToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_MemberSearchKeystrokeToFrame(benchmark::State& state) {
  TQuickScene scene = Scene(kDrawerScene);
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
  TQuickScene scene = Scene(BareListScene(kSize, 55));
  BareFixedStringKeystrokes(state, scene, Typed());
}
BENCHMARK(BM_BareFixedStringKeystrokeToFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunQuickBenchmarks(argc, argv, [] { ImSearchUserManager::instance()->wipeData(); });
}
