import QtQuick 2.15
import QtTest 1.2
import "qrc:/qml/popups" as Popups
import "qrc:/qml/translator"

// Grabs of the group drawers and popups that the end-to-end test does not
// reach, fed by fakes, into build/screenshots/groups/: the drawer as a
// manager with child groups, the member list of 200 members, the inactive
// members and the cross-group binding, and each popup at its limit or
// refusal: the main window's box over the drawer that opened the popup,
// or the popup with its warning.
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
        signal createGroupResult(int result, string groupid, string groupname, string parentid, int code,
                                 string errormsg)
        signal addGroupMemResult(int result, int status, int code, string resultJson)
        signal addGroupMemResultError(string errorJson)
        signal transferGroupResult(int result)
        signal deduplicateResult(int result)
        signal releaseResult(int result)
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
        function getBanUsers(groupid) {}
        function createGroup(parentid, name, type, users) {}
        function addGroupMembers(groupid, accounts) {}
        function transferGroup(groupid, account) {}
        function deduplicate(groupid, ids) {}
        function releaseGroup(groupid, parentid, ids) {}
    }
    property QtObject imLoginManager: QtObject {
        property bool isRelogin: false
    }
    property QtObject sessionManager: QtObject {
        property string currentSessionId: "7@group.vorda.test"
    }
    property QtObject contactsManager: QtObject {
        signal checkMoreMembersResult(int result)
        function checkMoreMembers(groupid) {}
        function resetAllAddState(state) {}
        function getChampflag(account) { return 0 }
        function getCrownType(account) { return 0 }
        function getAuthType(account) { return 0 }
    }

    Item {
        id: drawerHost
        width: 420
        height: 768

        // The main window's box, hosted over the drawers as the main window
        // hosts it over its pages: the limit and refusal alerts show in it.
        Popups.HAlertMessage {
            id: alertMessage
        }
    }

    Component { id: drawerComponent; Popups.HGroupSettingsDrawer {} }
    Component { id: inactiveComponent; Popups.HGroupRemoveNotActivePopupWindow {} }
    Component { id: duplicatesComponent; Popups.HCrossGroupRemoveDuplicateMembersPopupWindow {} }
    Component { id: membersComponent; Popups.HGroupMembersManagerPopupWindow {} }
    Component { id: transferComponent; Popups.HTransferGroupPopupWindow {} }

    TestCase {
        name: "GroupScreenshots"
        when: windowShown

        function member(i) {
            return { account: (30000 + i) + "@vorda.test", name: ["张伟", "王芳", "李娜", "Ann", "Bo"][i % 5] + " " + i,
                     logo: "", champflag: 0, crownType: 0, authType: 0, selected: false, added: false }
        }

        // A group the user owns or manages; bound groups come marked.
        function group(i, added) {
            return { groupid: (100 + i) + "@group.vorda.test",
                     groupname: ["户外徒步", "Board games", "读书会 Readers", "Running club"][i % 4] + " " + i,
                     grouplogo: "", title: i % 3 === 0 ? 1 : 0, nick: "Ann", membercount: 20 + i,
                     selected: false, added: added }
        }

        function initTestCase() {
            classManager.createPostClass()
            var rows = []
            for (var i = 0; i < 200; ++i)
                rows.push(member(i))
            groupMemberManager.setRows(rows)
            var admins = [["1@vorda.test", "Owner"], ["2@vorda.test", "Manager"], [hConfig.currentAccount, "Me"]]
            groupAdminManager.setRows(admins.map(function(admin) {
                return { account: admin[0], name: admin[1], logo: "", champflag: 0, crownType: 0, authType: 0 }
            }))
            groupChildManager.setRows([{ groupid: "8@group.vorda.test", groupname: "Weekend hikes", grouplogo: "",
                                         title: 0, nick: "Ann", membercount: 42, selected: false },
                                       { groupid: "9@group.vorda.test", groupname: "Board games", grouplogo: "",
                                         title: 1, nick: "Bo", membercount: 17, selected: false }])
        }

        function init() {
            groupManager.isOwner = false
            groupManager.memberCount = 203
            groupManagerproxy.setRows([{ groupid: "8@group.vorda.test", groupname: "Weekend hikes", grouplogo: "",
                                         title: 0, selected: false, added: false },
                                       { groupid: "9@group.vorda.test", groupname: "Board games", grouplogo: "",
                                         title: 1, selected: false, added: false }])
        }

        function save(item, name) {
            waitForRendering(item)
            grabImage(item).save(testSupport.screenshotPath("groups", name))
        }

        // The settings drawer listing memberRows members, its information
        // answered.
        function openDrawer(memberRows) {
            var drawer = drawerComponent.createObject(drawerHost)
            drawer.open()
            tryCompare(drawer, "isShowing", true)
            var rows = []
            for (var i = 0; i < memberRows; ++i)
                rows.push(member(i))
            groupManager.currentGroupMembersChanged(JSON.stringify(rows))
            groupManager.getGroupInfoResult(0, "7@group.vorda.test")
            groupManager.getChildGroupsResult(0, 0)
            tryCompare(findChild(drawer, "infoPlaceholder"), "visible", false)
            return drawer
        }
        function closeDrawer(drawer) {
            drawer.closeImmediate()
            tryCompare(drawer, "isShowing", false)
            drawer.destroy()
        }
        function clickRow(item, name) {
            mouseClick(findChild(findChild(item, name), "rowArea"))
        }
        function openManagerDrawer(drawer) {
            var managerDrawer = findChild(drawer, "groupSettingsManagerDrawer")
            managerDrawer.open()
            tryCompare(managerDrawer, "isShowing", true)
            return managerDrawer
        }

        // The main window's box with its title, grabbed over the drawers
        // once grown, then answered.
        function saveAlert(title, name) {
            tryCompare(alertMessage, "visible", true)
            compare(alertMessage.title, title)
            tryCompare(findChild(alertMessage.contentItem, "alertFace"), "scale", 1)
            save(drawerHost, name)
            mouseClick(findChild(alertMessage.contentItem, "singleButton"))
            tryCompare(alertMessage, "visible", false)
        }
        // A window with its warning grown in full, drawn over the window's
        // content: its dark edge is not covered. Grabbed at once, before
        // the warning's two seconds are up.
        function saveWarning(window, text, name) {
            var toast = findChild(window.backgroundObject, "toast")
            compare(toast.text, text)
            tryCompare(toast, "height", findChild(toast, "warningText").implicitHeight + 30)
            var image = grabImage(window.contentItem)
            compare(toast.text, text)
            var edge = toast.mapToItem(window.contentItem, 6, toast.height / 2)
            verify(image.pixel(edge.x, edge.y).r < 0.6, "the warning is covered")
            image.save(testSupport.screenshotPath("groups", name))
        }
        // Chooses a candidate of a two-pane picker with the mouse.
        function choose(picker, key) {
            var row = findChild(picker, "candidate_" + key)
            verify(row !== null, key)
            mouseClick(row)
        }

        function test_the_drawer_as_a_manager_and_its_member_list() {
            var drawer = openDrawer(12)
            save(drawerHost, "drawer_manager")

            var view = findChild(drawer, "groupMembersView")
            view.open()
            tryCompare(view, "isShowing", true)
            groupManager.loadMoreMembersResult(0, 0)
            save(drawerHost, "members_view_200")
            view.closeImmediate()
            closeDrawer(drawer)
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
            // Nobody silent long enough, and no further batch.
            inactive.chooseDays(30)
            groupManager.getInactiveMembersResult(JSON.stringify({ user: [] }), 0)
            verify(!findChild(inactive.backgroundObject, "changeBatchButton").visible)
            tryCompare(findChild(inactive.backgroundObject, "inactiveEmpty"), "visible", true)
            save(inactive.contentItem, "inactive_none")
            inactive.close()

            var duplicates = createTemporaryObject(duplicatesComponent, root)
            duplicates.open("7@group.vorda.test")
            tryCompare(duplicates, "visible", true)
            groupManager.getDeduplicateResult(JSON.stringify([{ id: "9@group.vorda.test", name: "Board games",
                                                                logo: "", title: 1 }]))
            save(duplicates.contentItem, "duplicates")
            duplicates.close()
        }

        // ---- limits and refusals ----

        function test_an_eleventh_bound_group_raises_the_limit_alert() {
            var drawer = openDrawer(12)
            openManagerDrawer(drawer)
            var rows = []
            var bound = []
            for (var i = 0; i < 12; ++i) {
                rows.push(group(i, i >= 2))
                if (i >= 2)
                    bound.push({ id: rows[i].groupid, name: rows[i].groupname, logo: "", title: rows[i].title })
            }
            groupManagerproxy.setRows(rows)
            var duplicates = createTemporaryObject(duplicatesComponent, root)
            duplicates.open("7@group.vorda.test")
            tryCompare(duplicates, "visible", true)
            groupManager.getDeduplicateResult(JSON.stringify(bound))
            var picker = findChild(duplicates.backgroundObject, "duplicatesPicker")
            compare(picker.chosenCount, 10)
            save(duplicates.contentItem, "duplicates_ten_bound")
            choose(picker, rows[0].groupid)
            tryCompare(duplicates, "visible", false)
            saveAlert(HTr.reachUpperLimit, "limit_duplicates")
            tryCompare(duplicates, "visible", true)
            compare(picker.chosenCount, 10)

            // The server refuses the binding.
            mouseClick(findChild(picker, "finishButton"))
            groupManager.deduplicateResult(3)
            groupManager.getDeduplicateResult(JSON.stringify(bound))
            saveWarning(duplicates, HTr.permissionDenied, "refusal_duplicates")
            duplicates.close()
            closeDrawer(drawer)
        }

        function test_a_group_without_other_members_cannot_be_transferred() {
            groupManager.isOwner = true
            groupManager.memberCount = 1
            var drawer = openDrawer(1)
            clickRow(openManagerDrawer(drawer), "transferRow")
            saveAlert(HTr.unableTransfer, "limit_transfer_no_member")
            closeDrawer(drawer)
        }

        function test_a_refused_transfer_warns() {
            groupManager.isOwner = true
            var transfer = createTemporaryObject(transferComponent, root)
            transfer.show()
            tryCompare(transfer, "visible", true)
            mouseClick(findChild(transfer.backgroundObject, "transferRow_30003@vorda.test"))
            mouseClick(findChild(transfer.backgroundObject, "transferOkButton"))
            groupManager.transferGroupResult(1)
            saveWarning(transfer, HTr.transferGroupFailed, "refusal_transfer")
            transfer.close()
        }

        function test_a_failed_child_release_raises_its_alert() {
            groupManager.isOwner = true
            var children = []
            for (var i = 0; i < 12; ++i)
                children.push(group(i, false))
            groupChildManagerProxy.setRows(children)
            var drawer = openDrawer(12)
            mouseClick(findChild(drawer, "childGroupArrow"))
            var window = findChild(drawer, "removeChildWindow")
            tryCompare(window, "visible", true)
            var button = findChild(window.backgroundObject, "childFinishButton")
            mouseClick(button)
            compare(button.text, HTr.finished)
            // The last page in: the list ends there.
            groupManager.getChildGroupsResult(0, 0)
            var list = findChild(window.backgroundObject, "childList")
            list.positionViewAtEnd()
            tryCompare(list, "atYEnd", true)
            var last = findChild(list, "childRow_" + children[11].groupid)
            verify(last !== null)
            mouseClick(last)
            compare(findChild(window.backgroundObject, "childTip").text, HTr.groupChildRemoveTip1)
            save(window.contentItem, "child_groups_end")
            mouseClick(button)
            tryCompare(window, "visible", false)
            groupManager.releaseResult(2)
            saveAlert(HTr.releaseChildGroupFaild, "refusal_child_release")
            closeDrawer(drawer)
        }

        function test_an_empty_ban_list_offers_to_add() {
            var drawer = openDrawer(12)
            clickRow(openManagerDrawer(drawer), "banListRow")
            var banList = findChild(drawer, "groupBanListDrawer")
            tryCompare(banList, "isShowing", true)
            tryCompare(findChild(banList, "banListEmpty"), "visible", true)
            save(drawerHost, "ban_list_empty")
            closeDrawer(drawer)
        }

        function test_the_members_pickers_at_their_refusals() {
            var friends = []
            for (var i = 0; i < 14; ++i)
                friends.push(member(i))
            contactsManagerproxy.setRows(friends)
            var drawer = openDrawer(12)
            var window = createTemporaryObject(membersComponent, root)
            var picker = findChild(window.backgroundObject, "membersPicker")

            // A new group the server refuses with its own text.
            window.createGroup("")
            tryCompare(window, "visible", true)
            choose(picker, friends[0].account)
            choose(picker, friends[1].account)
            mouseClick(findChild(picker, "finishButton"))
            groupManager.createGroupResult(1, "", "", "", 2, "You have created too many groups today")
            saveWarning(window, "You have created too many groups today", "refusal_create")
            window.close()
            tryCompare(window, "visible", false)

            // Members already in cannot be chosen; the others can.
            window.addMembers()
            tryCompare(window, "visible", true)
            for (var j = 0; j < friends.length; ++j)
                contactsManagerproxy.row(j).added = j % 3 === 0
            contactsManager.checkMoreMembersResult(0)
            tryCompare(picker, "placeholderShown", false)
            choose(picker, friends[1].account)
            choose(picker, friends[2].account)
            save(window.contentItem, "picker_add_members_in")
            // A failed add: the window closes, the box tells.
            mouseClick(findChild(picker, "finishButton"))
            groupManager.addGroupMemResult(1, 0, 0, "")
            tryCompare(window, "visible", false)
            saveAlert(HTr.addGroupMembersFailed, "refusal_add")

            // The invited past their limit: the window closes, the box says why.
            window.addMembers()
            tryCompare(window, "visible", true)
            contactsManager.checkMoreMembersResult(0)
            tryCompare(picker, "placeholderShown", false)
            choose(picker, friends[1].account)
            mouseClick(findChild(picker, "finishButton"))
            groupManager.addGroupMemResultError(JSON.stringify({ addnum: 2, limit: 2 }))
            tryCompare(window, "visible", false)
            hGlobal.addGroupMembersFailedMessage(HTr.reachUpperLimitAllInvited)
            saveAlert(HTr.addGroupMembersFailed, "limit_add_members")
            closeDrawer(drawer)
        }

        function test_failed_information_shows_the_refresh_and_the_box() {
            var drawer = drawerComponent.createObject(drawerHost)
            drawer.open()
            tryCompare(drawer, "isShowing", true)
            groupManager.getGroupInfoResult(9999, "7@group.vorda.test")
            saveAlert(HTr.openFailed, "drawer_info_failed")
            save(drawerHost, "drawer_info_refresh")
            closeDrawer(drawer)
        }
    }
}
