import QtQuick 2.15
import QtTest 1.2
import HGlobal 1.0
import "qrc:/qml/popups" as Popups

// Grabs of the contacts page and its windows in their main states, fed with
// rows like the demo account's, into build/screenshots/contacts/.
Item {
    id: root
    width: 1366
    height: 768

    property string currentAccount: "20101@vorda.test"
    property string currentName: "张伟"
    property string currentIcon: ""
    property int currentAuthtype: -1
    property int currentCrowntype: -1
    property int currentChampFlag: 0
    property string currentLegalize: ""
    property string currentUid: "20101"
    property string currentSummery: "做产品的，喜欢爬山"
    property int currentTotype: 0
    property string willToClearHistoryAccount: ""

    Loader {
        id: pageLoader
        width: 1366
        height: 708
        active: false
        source: "qrc:/qml/HContactsListPage.qml"
    }

    Component { id: drawerComponent; Popups.HSingleChatDrawer {} }
    Component { id: addFriendComponent; Popups.HSearchAddFriendPopupWindow {} }
    Component { id: requestFormComponent; Popups.HRequestBecomeFriendPopupWindow {} }
    Component { id: commonGroupsComponent; Popups.HGroupsInCommonPopupWindow {} }
    Component { id: syncComponent; Popups.HSyncToContactsPopupWindow {} }
    Component { id: cardComponent; Popups.HContactInfoPopupWindow {} }

    TestCase {
        id: testCase
        name: "ContactsScreenshots"
        when: windowShown

        readonly property var surnames: [["张", "zhang"], ["王", "wang"], ["李", "li"], ["赵", "zhao"],
                                         ["刘", "liu"], ["陈", "chen"], ["杨", "yang"], ["黄", "huang"]]
        readonly property var givenNames: [["伟", "wei"], ["芳", "fang"], ["娜", "na"], ["敏", "min"], ["静", "jing"]]

        function initTestCase() {
            classManager.createPostClass()
            imLoginManager.isRelogin = false
            var rows = []
            var id = 20101
            for (var i = 0; i < surnames.length; ++i) {
                for (var j = 0; j < givenNames.length; ++j) {
                    var name = surnames[i][0] + givenNames[j][0]
                    if (id === 20101)
                        name = "老张"
                    if (id === 20107)
                        name = "Fang at work"
                    rows.push({ account: id + "@vorda.test", name: name, logo: "", champflag: 0, crownType: 0,
                                authType: 0, isSync: false, userid: id })
                    ++id
                }
            }
            contactsManager.setRows(rows)
        }

        function save(item, name) {
            waitForRendering(item)
            var image = grabImage(item)
            image.save(testSupport.screenshotPath("contacts", name))
        }

        function showPage() {
            pageLoader.active = true
            var page = pageLoader.item
            page.curPageIndex = HPageIndex.ContactPage
            tryVerify(function() { return findChild(page, "contactsLeftColumn").width === 248 })
            return page
        }

        function test_1_friends_list_with_index() {
            var page = showPage()
            tryCompare(findChild(page, "friendsList"), "count", 40)
            save(page, "friends_list")
        }

        function test_2_new_friends() {
            var page = showPage()
            mouseClick(findChild(page, "newFriendEntry"))
            var rows = [
                { account: "30001@vorda.test", authtype: 0, champflag: "0", crowntype: 0, invitemsg: "你好，我是周杰，很高兴认识你！",
                  invitestate: "0", invitetime: "2026-12-13 09:12:00", legalizetag: "", logo: "", name: "周杰", userid: "30001" },
                { account: "30002@vorda.test", authtype: 0, champflag: "0", crowntype: 0,
                  invitemsg: "<b>Hello</b>, we met at the conference last week, this is Mia from the design team.",
                  invitestate: "1", invitetime: "2026-12-12 18:40:00", legalizetag: "", logo: "", name: "Mia <i>Chen</i>",
                  userid: "30002" }]
            contactsManager.getFriendNotifyListResult(JSON.stringify({ code: 1, result: { count: 2, startindex: 2, array: rows } }))
            tryCompare(findChild(page, "requestsList"), "count", 2)
            save(page, "new_friends")
        }

        function test_3_groups_list() {
            groupManager.setResult("hasRole", { "1": true, "2": true, "3": true })
            groupManagerproxyForContactsListPage.setRows([
                { groupid: "9@group.vorda.test", groupname: "Vorda 演示群", grouplogo: "", title: 1, usercount: 6, selected: false },
                { groupid: "10@group.vorda.test", groupname: "周末登山", grouplogo: "", title: 0, usercount: 23, selected: false },
                { groupid: "11@group.vorda.test", groupname: "<b>Design</b> review", grouplogo: "", title: 0, usercount: 8, selected: false }])
            var page = showPage()
            mouseClick(findChild(page, "groupsTypeEntry"))
            tryCompare(findChild(page, "groupsList"), "count", 3)
            save(page, "groups_list")
            page.groupEditing = true
            save(page, "groups_editing")
        }

        function test_4_invite_view() {
            var page = showPage()
            mouseClick(findChild(page, "inviteEntry"))
            save(page, "invite_view")
        }

        function test_5_single_chat_drawer() {
            contactsManager.setResult("getRemark", "老张")
            var host = Qt.createQmlObject("import QtQuick 2.15; Rectangle { width: 800; height: 708; color: '#F5F6F7' }", root)
            var drawer = drawerComponent.createObject(host)
            drawer.open()
            tryCompare(drawer, "isShowing", true)
            contactsManager.getCommonGroupsResult(2)
            save(host, "single_chat_drawer")
            drawer.closeImmediate()
            tryCompare(drawer, "isShowing", false)
            host.destroy()
        }

        function saveWindow(window, name) {
            tryCompare(window, "visible", true)
            tryCompare(window, "opacity", 1)
            save(window.contentItem, name)
            window.close()
        }

        function test_6_add_friend() {
            var window = createTemporaryObject(addFriendComponent, root)
            window.show()
            tryCompare(window, "settled", true)
            window.currentResult = -5
            saveWindow(window, "add_friend_no_result")
            atSearchUserManager.setRows([{ account: "10002@vorda.test", name: "Demo Two", logo: "", userid: 10002,
                                           champflag: 0, crownType: 0, authType: 0 }])
            window.show()
            tryCompare(window, "settled", true)
            window.currentResult = 1
            saveWindow(window, "add_friend_hit")
        }

        function test_7_request_form() {
            var window = createTemporaryObject(requestFormComponent, root)
            window.showByParams("30003@vorda.test", "", "Demo Two", "10002", "", 0, -1, -1)
            saveWindow(window, "request_form")
        }

        function test_8_groups_in_common() {
            contactsManager.commonGroups = [
                { groupid: "9@group.vorda.test", logo: "", title: 1, groupname: "Vorda 演示群", membercount: 6 },
                { groupid: "10@group.vorda.test", logo: "", title: 0, groupname: "周末登山", membercount: 23 }]
            var window = createTemporaryObject(commonGroupsComponent, root)
            window.show()
            saveWindow(window, "groups_in_common")
        }

        function test_9_sync_picker_at_its_limit() {
            var marked = []
            var rows = []
            for (var i = 0; i < 50; ++i) {
                marked.push("s" + i)
                rows.push({ account: "s" + i, name: "好友 " + i, logo: "", isSync: true })
            }
            rows.push({ account: "s50", name: "好友 50", logo: "", isSync: false })
            contactsManager.setResult("isSyncAccounts", marked)
            contactsManagerproxy.setRows(rows)
            var window = createTemporaryObject(syncComponent, root)
            window.show()
            saveWindow(window, "sync_picker_at_limit")
        }

        function test_10_contact_card() {
            contactsManager.setResult("getName", "张伟")
            contactsManager.setResult("getUserid", 20102)
            contactsManager.setResult("containsUserEntity", true)
            var card = createTemporaryObject(cardComponent, root)
            card.currentAccount = "20102@vorda.test"
            card.show()
            saveWindow(card, "contact_card")
        }
    }
}
