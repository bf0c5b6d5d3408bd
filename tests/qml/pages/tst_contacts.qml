import QtQuick 2.9
import QtTest 1.2
import HGlobal 1.0
import "qrc:/qml/popups" as Popups
import "qrc:/qml/translator"

// The contacts page and its windows over the recording fakes: the friends
// index, friend-request paging and accepting, the blacklist detour of the
// request form, the sync picker's limit and search, the single-chat drawer
// during a re-login, and the one-click exit from groups.
Item {
    id: root
    width: 1000
    height: 700

    // What the chat page hands the drawer.
    property string currentAccount: "20101@vorda.test"
    property string currentName: "张伟"
    property string currentIcon: ""
    property int currentAuthtype: -1
    property int currentCrowntype: -1
    property int currentChampFlag: 0
    property string currentLegalize: ""
    property string currentUid: "20101"
    property string currentSummery: ""
    property int currentTotype: 0
    property string willToClearHistoryAccount: ""

    Component {
        id: pageComponent
        Item {
            width: 1000
            height: 600
            Loader {
                id: contactsListPageLoader
                anchors.fill: parent
                source: "qrc:/qml/HContactsListPage.qml"
            }
            readonly property var contactsListPage: contactsListPageLoader.item
        }
    }

    Component {
        id: requestFormComponent
        Popups.HRequestBecomeFriendPopupWindow {}
    }

    Component {
        id: addFriendComponent
        Popups.HSearchAddFriendPopupWindow {}
    }

    Component {
        id: syncComponent
        Popups.HSyncToContactsPopupWindow {}
    }

    Component {
        id: drawerComponent
        Popups.HSingleChatDrawer {}
    }

    Item {
        id: drawerHost
        width: 800
        height: 600
    }

    SignalSpy { id: networkWarnings; target: hGlobal; signalName: "networkDisconnectWarning" }
    SignalSpy { id: limitAlerts; target: hGlobal; signalName: "selectUpToMaxContactsAndGroups" }
    SignalSpy { id: blacklistRequests; target: hGlobal; signalName: "showRequestRemoveBlacklistBeforeAddFriendPopupWindow" }
    SignalSpy { id: commonGroupRequests; target: hGlobal; signalName: "showGroupsInCommon" }
    SignalSpy { id: exitRequests; target: hGlobal; signalName: "requestOneClickedExitGroup" }
    SignalSpy { id: exitProgress; target: hGlobal; signalName: "oneClickedExitGroupOkCountChanged" }
    SignalSpy { id: exitFinished; target: hGlobal; signalName: "oneClickedExitGroupFinished" }
    SignalSpy { id: openedChats; target: hGlobal; signalName: "openChat" }
    SignalSpy { id: addMembersRequests; target: hGlobal; signalName: "addMembersForSingleChat" }
    SignalSpy { id: clearHistoryRequests; target: hGlobal; signalName: "requestClearHistory" }
    SignalSpy { id: delFriendRequests; target: hGlobal; signalName: "requestDelFriend" }
    SignalSpy { id: developingAlerts; target: hGlobal; signalName: "functionIsDeveloping" }

    TestCase {
        id: testCase
        name: "Contacts"
        when: windowShown

        property var host: null
        property var drawer: null

        function initTestCase() {
            classManager.createPostClass()
            drawer = drawerComponent.createObject(drawerHost)
        }

        function init() {
            imLoginManager.isRelogin = false
            var fakes = [contactsManager, groupManager, contactsManagerproxy, groupManagerproxy,
                         groupManagerproxyForContactsListPage, sessionListManager, sessionManager]
            for (var i = 0; i < fakes.length; ++i)
                fakes[i].clearCalls()
            contactsManager.setRows([])
            groupManagerproxyForContactsListPage.setRows([])
            contactsManagerproxy.setRows([])
            groupManagerproxy.setRows([])
            contactsManager.setResult("isSyncAccounts", [])
            groupManager.setResult("isSyncAccounts", [])
            contactsManager.setResult("inBlackList", {})
            contactsManager.setResult("cacheAcceptFriendAccount", "")
            contactsManager.cacheRequestAccountsClear()
            var spies = [networkWarnings, limitAlerts, blacklistRequests, commonGroupRequests, exitRequests,
                         exitProgress, exitFinished, openedChats, addMembersRequests, clearHistoryRequests,
                         delFriendRequests, developingAlerts]
            for (var j = 0; j < spies.length; ++j)
                spies[j].clear()
        }

        function cleanup() {
            if (host) {
                host.destroy()
                host = null
            }
            if (drawer.isShowing)
                drawer.closeImmediate()
            tryCompare(drawer, "isShowing", false)
        }

        // The page shown as the contacts tab.
        function showPage() {
            host = createTemporaryObject(pageComponent, root)
            var page = host.contactsListPage
            verify(page !== null)
            page.curPageIndex = HPageIndex.ContactPage
            tryVerify(function() { return part(page, "contactsLeftColumn").width === 248 })
            waitForRendering(page)
            return page
        }

        function part(item, name) {
            var found = findChild(item, name)
            verify(found !== null, name)
            return found
        }

        function contactRow(name, account) {
            return { name: name, account: account, logo: "", champflag: 0, crownType: 0, authType: 0, isSync: false }
        }

        // ---- friends list and its index ----

        // The "+" keeps its own size beside the search bar: stretched, its
        // bar reads as a struck-through cross.
        function test_the_add_button_keeps_its_size() {
            var page = showPage()
            var button = part(page, "contactsAddButton")
            compare(button.width, 27)
            compare(button.height, 22)
            verify(button.x > part(page, "contactsSearchBar").x)
        }

        // The line between the columns moves the left column's edge within
        // its bounds; a press in the list beside it stays the list's.
        function test_the_split_line_resizes_the_left_column_data() {
            return [
                { tag: "dragged right", from: 0, by: 60, width: 308 },
                { tag: "past the widest", from: 0, by: 300, width: 350 },
                { tag: "past the narrowest", from: 0, by: -100, width: 248 },
                { tag: "from the list beside it", from: -4, by: 60, width: 248 },
            ]
        }

        function test_the_split_line_resizes_the_left_column(data) {
            var page = showPage()
            var left = part(page, "contactsLeftColumn")
            compare(left.width, 248)
            var handle = part(page, "splitViewHandle")
            var split = handle.parent
            var at = handle.mapToItem(split, Math.floor(handle.width / 2) + data.from, 300)
            mousePress(split, at.x, at.y)
            for (var step = 1; step <= 10; ++step)
                mouseMove(split, at.x + data.by * step / 10, at.y)
            mouseRelease(split, at.x + data.by, at.y)
            compare(left.width, data.width)
        }

        function test_friends_are_filed_by_pinyin_letter_with_others_last() {
            contactsManager.setRows([contactRow("张伟", "1"), contactRow("王芳", "2"), contactRow("#7 Club", "3"),
                                     contactRow("bob", "4"), contactRow("李娜", "5"), contactRow("老张", "6"),
                                     contactRow("Ann", "7"), contactRow("123", "8")])
            var page = showPage()
            var list = part(page, "friendsList")
            tryCompare(list, "count", 8)
            compare(part(page, "contactsTitle").text, HTr.vordaChatContacts + "(8)")
            var index = list.model
            compare(index.letters, ["A", "B", "L", "W", "Z", "#"])
            var shown = []
            for (var i = 0; i < list.count; ++i)
                shown.push(index.data(index.index(i, 0), 258))
            compare(shown, ["A", "B", "L", "L", "W", "Z", "#", "#"])
            compare(index.firstRowOf("Z"), 5)
            compare(index.firstRowOf("Q"), -1)
        }

        function test_a_letter_of_the_index_bar_shows_its_first_friend() {
            var rows = []
            var names = ["Ann", "Bob", "Carl", "Dora", "Eve", "Finn", "Gus", "Hal", "Ivy", "Jon"]
            for (var i = 0; i < names.length; ++i) {
                for (var j = 0; j < 5; ++j)
                    rows.push(contactRow(names[i] + " " + j, names[i] + j))
            }
            rows.push(contactRow("周杰", "zhou"))
            contactsManager.setRows(rows)
            var page = showPage()
            var list = part(page, "friendsList")
            tryCompare(list, "count", 51)
            var letter = part(page, "indexLetter_Z")
            mouseClick(letter)
            // The last friend, filed under Z, is on screen at the end of the list.
            tryVerify(function() {
                var item = list.itemAtIndex(50)
                return item !== null && item.y >= list.contentY && item.y + item.height / 2 < list.contentY + list.height
            })
            mouseClick(part(page, "indexLetter_C"))
            tryVerify(function() { return list.indexAt(10, list.contentY + 40) === 10 })
            mouseClick(part(page, "indexLetter_A"))
            tryVerify(function() { return list.indexAt(10, list.contentY + 40) === 0 })
        }

        function test_names_are_shown_as_their_characters() {
            contactsManager.setRows([contactRow("<b>Ann</b> <img src=\"http://127.0.0.1:9/a.png\">", "1")])
            var page = showPage()
            var list = listWithFirstRow(page, "friendsList")
            var name = part(list, "contactName")
            compare(name.textFormat, Text.PlainText)
            compare(name.text, "<b>Ann</b> <img src=\"http://127.0.0.1:9/a.png\">")
        }

        // Resting on a row opens its contact card, a window of its own; a
        // closed card goes with its window, opened and closed twice.
        function test_a_closed_contact_card_leaves_no_window() {
            contactsManager.setRows([contactRow("张伟", "20101@vorda.test")])
            var page = showPage()
            var row = listWithFirstRow(page, "friendsList").itemAtIndex(0)
            var before = testSupport.windowCount()
            for (var round = 0; round < 2; ++round) {
                mouseMove(row, 30, 30)
                tryVerify(function() { return page.popup !== null && page.popup.visible }, 3000, "the card opens")
                verify(testSupport.windowCount() > before)
                page.popup.close()
                tryVerify(function() { return testSupport.windowCount() === before }, 3000,
                          "the closed card's window is gone")
                mouseMove(page, 1, 1)
            }
        }

        // ---- friend requests ----

        function requestPage(startindex, accounts) {
            var array = []
            for (var i = 0; i < accounts.length; ++i) {
                array.push({ account: accounts[i], authtype: 2, champflag: "4", crowntype: 1,
                             invitemsg: "<a href=\"http://127.0.0.1:9/\">hi</a> from " + accounts[i],
                             invitestate: "0", invitetime: "2026-12-13 10:00:00", legalizetag: "tag",
                             logo: "", name: "Name " + accounts[i], userid: "77" })
            }
            return JSON.stringify({ code: 1, result: { count: accounts.length, startindex: startindex, array: array } })
        }

        // The list once its first row is made.
        function listWithFirstRow(page, name) {
            var list = part(page, name)
            tryVerify(function() { return list.itemAtIndex(0) !== null })
            return list
        }

        function showRequests() {
            var page = showPage()
            mouseClick(part(page, "newFriendEntry"))
            compare(contactsManager.calls.slice(-1), ["getFriendNotifyList(20,-1)"])
            return page
        }

        function test_request_pages_append_new_rows_and_never_page_backwards() {
            var page = showRequests()
            contactsManager.getFriendNotifyListResult(requestPage(2, ["a@x", "b@x"]))
            compare(page.newFriendListModel.count, 2)
            compare(page.getFriendNotifyListStartIndex, 2)
            var row = page.newFriendListModel.get(0)
            compare([row.infoAuthtype, row.infoChampflag, row.infoCrowntype, row.invitestate], [2, 4, 1, 0])
            // A page of rows listed already, with an older start index.
            contactsManager.getFriendNotifyListResult(requestPage(1, ["b@x", "a@x"]))
            compare(page.newFriendListModel.count, 2)
            compare(page.getFriendNotifyListStartIndex, 2)
            contactsManager.getFriendNotifyListResult(requestPage(4, ["b@x", "c@x"]))
            compare(page.newFriendListModel.count, 3)
            compare(page.getFriendNotifyListStartIndex, 4)
            // Leaving the view drops the rows, the cache and the start index.
            mouseClick(part(page, "myFriendEntry"))
            compare(page.newFriendListModel.count, 0)
            compare(page.getFriendNotifyListStartIndex, -1)
            verify(!contactsManager.cacheRequestAccountsContains("a@x"))
        }

        function test_request_messages_are_plain_text() {
            var page = showRequests()
            contactsManager.getFriendNotifyListResult(requestPage(1, ["a@x"]))
            var list = listWithFirstRow(page, "requestsList")
            var message = part(list, "requestMessage")
            compare(message.textFormat, Text.PlainText)
            compare(message.text, "<a href=\"http://127.0.0.1:9/\">hi</a> from a@x")
            compare(part(list, "requestLegalize").text, HTr.legalize + " tag")
            // The message lies inside the row's card.
            var card = part(list, "requestCard")
            verify(message.mapToItem(card, 0, message.height).y <= card.height,
                   message.mapToItem(card, 0, message.height).y + " > " + card.height)
        }

        function test_a_refused_accept_keeps_its_button_and_shows_the_servers_text() {
            var page = showRequests()
            contactsManager.getFriendNotifyListResult(requestPage(1, ["a@x"]))
            var list = listWithFirstRow(page, "requestsList")
            var accept = part(list, "acceptButton")
            compare(accept.text, " Accept ")
            accept.clicked()
            compare(contactsManager.calls.slice(-1), ["acceptFriend(a@x)"])
            contactsManager.acceptFriendResult(JSON.stringify({ code: -3, msg: "Friend list is full" }))
            compare(part(page, "contactsWarningTip").text, "Friend list is full")
            verify(accept.visible)
            verify(!part(list, "addedLabel").visible)
            contactsManager.setResult("cacheAcceptFriendAccount", "a@x")
            contactsManager.acceptFriendResult(JSON.stringify({ code: 1 }))
            verify(!accept.visible)
            verify(part(list, "addedLabel").visible)
        }

        function test_accept_is_disabled_during_a_relogin() {
            var page = showRequests()
            contactsManager.getFriendNotifyListResult(requestPage(1, ["a@x"]))
            var list = listWithFirstRow(page, "requestsList")
            imLoginManager.isRelogin = true
            var accept = part(list, "acceptButton")
            verify(!accept.enabled)
            accept.clicked()
            compare(contactsManager.calls.indexOf("acceptFriend(a@x)"), -1)
        }

        // ---- request form ----

        function test_a_blacklisted_stranger_is_first_offered_removal_data() {
            return [
                { tag: "agreed", agree: true },
                { tag: "canceled", agree: false }
            ]
        }

        function test_a_blacklisted_stranger_is_first_offered_removal(data) {
            contactsManager.setResult("inBlackList", { "b@x": true })
            var form = createTemporaryObject(requestFormComponent, root)
            form.showByParams("b@x", "", "Blocked", "9", "", 0, -1, -1)
            compare(form.visible, false)
            compare(blacklistRequests.count, 1)
            compare(blacklistRequests.signalArguments[0][0], "b@x")
            compare(blacklistRequests.signalArguments[0][1], "")
            hGlobal.acceptRemoveBlacklistBeforeAddFriend("someone else")
            compare(form.visible, false)
            if (data.agree)
                hGlobal.acceptRemoveBlacklistBeforeAddFriend("b@x")
            else
                hGlobal.canceledRemoveBlacklistBeforeAddFriend("b@x")
            tryCompare(form, "visible", data.agree)
            form.close()
        }

        function test_the_request_form_sends_the_note() {
            var form = createTemporaryObject(requestFormComponent, root)
            form.showByParams("s@x", "", "Stranger", "9", "", 0, -1, -1)
            tryCompare(form, "visible", true)
            var area = part(form.contentItem, "requestMessageArea")
            compare(area.text, HTr.addFriendSayHello(hConfig.currentUserName).substring(0, 50))
            area.text = "Hello from the test"
            part(form.contentItem, "requestSendButton").clicked()
            compare(contactsManager.calls.slice(-1), ["addFriend(s@x,Hello from the test)"])
            tryCompare(form, "visible", false)
        }

        function test_the_request_note_is_cut_at_50_characters() {
            var form = createTemporaryObject(requestFormComponent, root)
            form.showByParams("s@x", "", "Stranger", "9", "", 0, -1, -1)
            tryCompare(form, "visible", true)
            var area = part(form.contentItem, "requestMessageArea")
            area.text = new Array(61).join("x")
            compare(area.length, 50)
            compare(part(form.contentItem, "requestMessageCounter").color, "#eb5f48")
            compare(part(form.contentItem, "requestWarningTip").text, HTr.enteredTooLong)
            form.close()
        }

        // ---- sync picker ----

        function syncRows(count, prefix, marked) {
            var rows = []
            for (var i = 0; i < count; ++i)
                rows.push({ account: prefix + i, name: prefix + i, logo: "", isSync: i < marked,
                            groupid: prefix + i, groupname: prefix + i, grouplogo: "" })
            return rows
        }

        function test_a_51st_sync_target_is_refused_and_unmarking_is_allowed() {
            var marked = []
            for (var i = 0; i < 30; ++i)
                marked.push("c" + i)
            contactsManager.setResult("isSyncAccounts", marked)
            groupManager.setResult("isSyncAccounts", ["g0", "g1", "g2", "g3", "g4", "g5", "g6", "g7", "g8", "g9",
                                                      "g10", "g11", "g12", "g13", "g14", "g15", "g16", "g17",
                                                      "g18", "g19"])
            contactsManagerproxy.setRows(syncRows(40, "c", 30))
            var picker = createTemporaryObject(syncComponent, root)
            picker.show()
            tryCompare(picker, "visible", true)
            compare(picker.selectLivingMembersCount, 50)
            compare(picker.windowTitle, HTr.syncToTitle + "(50/50)")
            var list = findChild(part(picker.contentItem, "syncContactsPage"), "syncList")
            tryCompare(list, "count", 40)
            var toggleAt = function(index) {
                list.positionViewAtIndex(index, ListView.Center)
                tryVerify(function() { return list.itemAtIndex(index) !== null })
                list.itemAtIndex(index).toggled()
            }
            var newRow = contactsManagerproxy.row(35)
            toggleAt(35)
            compare(limitAlerts.count, 1)
            compare(limitAlerts.signalArguments[0][0], 50)
            compare(newRow.isSync, false)
            toggleAt(0)
            compare(contactsManagerproxy.row(0).isSync, false)
            compare(picker.selectLivingMembersCount, 49)
            toggleAt(35)
            compare(newRow.isSync, true)
            compare(limitAlerts.count, 1)
            picker.close()
        }

        function test_sync_searches_show_every_match() {
            var picker = createTemporaryObject(syncComponent, root)
            picker.show()
            tryCompare(picker, "visible", true)
            compare(contactsManagerproxy.calls, ["startFilterAll()"])
            compare(groupManagerproxy.calls, ["startFilterAll()"])
            findChild(part(picker.contentItem, "syncContactsPage"), "syncSearchBar").text = "zh"
            findChild(part(picker.contentItem, "syncGroupsPage"), "syncSearchBar").text = "team"
            compare(contactsManagerproxy.calls.slice(-1), ["startFilterAll(zh)"])
            compare(groupManagerproxy.calls.slice(-1), ["startFilterAll(team)"])
            picker.close()
            tryCompare(picker, "visible", false)
            compare(contactsManagerproxy.calls.slice(-1), ["startFilter()"])
            compare(groupManagerproxy.calls.slice(-1), ["startFilter()"])
        }

        // ---- search bars ----

        // Each search bar of these views is usable: a click gives its input
        // the focus and raises no "function is developing" alert.
        function test_a_click_on_a_search_bar_focuses_its_input_data() {
            return [
                { tag: "contacts page", bar: function() {
                    var page = showPage()
                    return part(page, "contactsSearchBar") } },
                { tag: "add friend", bar: function() {
                    var window = createTemporaryObject(addFriendComponent, root)
                    window.show()
                    tryCompare(window, "settled", true)
                    return part(window.contentItem, "addFriendSearchBar") } },
                { tag: "sync picker", bar: function() {
                    var picker = createTemporaryObject(syncComponent, root)
                    picker.show()
                    tryCompare(picker, "visible", true)
                    tryCompare(picker, "opacity", 1)
                    waitForRendering(picker.contentItem)
                    return findChild(part(picker.contentItem, "syncContactsPage"), "syncSearchBar") } }
            ]
        }

        function test_a_click_on_a_search_bar_focuses_its_input(data) {
            var bar = data.bar()
            mouseClick(bar)
            compare(developingAlerts.count, 0)
            verify(part(bar, "searchInput").focus)
        }

        // Return in the add-friend bar searches at once; the focus leaving
        // afterwards asks nothing again, a changed number does.
        function test_return_in_the_add_friend_bar_searches_once() {
            var window = createTemporaryObject(addFriendComponent, root)
            window.show()
            tryCompare(window, "settled", true)
            var bar = part(window.contentItem, "addFriendSearchBar")
            var before = contactsManager.calls.length
            bar.text = "13800138003"
            bar.returnPressed()
            compare(contactsManager.calls.slice(before), ["searchAccount(13800138003)", "getDetail(13800138003)"])
            part(bar, "searchInput").editingFinished()
            compare(contactsManager.calls.length, before + 2)
            bar.text = "13800138004"
            part(bar, "searchInput").editingFinished()
            compare(contactsManager.calls.slice(before + 2), ["searchAccount(13800138004)", "getDetail(13800138004)"])
        }

        // ---- single-chat drawer ----

        function openDrawer() {
            drawer.open()
            tryCompare(drawer, "isShowing", true)
            verify(contactsManager.calls.indexOf("getCommonGroups(20101@vorda.test)") >= 0)
        }

        function test_groups_in_common_are_grey_and_inert_when_there_are_none_data() {
            return [
                { tag: "none", count: 0, color: "#8e8e93", arrow: false, opened: 0 },
                { tag: "three", count: 3, color: "#333333", arrow: true, opened: 1 }
            ]
        }

        function test_groups_in_common_are_grey_and_inert_when_there_are_none(data) {
            openDrawer()
            contactsManager.getCommonGroupsResult(data.count)
            var row = part(drawer, "groupsInCommonRow")
            compare(part(row, "rowValue").text, String(data.count))
            compare(part(row, "rowValue").color, data.color)
            compare(part(row, "rowArrow").visible, data.arrow)
            mouseClick(part(row, "rowArea"))
            compare(commonGroupRequests.count, data.opened)
        }

        function test_every_drawer_action_only_warns_during_a_relogin_data() {
            return [
                { tag: "groups in common", row: "groupsInCommonRow" },
                { tag: "add members", row: "addMembersRow" },
                { tag: "clear history", row: "clearHistoryRow" },
                { tag: "report", row: "reportRow" },
                { tag: "delete friend", row: "delFriendRow" },
                { tag: "pin", switchRow: "topSwitch" },
                { tag: "block", switchRow: "blockSwitch" },
                { tag: "mute", switchRow: "muteSwitch" },
                { tag: "remark", remark: true }
            ]
        }

        function test_every_drawer_action_only_warns_during_a_relogin(data) {
            openDrawer()
            contactsManager.getCommonGroupsResult(2)
            contactsManager.clearCalls()
            sessionListManager.clearCalls()
            imLoginManager.isRelogin = true
            if (data.row) {
                mouseClick(part(part(drawer, data.row), "rowArea"))
            } else if (data.switchRow) {
                part(part(drawer, data.switchRow), "delaySwitch").delayTriggered()
            } else {
                drawer.startRemarkEditing()
                verify(!part(drawer, "remarkInput").visible)
            }
            compare(networkWarnings.count, 1)
            compare(contactsManager.calls, [])
            compare(sessionListManager.calls, [])
            compare(imLoginManager.calls.indexOf("getTicket()"), -1)
            var spies = [commonGroupRequests, addMembersRequests, clearHistoryRequests, delFriendRequests]
            for (var j = 0; j < spies.length; ++j)
                compare(spies[j].count, 0, spies[j].signalName)
            compare(willToClearHistoryAccount, "")
        }

        // At the limit of pinned chats a pinned chat still unpins; a pin the
        // list refuses flips the switch back.
        function test_the_pin_switch_at_the_limit_data() {
            return [
                { tag: "unpin", pinned: true, call: "cancelTop(20101@vorda.test)" },
                { tag: "refused pin", pinned: false, call: "setTop(20101@vorda.test)" }
            ]
        }

        function test_the_pin_switch_at_the_limit(data) {
            sessionListManager.toppedSessionCount = hConfig.maxTopSessionSize
            sessionListManager.setResult("checkTop", data.pinned)
            try {
                openDrawer()
                var pin = part(drawer, "topSwitch")
                compare(pin.checked, data.pinned)
                sessionListManager.clearCalls()
                mouseClick(part(pin, "delaySwitch"))
                tryVerify(function() { return sessionListManager.calls.indexOf(data.call) !== -1 }, 3000)
                compare(pin.checked, false)
            } finally {
                sessionListManager.toppedSessionCount = 0
                sessionListManager.clearResults()
            }
        }

        function test_the_remark_is_sent_trimmed_and_shown() {
            contactsManager.setResult("getRemark", "Old")
            openDrawer()
            compare(part(drawer, "remarkLabel").text, HTr.remark + ": Old")
            verify(!part(drawer, "remarkLabel").truncated)
            drawer.startRemarkEditing()
            var input = part(drawer, "remarkInput")
            verify(input.visible)
            compare(input.selectedText, "Old")
            input.text = "  Boss  "
            drawer.finishRemarkEditing()
            compare(contactsManager.calls.slice(-1), ["setRemark(20101@vorda.test,Boss)"])
            compare(part(drawer, "remarkLabel").text, HTr.remark + ": Boss")
            tryVerify(function() { return !part(drawer, "remarkLabel").truncated })
        }

        // ---- one-click exit from groups ----

        function showGroupsEditing(count) {
            groupManager.setResult("hasRole", { "1": true, "2": false, "3": true })
            var rows = []
            for (var i = 0; i < count; ++i)
                rows.push({ groupid: "g" + i, groupname: "Group " + i, grouplogo: "", title: 0, usercount: 5,
                            selected: false, isSync: false })
            groupManagerproxyForContactsListPage.setRows(rows)
            var page = showPage()
            mouseClick(part(page, "groupsTypeEntry"))
            compare(groupManager.calls.slice(0, 2), ["wipeData()", "initData()"])
            compare(groupManagerproxyForContactsListPage.calls.slice(-1), ["sortByRole(1)"])
            compare(page.groupsSubRole, HRole.Owner)
            verify(part(page, "groupRoleEntry3").visible)
            verify(!part(page, "groupRoleEntry2").visible)
            page.groupEditing = true
            var list = part(page, "groupsList")
            tryCompare(list, "count", count)
            for (var j = 0; j < count; ++j) {
                tryVerify(function() { return list.itemAtIndex(j) !== null })
                mouseClick(list.itemAtIndex(j))
            }
            compare(page.groupsSelectedCount, count)
            compare(part(page, "selectedCountText").text, HTr.selected + "(" + count + "/" + count + ")")
            part(page, "oneClickExitButton").clicked()
            compare(exitRequests.count, 1)
            hGlobal.agreedToOneClickedExitGroup()
            var alert = part(page, "exitGroupsAlert")
            compare(alert.totalCount, count)
            return page
        }

        function test_a_mixed_exit_ends_with_both_counts_and_reloads_the_groups() {
            var page = showGroupsEditing(3)
            var alert = part(page, "exitGroupsAlert")
            var steps = [{ result: 0, left: 2 }, { result: -12, left: 1 }, { result: 0, left: 0 }]
            for (var i = 0; i < steps.length; ++i) {
                groupManager.setResult("leaveSelectedGroupsSize", steps[i].left)
                groupManager.leaveGroupResult(steps[i].result)
            }
            compare(exitProgress.count, 2)
            compare(exitProgress.signalArguments[1][0], 2)
            compare(exitFinished.count, 1)
            compare([exitFinished.signalArguments[0][0], exitFinished.signalArguments[0][1]], [2, 1])
            compare(findChild(alert, "exitGroupsText").text, HTr.leaveGroupsFaild(2, 1))
            verify(!findChild(alert, "exitGroupsCancel").visible)
            var after = groupManager.calls.slice(groupManager.calls.lastIndexOf("leaveSelectedGroupsSize()") + 1)
            compare(after.slice(0, 2), ["wipeData()", "initData()"])
            compare(after.slice(-1), ["saveIsSyncAccounts()"])
            compare(page.groupEditing, false)
            tryCompare(findChild(alert, "exitGroupsPopup"), "opened", false)
        }

        function test_cancel_stops_the_exit_with_the_counts_so_far() {
            var page = showGroupsEditing(3)
            var alert = part(page, "exitGroupsAlert")
            groupManager.setResult("leaveSelectedGroupsSize", 2)
            groupManager.leaveGroupResult(0)
            compare(findChild(alert, "exitGroupsText").text, HTr.leaveGroupsProgress(1, 3))
            mouseClick(findChild(alert, "exitGroupsCancel"))
            verify(groupManager.calls.indexOf("cancelLeaveSelectedGroups()") >= 0)
            compare(exitFinished.count, 1)
            compare([exitFinished.signalArguments[0][0], exitFinished.signalArguments[0][1]], [1, 0])
            compare(findChild(alert, "exitGroupsText").text, HTr.leaveGroupsOk(1))
            compare(page.groupEditing, false)
            compare(page.groupsSelectedCount, 0)
        }

        // ---- invitation view ----

        function test_the_invite_view_is_reached_from_the_foot_of_the_column() {
            var page = showPage()
            mouseClick(part(page, "inviteEntry"))
            compare(part(page, "contactsTitle").text, HTr.quickInvite)
            var view = part(page, "inviteView")
            verify(!part(view, "inviteStartButton").enabled)
            view.selectedUrl = "file:///tmp/contacts.vcf"
            part(view, "inviteStartButton").clicked()
            compare(contactsManager.calls.slice(-1), ["batchInvite(file:///tmp/contacts.vcf)"])
            verify(part(view, "inviteOverlay").visible)
            compare(part(view, "inviteOverlayText").text, HTr.invitating)
            contactsManager.batchInviteComplete(9999)
            compare(part(view, "inviteOverlayText").text, HTr.contactsFileUnreadable)
            tryCompare(part(view, "inviteOverlay"), "visible", false, 3000)
            compare(view.selectedUrl, "")
        }
    }
}
