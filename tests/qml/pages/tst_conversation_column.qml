import QtQuick 2.9
import QtTest 1.2
import HGlobal 1.0
import "qrc:/qml/commons"
import "qrc:/qml/component" as Column
import "qrc:/qml/settings"
import "qrc:/qml/translator"

// The conversation column of the chat page: what each row shows for every
// kind of conversation, its time texts against the one clock, the row menu,
// opening and removing conversations. This item stands for the chat page
// and the main window: the column reads their properties and functions.
Item {
    id: root
    width: 800
    height: 600

    property string currentAccount: ""
    property string needRemoveAccount: ""
    property int currentTotype: HToType.SingleChat
    property string currentName: " "
    property string currentIcon: " "
    property string willToClearHistoryAccount: ""
    property HMap draftsMap: HMap {
        signal draftsChanged()
    }
    property int beginCalls: 0
    property Item leftContainer: null
    property Item searchResultView: null

    function setSessionViewToBegin() {
        ++beginCalls
    }
    function closeDrawers() {}
    function getIsNotifyAccount(account) {
        return account === hGlobal.accountGroupNotify || account === hGlobal.accountOfficialNotify
                || account === hGlobal.accountSubscriptionNotify || account === hGlobal.accountVordapayNotify
    }
    function groupNotifyJsonParse(content) {
        return "notice: " + content
    }

    TextInput {
        id: textArea
        width: 10
        height: 10
    }
    Item {
        id: groupSettingsDrawer
        property int toggles: 0
        function get() { return groupSettingsDrawer }
        function trigered() { ++toggles }
    }
    Item {
        id: singleSettingsDrawer
        property int toggles: 0
        function get() { return singleSettingsDrawer }
        function trigered() { ++toggles }
    }

    Component {
        id: columnComponent
        Column.HSessionListPageLeftContainer {
            height: 600
        }
    }
    Component {
        id: searchComponent
        HSearchResultView {}
    }

    SignalSpy {
        id: nameSpy
        signalName: "setCurrentAccountName"
    }
    SignalSpy {
        id: clearHistorySpy
        target: hGlobal
        signalName: "requestClearHistory"
    }

    TestCase {
        id: testCase
        name: "ConversationColumn"
        when: windowShown

        function initTestCase() {
            classManager.createPostClass()
            root.searchResultView = searchComponent.createObject(root)
            root.leftContainer = columnComponent.createObject(root)
            nameSpy.target = root.leftContainer
        }

        function init() {
            sessionListManager.setRows([])
            sessionListManager.clearCalls()
            sessionListManager.toppedSessionCount = 0
            sessionManager.clearCalls()
            contactsManager.clearCalls()
            groupManager.clearCalls()
            root.currentAccount = ""
            root.needRemoveAccount = ""
            root.draftsMap.clear()
            root.draftsMap.draftsChanged()
            hGlobal.hasNewGroupNotify = false
            nameSpy.clear()
            clearHistorySpy.clear()
            testSupport.setNowMs(new Date(2026, 5, 1, 12, 0).getTime())
            HSettings.refreshNow()
        }

        function cleanup() {
            leftContainer.sessionListMenu.close()
        }

        // A conversation row: a one-to-one text message unless overridden.
        function conversation(fields) {
            var row = { account: "u1", name: "Ann", icon: "", totype: HToType.SingleChat, msgtype: HMessageType.Message,
                        content: "hello", remark: "", revokeflag: 0, fromName: "", atflag: 0, unReadMsgCount: 0,
                        isMute: false, topFlag: false, parentName: "", sendtime: "2026-06-01 09:30:00", title: 0,
                        authType: -1, crownType: -1, champflag: 0, groupstate: 0 }
            for (var key in fields)
                row[key] = fields[key]
            return row
        }

        function showRows(rows) {
            sessionListManager.setRows(rows)
            tryCompare(leftContainer.sessionList, "count", rows.length)
            wait(0)
        }

        function rowItem(index) {
            var list = leftContainer.sessionList
            list.forceLayout()
            return list.itemAtIndex(index)
        }

        function part(index, name) {
            return findChild(rowItem(index), name)
        }

        function test_row_shows_its_kind_data() {
            var group = HToType.GroupChat
            return [
                { tag: "text with an emoji code", row: { content: "  hi [q_001]  " },
                  preview: "hi [" + HTr.emoticon + "]", tagText: "" },
                { tag: "empty text", row: { content: "" }, preview: "", tagText: "" },
                { tag: "group text has the sender", row: { totype: group, fromName: "Bob: ", content: "yo" },
                  preview: "Bob: yo", tagText: "" },
                { tag: "picture", row: { totype: group, fromName: "Bob: ", msgtype: HMessageType.Picture },
                  preview: "Bob: [" + HTr.picture + "]" },
                { tag: "gif", row: { msgtype: HMessageType.Gif }, preview: "[" + HTr.picture + "]" },
                { tag: "file", row: { msgtype: HMessageType.File }, preview: "[" + HTr.file + "]" },
                { tag: "audio", row: { msgtype: HMessageType.Audio }, preview: "[" + HTr.audio + "]" },
                { tag: "video", row: { msgtype: HMessageType.Video }, preview: "[" + HTr.video + "]" },
                { tag: "red envelope", row: { msgtype: HMessageType.Red }, preview: "[" + HTr.redEnvelope + "]" },
                { tag: "quotes", row: { msgtype: HMessageType.KLine }, preview: "[" + HTr.quotes + "]" },
                { tag: "transfer", row: { msgtype: HMessageType.Transfer }, preview: "[" + HTr.transfer + "]" },
                { tag: "exchange", row: { msgtype: HMessageType.HExchange }, preview: "[" + HTr.flashExchange + "]" },
                { tag: "location", row: { msgtype: HMessageType.HLocation }, preview: "[" + HTr.location + "]" },
                { tag: "card share", row: { msgtype: HMessageType.Share, content: "{\"type\":1}" },
                  preview: "[" + HTr.vordaCard + "]" },
                { tag: "external share", row: { msgtype: HMessageType.Share, content: "{\"type\":255}" },
                  preview: "[" + HTr.externalShare + "]" },
                { tag: "share of another type", row: { msgtype: HMessageType.Share, content: "{\"type\":8}" },
                  preview: HTr.unknownTypeMessage },
                { tag: "share that is no JSON", row: { msgtype: HMessageType.Share, content: "{oops" },
                  preview: HTr.unknownTypeMessage },
                { tag: "unknown type", row: { totype: group, fromName: "Bob: ", msgtype: HMessageType.VDNotify },
                  preview: "Bob: " + HTr.unknownTypeMessage },
                { tag: "notice has no sender", row: { totype: group, fromName: "Bob: ", msgtype: HMessageType.Notify,
                                                      content: "Bob joined" }, preview: "Bob joined" },
                { tag: "group notice", row: { totype: group, msgtype: HMessageType.GroupNotify, content: "new rule" },
                  preview: "new rule" },
                { tag: "recall", row: { revokeflag: 1, remark: "Ann recalled a message", content: "secret" },
                  preview: "Ann recalled a message" },
                { tag: "markup stays text", row: { name: "<b>Eve</b>", content: "<img src=x>" },
                  preview: "<img src=x>", name: "<b>Eve</b>" },
                { tag: "draft", draft: "<p>half written</p>", preview: "half written",
                  tagText: HTr.draft },
                { tag: "someone at me wins over a draft", row: { atflag: 1 }, draft: "<p>half written</p>",
                  preview: "hello", tagText: HTr.someoneAtMe },
                { tag: "at all", row: { atflag: 2 }, preview: "hello", tagText: "[" + HTr.atAll + "]" },
                { tag: "draft of the open conversation is not shown", open: true, draft: "<p>half</p>",
                  preview: "hello", tagText: "" },
                { tag: "group notifications", row: { account: hGlobal.accountGroupNotify, content: "{}" },
                  preview: "notice: {}", name: HTr.groupNotification },
                { tag: "official notifications", row: { account: hGlobal.accountOfficialNotify, content: "maintenance" },
                  preview: "maintenance", name: HTr.officialNotification },
                { tag: "pay notifications", row: { account: hGlobal.accountVordapayNotify, content: "paid" },
                  preview: HTr.vordaPayNotification, name: HTr.vordaPayNotification },
                { tag: "subscription", row: { account: hGlobal.accountSubscriptionNotify, name: "Daily", content: "news" },
                  preview: "news", name: "Daily" }
            ]
        }

        function test_row_shows_its_kind(data) {
            var row = conversation(data.row || {})
            if (data.draft) {
                draftsMap.put(row.account, data.draft)
                draftsMap.draftsChanged()
            }
            if (data.open)
                root.currentAccount = row.account
            showRows([row])
            compare(part(0, "rowPreview").text, data.preview)
            compare(part(0, "rowTag").text, data.tagText === undefined ? "" : data.tagText)
            compare(part(0, "rowName").text, data.name === undefined ? row.name : data.name)
            compare(part(0, "rowPreview").textFormat, Text.PlainText)
            compare(part(0, "rowName").textFormat, Text.PlainText)
        }

        function test_draft_follows_the_drafts_map() {
            showRows([conversation({})])
            compare(part(0, "rowTag").text, "")
            draftsMap.put("u1", "<p>later</p>")
            draftsMap.draftsChanged()
            compare(part(0, "rowTag").text, HTr.draft)
            compare(part(0, "rowPreview").text, "later")
            draftsMap.remove("u1")
            draftsMap.draftsChanged()
            compare(part(0, "rowPreview").text, "hello")
        }

        function test_badge_data() {
            return [
                { tag: "none", count: 0, pill: false, plus: false, dot: false },
                { tag: "one", count: 1, pill: true, text: "1", colour: "#f7334b" },
                { tag: "ninety-nine", count: 99, pill: true, text: "99", colour: "#f7334b" },
                { tag: "muted ninety-nine is grey", count: 99, muted: true, pill: true, text: "99", colour: "#7d8398" },
                { tag: "a hundred", count: 100, plus: true, picture: "qrc:/images/session_page/99_plus_message.png" },
                { tag: "muted hundred", count: 100, muted: true, plus: true,
                  picture: "qrc:/images/session_page/99_plus_message_mute.png" },
                { tag: "official with unread has a dot", account: hGlobal.accountOfficialNotify, count: 3, dot: true },
                { tag: "official without unread", account: hGlobal.accountOfficialNotify, count: 0, dot: false },
                { tag: "group notifications with news", account: hGlobal.accountGroupNotify, count: 4,
                  newGroupNotify: true, dot: true },
                { tag: "group notifications without news", account: hGlobal.accountGroupNotify, count: 4, dot: false },
                { tag: "pay notifications never", account: hGlobal.accountVordapayNotify, count: 5, dot: false }
            ]
        }

        function test_badge(data) {
            hGlobal.hasNewGroupNotify = data.newGroupNotify === true
            showRows([conversation({ account: data.account || "u1", unReadMsgCount: data.count,
                                     isMute: data.muted === true })])
            var pill = part(0, "rowBadge")
            var plus = part(0, "rowBadgePlus")
            compare(pill.visible, data.pill === true)
            compare(plus.visible, data.plus === true)
            compare(part(0, "rowDot").visible, data.dot === true)
            if (data.pill) {
                compare(String(pill.color), data.colour)
                compare(pill.children[0].text, data.text)
            }
            if (data.plus)
                compare(plus.source, data.picture)
        }

        // A muted conversation shows its mark with or without unread
        // messages, left of the badge and clear of the preview.
        function test_the_mute_mark_data() {
            return [
                { tag: "muted group, nothing unread", totype: HToType.GroupChat, muted: true, count: 0 },
                { tag: "muted person with unread", totype: HToType.SingleChat, muted: true, count: 5 },
                { tag: "not muted", totype: HToType.GroupChat, muted: false, count: 0 },
                { tag: "notification account", account: hGlobal.accountOfficialNotify, muted: true, count: 0 }
            ]
        }

        function test_the_mute_mark(data) {
            showRows([conversation({ account: data.account || "g1", totype: data.totype || 0,
                                     isMute: data.muted, unReadMsgCount: data.count })])
            var mark = part(0, "rowMuteMark")
            var shown = data.muted && data.account === undefined
            compare(mark.visible, shown)
            if (!shown)
                return
            tryCompare(mark, "status", Image.Ready)
            var preview = part(0, "rowPreview")
            verify(preview.x + preview.width <= mark.x)
            if (data.count > 0)
                verify(mark.x + mark.width < part(0, "rowBadge").x)
        }

        function test_row_layout_marks() {
            showRows([conversation({ account: "g1", totype: HToType.GroupChat, parentName: "Main <team>",
                                     topFlag: true }),
                      conversation({ account: "u2" })])
            compare(rowItem(0).height, 80)
            compare(part(0, "rowSubGroup").text, HTr.mainGroup + ": Main <team>")
            verify(part(0, "rowTop").visible)
            verify(part(0, "rowGroupMarker").visible)
            compare(rowItem(1).height, 64)
            verify(!part(1, "rowTop").visible)
            verify(!part(1, "rowSubGroup").visible)
            verify(!part(1, "rowGroupMarker").visible)
        }

        function test_time_text_data() {
            return [
                { tag: "today", now: [2026, 11, 31, 23, 59], sent: "2026-12-31 23:58:10", text: "23:58" },
                { tag: "just after midnight", now: [2026, 5, 2, 0, 1], sent: "2026-06-01 23:59:00",
                  text: HTr.yesterday },
                { tag: "first minute of the day", now: [2026, 5, 1, 23, 59], sent: "2026-06-01 00:01:00",
                  text: "00:01" },
                { tag: "New Year reads the full date", now: [2027, 0, 1, 0, 1], sent: "2026-12-31 23:59:00",
                  text: "2026-12-31" },
                { tag: "another day of the year", now: [2026, 5, 3, 8, 0], sent: "2026-06-01 08:00:00",
                  text: "06-01" },
                { tag: "another year", now: [2026, 5, 3, 8, 0], sent: "2025-03-04 08:00:00", text: "2025-3-4" },
                { tag: "no time", now: [2026, 5, 3, 8, 0], sent: "", text: "" }
            ]
        }

        function test_time_text(data) {
            testSupport.setNowMs(new Date(data.now[0], data.now[1], data.now[2], data.now[3], data.now[4]).getTime())
            HSettings.refreshNow()
            showRows([conversation({ sendtime: data.sent })])
            compare(part(0, "rowTime").text, data.text)
        }

        function test_time_text_turns_over_at_midnight() {
            testSupport.setNowMs(new Date(2026, 5, 1, 23, 59, 30).getTime())
            HSettings.refreshNow()
            showRows([conversation({ sendtime: "2026-06-01 23:59:00" })])
            compare(part(0, "rowTime").text, "23:59")
            testSupport.setNowMs(new Date(2026, 5, 2, 0, 0, 30).getTime())
            HSettings.refreshNow()
            compare(part(0, "rowTime").text, HTr.yesterday)
        }

        function openMenu(index) {
            var row = rowItem(index)
            mouseClick(row, row.width / 2, row.height / 2, Qt.RightButton)
            var menu = leftContainer.sessionListMenu
            tryCompare(menu, "visible", true)
            return menu
        }

        function entry(menu, name) {
            return findChild(menu.contentItem, name) || findChild(menu, name)
        }

        function test_menu_entries_data() {
            return [
                { tag: "unread, unpinned, below the limit", row: { unReadMsgCount: 2 }, topped: 19,
                  markRead: true, top: true, topText: HTr.topSession, mute: HTr.donotDisturb, settings: HTr.userInfo },
                { tag: "read row has no mark-read", row: {}, topped: 0, markRead: false, top: true,
                  topText: HTr.topSession, mute: HTr.donotDisturb, settings: HTr.userInfo },
                { tag: "unpinned at the limit cannot pin", row: {}, topped: 20, markRead: false, top: false,
                  mute: HTr.donotDisturb, settings: HTr.userInfo },
                { tag: "pinned at the limit can unpin", row: { topFlag: true }, topped: 20, markRead: false, top: true,
                  topText: HTr.unpinSession, mute: HTr.donotDisturb, settings: HTr.userInfo },
                { tag: "muted group", row: { totype: HToType.GroupChat, isMute: true }, topped: 0, markRead: false,
                  top: true, topText: HTr.topSession, mute: HTr.allowMessageNotification, settings: HTr.groupSettings }
            ]
        }

        function test_menu_entries(data) {
            sessionListManager.toppedSessionCount = data.topped
            showRows([conversation(data.row)])
            var menu = openMenu(0)
            compare(menu.currentAccount, "u1")
            compare(entry(menu, "menuMarkedAsRead").visible, data.markRead)
            compare(entry(menu, "menuTop").visible, data.top)
            if (data.top)
                compare(entry(menu, "menuTop").text, data.topText)
            compare(entry(menu, "menuNotifications").text, data.mute)
            compare(entry(menu, "menuSettings").text, data.settings)
            compare(entry(menu, "menuDelete").text, HTr.delChat)
            compare(entry(menu, "menuClearHistory").text, HTr.clearHistory)
            menu.close()
            tryCompare(menu, "currentAccount", "")
            compare(menu.totype, -1)
        }

        function test_menu_actions_data() {
            var group = { account: "g1", totype: HToType.GroupChat, unReadMsgCount: 3 }
            return [
                { tag: "mark read", row: group, entry: "menuMarkedAsRead", list: ["resetUnReadMsgCount(g1)"] },
                { tag: "pin", row: group, entry: "menuTop", list: ["setTop(g1)"] },
                { tag: "unpin", row: { account: "u1", topFlag: true }, entry: "menuTop", list: ["cancelTop(u1)"] },
                { tag: "mute a group", row: group, entry: "menuNotifications", groups: ["muteNotifications(g1,true)"] },
                { tag: "unmute a person", row: { isMute: true }, entry: "menuNotifications",
                  contacts: ["muteNotifications(u1,false)"] }
            ]
        }

        function test_menu_actions(data) {
            showRows([conversation(data.row), conversation({ account: "u9" })])
            var menu = openMenu(0)
            sessionListManager.clearCalls()
            entry(menu, data.entry).triggered()
            compare(sessionListManager.calls, data.list || [])
            compare(groupManager.calls, data.groups || [])
            compare(contactsManager.calls, data.contacts || [])
        }

        function test_menu_settings_opens_then_toggles_the_drawer() {
            showRows([conversation({ account: "u9" }), conversation({ account: "g1", totype: HToType.GroupChat })])
            var before = groupSettingsDrawer.toggles
            var menu = openMenu(1)
            entry(menu, "menuSettings").triggered()
            compare(root.currentAccount, "g1")
            compare(sessionManager.calls, ["entrySession(g1,1,false,,)"])
            compare(groupSettingsDrawer.toggles, before)
            tryCompare(groupSettingsDrawer, "toggles", before + 1, 1000)
        }

        function test_menu_delete_and_clear_history() {
            showRows([conversation({ account: "u1" }), conversation({ account: "u2" })])
            root.currentAccount = "u1"
            var menu = openMenu(1)
            entry(menu, "menuClearHistory").triggered()
            compare(root.willToClearHistoryAccount, "u2")
            compare(clearHistorySpy.count, 1)
            menu = openMenu(1)
            entry(menu, "menuDelete").triggered()
            compare(root.needRemoveAccount, "u2")
            compare(root.currentAccount, "u1")
        }

        // Removal: the rows, the open one, the one removed, and then what is
        // open, which entry opened it and whether the list was wiped.
        function test_remove_data() {
            return [
                { tag: "the only, open one", rows: ["a"], open: "a", remove: "a", opened: "", entered: [],
                  wiped: true, pending: "a" },
                { tag: "the first of several", rows: ["a", "b", "c"], open: "a", remove: "a", opened: "b",
                  entered: ["entrySession(b,0,false,,)"], wiped: false, pending: "a" },
                { tag: "the last row", rows: ["a", "b"], open: "b", remove: "b", opened: "a",
                  entered: ["entrySession(a,0,false,,)"], wiped: false, pending: "b" },
                { tag: "a row that is not open", rows: ["a", "b", "c"], open: "c", remove: "a", opened: "b",
                  entered: ["entrySession(b,0,false,,)"], wiped: false, pending: "a" },
                { tag: "a middle row", rows: ["a", "b", "c"], open: "b", remove: "b", opened: "c",
                  entered: ["entrySession(c,0,false,,)"], wiped: false, pending: "b" },
                { tag: "unlisted beside one row", rows: ["a"], open: "a", remove: "gone", opened: "a", entered: [],
                  wiped: false, pending: "" },
                { tag: "unlisted beside several rows", rows: ["a", "b", "c"], open: "c", remove: "gone", opened: "c",
                  entered: [], wiped: false, pending: "" }
            ]
        }

        function test_remove(data) {
            var rows = []
            for (var i = 0; i < data.rows.length; ++i)
                rows.push(conversation({ account: data.rows[i] }))
            showRows(rows)
            root.currentAccount = data.open
            leftContainer.doRemoveSession(data.remove)
            compare(root.currentAccount, data.opened)
            compare(sessionManager.calls, data.entered)
            compare(sessionListManager.calls.indexOf("wipeData()") !== -1, data.wiped)
            compare(root.needRemoveAccount, data.pending)
        }

        function test_remove_cross_of_hovered_row() {
            showRows([conversation({ account: "a" }), conversation({ account: "b" })])
            root.currentAccount = "a"
            var row = rowItem(1)
            mouseMove(row, row.width / 2 - 1, row.height / 2)
            mouseMove(row, row.width / 2, row.height / 2)
            var cross = part(1, "rowRemove")
            tryCompare(cross, "visible", true)
            mouseClick(cross, cross.width / 2, cross.height / 2)
            compare(root.needRemoveAccount, "b")
            compare(root.currentAccount, "a")
        }

        // The row's one mouse area takes the clicks of the remove cross and
        // of the badge by place.
        function test_click_by_place_data() {
            return [
                { tag: "badge of the open row scrolls", open: "b", place: "badge", begin: 1, opened: "b", pending: "" },
                { tag: "badge of another row opens it", open: "a", place: "badge", begin: 0, opened: "b", pending: "" },
                { tag: "cross removes", open: "a", place: "cross", begin: 0, opened: "a", pending: "b" },
                { tag: "beside the cross opens", open: "a", place: "name", begin: 0, opened: "b", pending: "" }
            ]
        }

        function test_click_by_place(data) {
            showRows([conversation({ account: "a" }), conversation({ account: "b", unReadMsgCount: 3 })])
            root.currentAccount = data.open
            var row = rowItem(1)
            mouseMove(row, row.width / 2 - 1, row.height / 2)
            mouseMove(row, row.width / 2, row.height / 2)
            tryCompare(part(1, "rowRemove"), "visible", true)
            var target = part(1, data.place === "badge" ? "rowBadge" : data.place === "cross" ? "rowRemove" : "rowName")
            var before = root.beginCalls
            mouseClick(target, target.width / 2, target.height / 2)
            compare(root.beginCalls - before, data.begin)
            compare(root.currentAccount, data.opened)
            compare(root.needRemoveAccount, data.pending)
        }

        function test_remove_cross_lights_up_under_the_mouse() {
            showRows([conversation({ account: "a" })])
            var row = rowItem(0)
            var cross = part(0, "rowRemove")
            verify(!cross.visible)
            mouseMove(row, row.width / 2, row.height / 2)
            tryCompare(cross, "visible", true)
            compare(String(cross.source), "qrc:/images/session_page/remove.png")
            mouseMove(cross, cross.width / 2, cross.height / 2)
            tryCompare(cross, "source", "qrc:/images/session_page/remove_highlight.png")
            // Still the hovered row: the list keeps it current.
            compare(leftContainer.sessionList.currentIndex, 0)
            mouseMove(row, row.width / 2, row.height / 2)
            tryCompare(cross, "source", "qrc:/images/session_page/remove.png")
        }

        // The group marker follows the name and never reaches the time.
        function test_group_marker_follows_the_name_data() {
            return [
                { tag: "short name", name: "Team", elided: false },
                { tag: "long name", name: "A group whose name is far too long for the row to hold", elided: true }
            ]
        }

        function test_group_marker_follows_the_name(data) {
            showRows([conversation({ account: "g", name: data.name, totype: HToType.GroupChat })])
            var name = part(0, "rowName")
            var marker = part(0, "rowGroupMarker")
            var time = part(0, "rowTime")
            verify(marker.visible)
            compare(name.truncated, data.elided)
            var gap = marker.x - (name.x + name.contentWidth)
            verify(gap >= 4 && (data.elided || gap <= 6), "gap " + gap)
            verify(marker.x + marker.width <= time.x - 8, marker.x + " " + time.x)
        }

        function test_click_opens_double_click_scrolls() {
            showRows([conversation({ account: "a" }),
                      conversation({ account: hGlobal.accountGroupNotify, totype: HToType.GroupChat })])
            var row = rowItem(1)
            mouseClick(row, row.width / 2, row.height / 2)
            compare(root.currentAccount, hGlobal.accountGroupNotify)
            compare(nameSpy.count, 1)
            compare(nameSpy.signalArguments[0][0], HTr.groupNotification)
            compare(sessionManager.calls, ["entrySession(" + hGlobal.accountGroupNotify + ",1,false,,)"])
            compare(groupManager.calls, ["getGroupInfo(" + hGlobal.accountGroupNotify + ")"])
            verify(textArea.activeFocus)
            compare(String(rowItem(1).color), "#f5f6f7")
            // The open row again: nothing is reopened; a double click shows
            // the newest message.
            var before = root.beginCalls
            mouseDoubleClickSequence(row, row.width / 2, row.height / 2)
            compare(sessionManager.calls.length, 1)
            compare(root.beginCalls, before + 1)
        }

        function test_search_bar_drives_the_search_view() {
            showRows([conversation({})])
            var bar = leftContainer.searchBar
            bar.text = "ann"
            tryCompare(searchResultView, "visible", true, 1000)
            compare(searchResultView.searchText, "ann")
            compare(searchResultView.height, leftContainer.sessionList.height)
            verify(!leftContainer.sessionList.enabled)
            bar.text = ""
            compare(searchResultView.visible, false)
            verify(leftContainer.sessionList.enabled)
        }

        function test_empty_list_shows_its_empty_state() {
            showRows([])
            verify(findChild(leftContainer, "sessionListEmpty").active)
            showRows([conversation({})])
            verify(!findChild(leftContainer, "sessionListEmpty").active)
        }
    }
}
