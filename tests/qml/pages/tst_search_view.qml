import QtQuick 2.9
import QtTest 1.2
import HGlobal 1.0
import "qrc:/qml/commons"
import "qrc:/qml/popups" as Popups
import "qrc:/qml/translator"

// The global search view over its three lists and the dialog of one found
// message: sections and modes, keyboard wrap, the colouring of matches
// (always over escaped text), and the refilter of one conversation's
// records.
Item {
    id: root
    width: 600
    height: 700

    property Item view: null

    Component {
        id: viewComponent
        HSearchResultView {}
    }
    Item {
        id: cover
        y: 40
        width: 300
        height: 500
    }
    Popups.HShowSearchMessageDialog {
        id: messageDialog
    }

    SignalSpy {
        id: openChatSpy
        target: hGlobal
        signalName: "openChat"
    }
    SignalSpy {
        id: showMessageSpy
        target: hGlobal
        signalName: "showSearchResultMessage"
    }
    SignalSpy {
        id: clearSpy
        signalName: "needClearText"
    }

    TestCase {
        name: "SearchView"
        when: windowShown

        function initTestCase() {
            classManager.createPostClass()
            root.view = viewComponent.createObject(root)
            clearSpy.target = root.view
        }

        function init() {
            fill([], [], [])
            view.close()
            for (var name of ["contactsManagerproxy", "groupManagerproxy", "searchMsgManager"])
                classManager.manager(name).clearCalls()
            openChatSpy.clear()
            showMessageSpy.clear()
            clearSpy.clear()
        }

        function contact(account, name) {
            return { account: account, name: name, userid: 1000, logo: "", authType: -1, crownType: -1, champflag: 0 }
        }
        function group(groupid, groupname) {
            return { groupid: groupid, groupname: groupname, grouplogo: "", title: 0 }
        }
        function record(account, name, count, fields) {
            var row = { account: account, name: name, icon: "", authType: -1, crownType: -1, champflag: 0, title: 0,
                        sendtime: "2020-01-02 10:00:00", sendMsgCount: count, content: "hi there", remark: "",
                        revokeflag: 0, totype: HToType.SingleChat, fromName: "" }
            for (var key in fields)
                row[key] = fields[key]
            return row
        }

        function fill(contacts, groups, records) {
            contactsManagerproxy.setRows(contacts)
            groupManagerproxy.setRows(groups)
            searchMsgManager.setRows(records)
        }

        function show(text) {
            view.show(text, cover.x, cover.y, cover)
            verify(view.visible)
            waitForRendering(view)
        }

        function argumentsOf(spy, index) {
            return Array.prototype.slice.call(spy.signalArguments[index])
        }

        function rowsOf(sectionName) {
            var list = findChild(view, sectionName)
            list.forceLayout()
            var rows = []
            for (var i = 0; i < list.count; ++i)
                rows.push(list.itemAtIndex(i))
            return rows
        }

        function test_show_filters_by_mode_and_close_resets() {
            show("an")
            compare(view.searchMoreIndex, view.moreNone)
            compare(contactsManagerproxy.calls, ["startFilter(an)"])
            compare(groupManagerproxy.calls, ["startFilter(an)"])
            compare(searchMsgManager.calls, ["filterMsg(an,3)"])
            compare([view.x, view.y, view.width, view.height], [cover.x, cover.y, cover.width, cover.height])
            view.close()
            compare(view.visible, false)
            compare(view.searchText, "")
            compare(view.searchMoreIndex, view.closeStatus)
            compare(contactsManagerproxy.calls, ["startFilter(an)", "startFilter()"])
            compare(searchMsgManager.calls, ["filterMsg(an,3)", "filterMsg(,3)"])
            compare(clearSpy.count, 1)
        }

        function test_empty_result_shows_only_the_empty_state() {
            show("zzz")
            compare(view.resultCount, 0)
            verify(findChild(view, "searchResultEmpty").active)
            verify(!findChild(view, "contactsTitle").visible)
            view.returnPressed()
            view.downPressed()
            view.upPressed()
            compare(openChatSpy.count, 0)
            compare(view.currentIndex, 0)
            verify(view.visible)
        }

        function test_sections_and_keyboard_wrap() {
            fill([contact("u1", "Ann"), contact("u2", "Anna")], [group("g1", "Anime club")],
                 [record("u3", "Dan", 1, { content: "an apple" })])
            show("an")
            compare(view.resultCount, 4)
            verify(!findChild(view, "searchResultEmpty").active)
            verify(findChild(view, "contactsTitle").visible)
            verify(findChild(view, "groupsTitle").visible)
            verify(findChild(view, "chatsTitle").visible)
            compare(view.currentIndex, 0)
            compare(view.currentAccount, "u1")
            view.upPressed()
            compare(view.currentIndex, 3)
            view.downPressed()
            compare(view.currentIndex, 0)
            view.downPressed()
            view.downPressed()
            compare(view.currentIndex, 2)
            compare(view.currentAccount, "g1")
            compare(view.isGroup, true)
            verify(rowsOf("groupsSection")[0].children.length > 0)
            view.returnPressed()
            compare(openChatSpy.count, 1)
            compare(argumentsOf(openChatSpy, 0), ["g1", true])
            compare(view.visible, false)
        }

        function test_more_switches_to_one_section() {
            fill([contact("u1", "Ann")], [group("g1", "Anime")], [record("u3", "Dan", 1)])
            show("an")
            var more = findChild(view, "groupsTitleMore")
            verify(more.visible)
            mouseClick(more)
            compare(view.searchMoreIndex, view.moreGroups)
            compare(groupManagerproxy.calls, ["startFilter(an)", "startFilterMore(an)"])
            compare(view.contactCount, 0)
            compare(view.chatCount, 0)
            compare(view.groupCount, 1)
            verify(!more.visible)
            show("ani")
            compare(groupManagerproxy.calls[2], "startFilterMore(ani)")
        }

        function test_colouring_data() {
            var green = "<font color=\"#03C087\">"
            return [
                { tag: "match", key: "an", source: "Joanna", result: "Jo" + green + "an</font>na" },
                { tag: "match in another case", key: "an", source: "ANN", result: green + "AN</font>N" },
                { tag: "pinyin of the first character", key: "zh", source: "张三", result: green + "张</font>三" },
                { tag: "pinyin of a later character", key: "san", source: "张三", result: "张" + green + "三</font>" },
                { tag: "no match", key: "xyz", source: "Ann", result: "Ann" },
                { tag: "markup around a match is escaped", key: "x", source: "<img src=http://127.0.0.1:1/x>",
                  result: "&lt;img src=http://127.0.0.1:1/" + green + "x</font>&gt;" },
                { tag: "markup without a match is escaped", key: "q", source: "<a href=\"http://h/\">a</a>",
                  result: "&lt;a href=&quot;http://h/&quot;&gt;a&lt;/a&gt;" },
                { tag: "the match itself is escaped", key: "<b", source: "x<b>", result: "x" + green + "&lt;b</font>&gt;" },
                { tag: "apostrophe", key: "br", source: "O'Brien", result: "O'" + green + "Br</font>ien" },
                { tag: "bold markup stays text", key: "d", source: "<b>Dan</b>",
                  result: "&lt;b&gt;" + green + "D</font>an&lt;/b&gt;" },
                { tag: "empty", key: "a", source: "", result: "" }
            ]
        }

        function test_colouring(data) {
            view.searchText = data.key
            compare(view.coloredName(data.source), data.result)
        }

        // A found message is coloured where the message search matched it:
        // the text as typed, ASCII letters in either case, never a pinyin
        // guess nor letters apart; a group sender's name is not searched.
        function test_record_colouring_data() {
            var green = "<font color=\"#03C087\">"
            return [
                { tag: "as typed", key: "fee", prefix: "", text: "coffee", result: "cof" + green + "fee</font>" },
                { tag: "other case", key: "COF", prefix: "", text: "Coffee", result: green + "Cof</font>fee" },
                { tag: "letters apart", key: "cfe", prefix: "", text: "coffee", result: "coffee" },
                { tag: "no pinyin", key: "zh", prefix: "", text: "张三", result: "张三" },
                { tag: "digits and punctuation", key: "10:00", prefix: "", text: "at 10:00!",
                  result: "at " + green + "10:00</font>!" },
                { tag: "wildcards", key: "%_", prefix: "", text: "100%_ done", result: "100" + green + "%_</font> done" },
                { tag: "ideographs and letters", key: "会议 AT", prefix: "", text: "明天会议 at 9",
                  result: "明天" + green + "会议 at</font> 9" },
                { tag: "not in the sender's name", key: "bo", prefix: "Bob: ", text: "a boat",
                  result: "Bob: a " + green + "bo</font>at" },
                { tag: "escaped", key: "<b", prefix: "<i>: ", text: "x<b>",
                  result: "&lt;i&gt;: x" + green + "&lt;b</font>&gt;" }
            ]
        }

        function test_record_colouring(data) {
            view.searchText = data.key
            compare(view.coloredRecord(data.prefix, data.text), data.result)
        }

        function test_rows_show_names_as_text() {
            fill([contact("u1", "<img src=http://127.0.0.1:1/x>")], [group("g1", "<a href=\"http://h/\">club</a>")],
                 [record("u3", "<b>Dan</b>", 1, { content: "<img src=x> hi" })])
            show("hi")
            var name = findChild(rowsOf("contactsSection")[0], "resultName")
            compare(name.text, "&lt;img src=http://127.0.0.1:1/x&gt;")
            compare(findChild(rowsOf("groupsSection")[0], "resultName").text,
                    "&lt;a href=&quot;http://h/&quot;&gt;club&lt;/a&gt;")
            var recordRow = rowsOf("chatsSection")[0]
            compare(findChild(recordRow, "recordName").text, "<b>Dan</b>")
            compare(findChild(recordRow, "recordName").textFormat, Text.PlainText)
            compare(findChild(recordRow, "recordText").text, "&lt;img src=x&gt; <font color=\"#03C087\">hi</font>")
        }

        function test_record_lines_data() {
            return [
                { tag: "several records", mode: "none", row: { sendMsgCount: 3 }, text: "3" + HTr.chatRecordCount },
                { tag: "one record", mode: "none", row: { sendMsgCount: 1, content: " see [q_001] " },
                  text: "see [" + HTr.emoticon + "]" },
                { tag: "group record has its sender", mode: "none",
                  row: { sendMsgCount: 1, totype: HToType.GroupChat, fromName: "Bob: ", content: "ok" }, text: "Bob: ok" },
                { tag: "recall", mode: "none", row: { sendMsgCount: 1, revokeflag: 1, remark: "recalled" },
                  text: "recalled" },
                { tag: "pay notifications", mode: "none",
                  row: { sendMsgCount: 1, account: hGlobal.accountVordapayNotify }, text: HTr.vordaPayNotification }
            ]
        }

        function test_record_lines(data) {
            var row = record("u3", "Dan", 1, data.row)
            fill([], [], [row])
            view.searchText = "qqq"
            show("qqq")
            compare(findChild(rowsOf("chatsSection")[0], "recordText").text, data.text)
        }

        function test_record_details_refilter_the_same_conversation() {
            fill([], [], [record("u3", "Dan", 1), record("g7", "Team <7>", 4, { totype: HToType.GroupChat })])
            show("hi")
            var rows = rowsOf("chatsSection")
            compare(findChild(rows[1], "recordText").text, "4" + HTr.chatRecordCount)
            mouseClick(rows[1])
            tryCompare(view, "searchMoreIndex", view.moreChatDetails, 1000)
            compare(view.currentChatName, "Team <7>")
            compare(searchMsgManager.calls, ["filterMsg(hi,3)", "filterMsgByAccount(hi,g7,true)"])
            var title = findChild(view, "chatsTitle").text
            verify(title.indexOf("Team <7>") >= 0 && title.indexOf(HTr.someoneHistories) > 0, title)
            // An edited text searches the same conversation again.
            show("hid")
            compare(searchMsgManager.calls[2], "filterMsgByAccount(hid,g7,true)")
            compare(view.searchMoreIndex, view.moreChatDetails)
        }

        function test_single_record_opens_the_message() {
            fill([], [], [record("u3", "Dan", 1, { content: "the whole text" })])
            show("whole")
            mouseClick(rowsOf("chatsSection")[0])
            tryCompare(showMessageSpy, "count", 1, 1000)
            compare(argumentsOf(showMessageSpy, 0), ["Dan", "the whole text"])
            verify(view.visible)
        }

        function test_contact_row_activation_opens_the_chat() {
            fill([contact("u1", "Ann")], [], [])
            show("an")
            var row = rowsOf("contactsSection")[0]
            verify(findChild(row, "sendMessageButton").visible)
            mouseClick(row)
            tryCompare(openChatSpy, "count", 1, 1000)
            compare(argumentsOf(openChatSpy, 0), ["u1", false])
            compare(view.visible, false)
        }

        function test_message_dialog_shows_text_escaped() {
            messageDialog.showMessage("<b>Dan</b>", "<img src=http://127.0.0.1:1/x> & more")
            verify(messageDialog.visible)
            verify(messageDialog.windowTitle.indexOf("<b>Dan</b>") >= 0)
            verify(messageDialog.windowTitle.indexOf(HTr.someoneHistories) > 0)
            var area = findChild(messageDialog, "searchMessageArea")
            compare(area.getText(0, area.length).replace(/\u00a0/g, " "), "<img src=http://127.0.0.1:1/x> & more")
            messageDialog.close()
        }
    }
}
