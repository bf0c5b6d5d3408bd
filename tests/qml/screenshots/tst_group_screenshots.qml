import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/popups" as Popups

// Grabs of the group drawers and popups that the end-to-end test does not
// reach, fed by fakes, into build/screenshots/groups/: the drawer as a
// manager with child groups, the member list of 200 members, the inactive
// members and the cross-group binding.
Item {
    id: root
    width: 1366
    height: 768

    property string currentAccount: "7@group.vorda.test"
    property int currentTotype: 1
    property int currentGroupTitle: 1
    property bool isCurrentGroupManager: true
    property string willToClearHistoryAccount: ""

    property QtObject groupManager: QtObject {
        property string groupname: "周末聚餐 Weekend"
        property string info: "Saturday dinners, <b>every</b> week"
        property string groupIcon: ""
        property int type: 0
        property int memberCount: 203
        property int maxmember: 500
        property string board: "Dinner at 7, the usual place."
        property string code: "4321"
        property int countdown: 3000
        property string parentName: "Friends"
        property int title: 1
        property bool isOwner: false
        property bool isAdmin: true
        property bool isSuper: false

        signal getGroupInfoResult(int result, string groupid)
        signal currentGroupMembersChanged(string currentGroupMembers)
        signal getChildGroupsResult(int result, int fromid)
        signal loadMoreMembersResult(int result, int fromid)
        signal getInactiveMembersResult(string result, int endid)
        signal getDeduplicateResult(string result)

        function getGroupInfo(groupid) {}
        function checkMute(groupid) { return false }
        function isBanChat(groupid) { return false }
        function isBanall(groupid) { return true }
        function isBanPics(groupid) { return false }
        function isBanUrls(groupid) { return true }
        function isBanscreenshot(groupid) { return false }
        function getIsOwner(account) { return account === "1@vorda.test" }
        function getIsAdmin(account) { return account === "2@vorda.test" }
        function loadMoreMembers(groupid, fromid) {}
        function getInactiveMembers(groupid, days, num, fromid) {}
        function getDeduplicate(groupid) {}
        function setGroupAdded(groupid, added) {}
        function resetAllGroupsAdded() {}
        function getChildGroups(groupid, fromid) {}
    }
    property QtObject imLoginManager: QtObject {
        property bool isRelogin: false
    }
    property QtObject sessionManager: QtObject {
        property string currentSessionId: "7@group.vorda.test"
    }
    property QtObject contactsManager: QtObject {
        function getChampflag(account) { return 0 }
        function getCrownType(account) { return 0 }
        function getAuthType(account) { return 0 }
    }

    Item {
        id: drawerHost
        width: 420
        height: 768
    }

    Component { id: drawerComponent; Popups.HGroupSettingsDrawer {} }
    Component { id: inactiveComponent; Popups.HGroupRemoveNotActivePopupWindow {} }
    Component { id: duplicatesComponent; Popups.HCrossGroupRemoveDuplicateMembersPopupWindow {} }

    TestCase {
        name: "GroupScreenshots"
        when: windowShown

        function member(i) {
            return { account: (30000 + i) + "@vorda.test", name: ["张伟", "王芳", "李娜", "Ann", "Bo"][i % 5] + " " + i,
                     logo: "", champflag: 0, crownType: 0, authType: 0, selected: false, added: false }
        }

        function initTestCase() {
            classManager.createPostClass()
            var rows = []
            for (var i = 0; i < 200; ++i)
                rows.push(member(i))
            groupMemberManager.setRows(rows)
            groupAdminManager.setRows([{ account: "1@vorda.test", name: "Owner", logo: "" },
                                       { account: "2@vorda.test", name: "Manager", logo: "" },
                                       { account: hConfig.currentAccount, name: "Me", logo: "" }])
            groupChildManager.setRows([{ groupid: "8@group.vorda.test", groupname: "Weekend hikes", grouplogo: "",
                                         title: 0, nick: "Ann", membercount: 42, selected: false },
                                       { groupid: "9@group.vorda.test", groupname: "Board games", grouplogo: "",
                                         title: 1, nick: "Bo", membercount: 17, selected: false }])
            groupManagerproxy.setRows([{ groupid: "8@group.vorda.test", groupname: "Weekend hikes", grouplogo: "",
                                         title: 0, selected: false, added: false },
                                       { groupid: "9@group.vorda.test", groupname: "Board games", grouplogo: "",
                                         title: 1, selected: false, added: false }])
        }

        function save(item, name) {
            waitForRendering(item)
            grabImage(item).save(testSupport.screenshotPath("groups", name))
        }

        function test_the_drawer_as_a_manager_and_its_member_list() {
            var drawer = drawerComponent.createObject(drawerHost)
            drawer.open()
            tryCompare(drawer, "isShowing", true)
            var rows = []
            for (var i = 0; i < 12; ++i)
                rows.push(member(i))
            groupManager.currentGroupMembersChanged(JSON.stringify(rows))
            groupManager.getGroupInfoResult(0, "7@group.vorda.test")
            groupManager.getChildGroupsResult(0, 0)
            tryCompare(findChild(drawer, "infoPlaceholder"), "visible", false)
            save(drawerHost, "drawer_manager")

            var view = findChild(drawer, "groupMembersView")
            view.open()
            tryCompare(view, "isShowing", true)
            groupManager.loadMoreMembersResult(0, 0)
            save(drawerHost, "members_view_200")
            view.closeImmediate()
            drawer.closeImmediate()
            tryCompare(drawer, "isShowing", false)
            drawer.destroy()
        }

        function test_the_inactive_members_and_binding_windows() {
            var inactive = createTemporaryObject(inactiveComponent, root)
            inactive.show()
            tryCompare(inactive, "visible", true)
            var users = []
            for (var i = 0; i < 14; ++i)
                users.push(member(i))
            groupManager.getInactiveMembersResult(JSON.stringify({ user: users }), 40)
            save(inactive.contentItem, "inactive_members")
            inactive.close()

            var duplicates = createTemporaryObject(duplicatesComponent, root)
            duplicates.open("7@group.vorda.test")
            tryCompare(duplicates, "visible", true)
            groupManager.getDeduplicateResult(JSON.stringify([{ id: "9@group.vorda.test", name: "Board games",
                                                                logo: "", title: 1 }]))
            save(duplicates.contentItem, "duplicates")
            duplicates.close()
        }
    }
}
