import QtQuick 2.9
import QtTest 1.2
import HGlobal 1.0
import HFileSaveDialog 1.0
import "qrc:/qml/settings"
import "qrc:/qml/translator"

// The chat page over the fakes of the conversation models: opening and
// drafts, what a send hands to the model (pictures once, after the checks),
// paging at the top, the jump pill, drops, the multi-select drag and the
// empty state.
Item {
    id: root
    width: 1100
    height: 700

    Item {
        id: host
        anchors.fill: parent
    }

    // Somewhere else the focus can be.
    TextInput {
        id: elsewhere
        width: 10
        height: 10
    }

    // The main window's file dialog as the page reaches it: what it was
    // opened for, and the files a test lets it choose.
    QtObject {
        id: fileDialog
        property int openFileType: HOpenFileType.NoneOpened
        property var fileUrls: []
        property url fileUrl
        property int opened: 0
        signal acceptedAndVerified()
        function setAndOpenDialog(type) {
            openFileType = type
            ++opened
        }
    }

    // The main window's save dialog as the screenshot tool reaches it.
    QtObject {
        id: fileSaveDialog
        signal accepted()
        signal rejected()
        signal saveAsScreenCaptureResult(bool successed)
    }

    SignalSpy {
        id: desktopAtSpy
        target: hGlobal
        signalName: "showDesktopAtMessage"
    }

    SignalSpy {
        id: disbandedSpy
        target: hGlobal
        signalName: "disbandGroupNotifyMember"
    }

    SignalSpy {
        id: failedMessageSpy
        target: hGlobal
        signalName: "addGroupMembersFailedMessage"
    }

    TestCase {
        id: testCase
        name: "ChatPage"
        when: windowShown

        property var page: null
        property var list: null
        property var input: null
        property var pictures: []

        function part(name) {
            return findChild(page, name)
        }

        function initTestCase() {
            classManager.createPostClass()
            var reads = { "getCrownType": 0, "getAuthType": 0, "getChampflag": 0, "getLegalizeTag": "",
                          "getSummary": "", "getUserid": "" }
            for (var name in reads)
                contactsManager.setResult(name, reads[name])
            var groupReads = ["isBanUrls", "isBanall", "isBanuser", "isBanPics", "getIsAdmin", "getIsOwner"]
            for (var i = 0; i < groupReads.length; ++i)
                groupManager.setResult(groupReads[i], false)
            page = Qt.createComponent("qrc:/qml/HSessionListPage.qml").createObject(host, { "anchors.fill": host })
            verify(page !== null)
            list = part("sessionListView")
            input = part("textArea")
            // Two pictures of 4 x 4 pixels and a file.
            var png = "89504e470d0a1a0a0000000d4948445200000004000000040806000000a9f19e7e0000001049444154789c63f8cf"
                    + "c0f09f8114000058dc0ffd1d3a74a90000000049454e44ae426082"
            pictures = [testSupport.writeFixture("one.png", png), testSupport.writeFixture("two.png", png)]
        }

        function open(account, totype, rows) {
            var opened = rows === undefined ? 3 : rows
            sessionManager.setResult("openRows", opened)
            page.openSession(account, totype === HToType.GroupChat)
            tryCompare(page, "isCurrentAccountLoading", true)
            tryCompare(page, "isCurrentAccountLoading", false, 3000)
            tryVerify(function() { return list.delegate !== null && list.count === opened })
        }

        function init() {
            var groupReads = ["isBanUrls", "isBanall", "isBanuser", "isBanPics", "getIsAdmin", "getIsOwner"]
            for (var i = 0; i < groupReads.length; ++i)
                groupManager.setResult(groupReads[i], false)
            contactsManager.setResult("isSyncAccounts", undefined)
            groupManager.setResult("isSyncAccounts", undefined)
            page.isMultiSelecting = false
            groupManager.isOwner = false
            input.clear()
            page.draftsMap.clear()
            sessionListManager.setRows([])
            open("friend-1", HToType.SingleChat)
            sessionManager.clearCalls()
            sessionListManager.clearCalls()
            groupManager.clearCalls()
            hGlobal.clearAtSomebodyList()
            part("warningRect").closeWarning()
            contactsManager.clearCalls()
        }

        function typeText(text) {
            input.forceActiveFocus()
            for (var i = 0; i < text.length; ++i)
                keyClick(text[i])
        }

        // The Send button, as a person clicks it.
        function send() {
            mouseClick(part("sendButton"))
        }

        function sends() {
            return sessionManager.calls.filter(function(call) { return /^send/.test(call) })
        }

        function test_drafts_follow_their_conversation() {
            typeText("draft of one")
            open("friend-2", HToType.SingleChat)
            compare(input.getText(0, input.length), "")
            verify(page.draftsMap.containsKey("friend-1"))
            typeText("   ")
            open("friend-1", HToType.SingleChat)
            compare(input.getText(0, input.length), "draft of one")
            compare(input.cursorPosition, input.length)
            verify(!page.draftsMap.containsKey("friend-2"), "a draft of white space is dropped")
            // Sending drops the draft of the open conversation.
            send()
            verify(!page.draftsMap.containsKey("friend-1"))
        }

        function test_send_data() {
            return [
                { tag: "plain", input: "hello", sends: ["sendTextMsg(friend-1,hello,0,false,[])"] },
                { tag: "plain by Return", input: "hello", byReturn: true, sends: ["sendTextMsg(friend-1,hello,0,false,[])"] },
                { tag: "emoji", input: "hi", emoji: "[微笑]", sends: ["sendTextMsg(friend-1,hi[微笑],0,false,[])"] },
                { tag: "picture pasted", input: "", picture: 0, sends: ["sendPicMsg(friend-1,%0,0)"] },
                { tag: "picture and text", input: "look", picture: 1,
                  sends: ["sendPicMsg(friend-1,%1,0)", "sendTextMsg(friend-1,look,0,false,[])"] },
                { tag: "foreign file picture", input: "x", foreign: true, sends: ["sendTextMsg(friend-1,x,0,false,[])"] },
                { tag: "empty", input: "", sends: [] },
                { tag: "white space", input: "   ", sends: [] },
                { tag: "mention", input: "@", group: true, mention: ["member-7", "Ann"], after: "hi",
                  sends: ["sendTextMsg(group-1,@Ann\u00a0hi,1,false,[member-7])"] },
                { tag: "mention of all", input: "@", group: true, mention: ["AT_ALL_MEMBERS", hGlobal.atName("AT_ALL_MEMBERS")],
                  after: "go", sends: ["sendTextMsg(group-1,@" + hGlobal.atName("AT_ALL_MEMBERS") + "\u00a0go,1,true,[AT_ALL_MEMBERS])"] }
            ]
        }

        function test_send(data) {
            if (data.group)
                open("group-1", HToType.GroupChat)
            sessionManager.clearCalls()
            if (data.mention) {
                hGlobal.atSomebody(data.mention[0], data.mention[1])
                input.text = "@" + data.mention[1] + "\u00a0" + data.after
            } else {
                typeText(data.input)
            }
            if (data.emoji !== undefined)
                input.insert(input.length, HSettings.getHtmlTextByName(data.emoji))
            if (data.picture !== undefined)
                input.insert(0, HSettings.getInsertPictureHtmlText(pictures[data.picture]))
            if (data.foreign)
                input.insert(0, "<img src=\"file:///etc/hostname\" height=\"20\" width=\"20\" />")
            // Return in the input sends as the button does.
            if (data.byReturn)
                input.returnPressed()
            else
                send()
            var expected = data.sends.map(function(call) {
                return call.replace("%0", pictures[0]).replace("%1", pictures[1])
            })
            compare(sends(), expected)
            if (expected.length > 0)
                compare(input.length, 0)
        }

        // Ctrl+Enter breaks the line once.
        function test_control_return_breaks_the_line_once() {
            typeText("a")
            keyClick(Qt.Key_Return, Qt.ControlModifier)
            typeText("b")
            send()
            compare(sends(), ["sendTextMsg(friend-1,a\nb,0,false,[])"])
        }

        // A click anywhere in the input area, also under the first line,
        // gives the input the focus.
        // The screenshot tool takes the keyboard while it shows; once it
        // closes the input has it back, so Return sends the capture.
        function test_the_input_has_the_keyboard_after_the_screenshot_tool_data() {
            return [{ tag: "confirmed", confirmed: true }, { tag: "canceled", confirmed: false }]
        }

        function test_the_input_has_the_keyboard_after_the_screenshot_tool(data) {
            typeText("look")
            page.openScreenshot(false)
            var tool = part("screenshotToolHolder").object
            tryVerify(function() { return tool.visible && tool.active }, 5000)
            verify(!input.activeFocus)
            if (data.confirmed) {
                tool.confirmed(pictures[0])
                tool.close()
            } else {
                tool.cancel()
            }
            tryVerify(function() { return !tool.visible && input.activeFocus }, 5000)
            keyClick(Qt.Key_Return)
            compare(sends(), (data.confirmed ? ["sendPicMsg(friend-1," + pictures[0] + ",0)"] : [])
                    .concat(["sendTextMsg(friend-1,look,0,false,[])"]))
        }

        function test_click_under_the_first_line_focuses_the_input() {
            elsewhere.forceActiveFocus()
            var area = input.parent.parent
            verify(area.height > 60, "the input area is several lines high")
            mouseClick(area, area.width / 2, area.height - 4)
            verify(input.activeFocus)
            typeText("x")
            compare(input.getText(0, input.length), "x")
        }

        // Past the limit, the input keeps its length and the note under it
        // says how much was left out; the next keys still reach the input.
        function test_over_the_limit_says_what_was_left_out_data() {
            return [
                { tag: "typed", typed: "xyz", leftOut: 3 },
                { tag: "pasted", pasted: 10000, leftOut: 9500 }
            ]
        }

        function test_over_the_limit_says_what_was_left_out(data) {
            var limit = hGlobal.textInputUpperLimit
            var note = part("tooLongNote")
            verify(!note.visible)
            if (data.typed) {
                input.insert(0, new Array(limit + 1).join("a"))
                typeText(data.typed)
            } else {
                testSupport.setClipboard({ text: new Array(data.pasted + 1).join("b") })
                input.forceActiveFocus()
                keyClick(Qt.Key_V, Qt.ControlModifier)
            }
            compare(input.length, limit)
            verify(note.visible)
            compare(note.text, HTr.charactersLeftOut(data.leftOut, limit))
            keyClick(Qt.Key_Backspace)
            verify(!note.visible)
            typeText("q")
            compare(input.length, limit)
            compare(input.getText(limit - 1, limit), "q")
            verify(!note.visible)
        }

        // A refused text keeps the input with its picture; each later try
        // checks again, and the picture goes out once, with the text that
        // passes.
        function test_url_ban_refuses_every_time_and_pictures_go_once() {
            open("group-1", HToType.GroupChat)
            groupManager.setResult("isBanUrls", true)
            sessionManager.clearCalls()
            input.insert(0, HSettings.getInsertPictureHtmlText(pictures[0]))
            typeText("see www.example.com")
            for (var i = 0; i < 3; ++i) {
                send()
                compare(sends(), [], "try " + i)
                compare(part("warningRect").text, HTr.bannedUrls)
                part("warningRect").closeWarning()
            }
            for (var j = 0; j < "www.example.com".length; ++j)
                keyClick(Qt.Key_Backspace)
            send()
            compare(sends(), ["sendPicMsg(group-1," + pictures[0] + ",1)", "sendTextMsg(group-1,see ,1,false,[])"])
            send()
            compare(sends().length, 2, "nothing is left to send")
        }

        function test_sync_copy_goes_to_the_other_targets_only() {
            page.syncChecked = true
            contactsManager.setResult("isSyncAccounts", ["friend-3", "friend-1", "friend-4"])
            groupManager.setResult("isSyncAccounts", ["group-9"])
            typeText("to all")
            send()
            compare(sends(), ["sendSyncTextMsg([friend-3|friend-4],to all,0)", "sendSyncTextMsg([group-9],to all,1)",
                              "sendTextMsg(friend-1,to all,0,false,[])"])
            compare(page.syncChecked, false)
            typeText("once")
            send()
            compare(sends().length, 4, "the switch is off after a send")
        }

        function test_banned_speech_stops_every_send() {
            open("group-1", HToType.GroupChat)
            groupManager.setResult("isBanall", true)
            typeText("quiet")
            send()
            page.sendFile(testSupport.fileUrl(pictures[0]))
            compare(sends(), [])
            compare(part("warningRect").text, HTr.bannedSpeechAll)
            compare(input.getText(0, input.length), "quiet")
        }

        // A new text after "@" searches the members from the start; only
        // the same text goes on from the cursor of its last page.
        function test_member_search_starts_each_text_from_its_first_page() {
            open("group-1", HToType.GroupChat)
            groupManager.clearCalls()
            input.needAtSomebody("a")
            groupManager.searchMembersResult(0, 40)
            input.needAtSomebody("a")
            input.needAtSomebody("an")
            compare(groupManager.calls, ["searchMembers(group-1,a,0)", "searchMembers(group-1,a,40)",
                                         "searchMembers(group-1,an,0)"])
        }

        // A manager's picker starts on "All", and a name typed after the "@"
        // takes "All" away: Return mentions the member found, not everyone.
        function test_a_name_after_the_at_mentions_the_member_found() {
            groupManager.isOwner = true
            open("group-1", HToType.GroupChat)
            atSearchUserManager.setRows([{ "account": "member-3", "name": "Zhang", "logo": "" }])
            typeText("@")
            var picker = part("atSomebodyPopup")
            verify(picker.visible)
            compare(picker.currentIndex, -1, "on All")
            typeText("zh")
            compare(picker.currentIndex, 0, "on the member found")
            keyClick(Qt.Key_Return)
            verify(!picker.visible)
            typeText("hi")
            send()
            compare(sends(), ["sendTextMsg(group-1,@Zhang\u00a0hi,1,false,[member-3])"])
        }

        // Escape, which the main window hands to the pages, leaves the
        // choosing of rows with nothing chosen.
        function test_escape_leaves_multi_select() {
            open("friend-7", HToType.SingleChat, 6)
            page.isMultiSelecting = true
            page.selectedMsgCount = 2
            verify(part("multiSelectOptions").visible)
            hGlobal.escapePressed()
            verify(!page.isMultiSelecting)
            verify(!part("multiSelectOptions").visible)
            compare(page.selectedMsgCount, 0)
        }

        function test_files_and_folders_data() {
            return [
                { tag: "file", urls: ["file"], sends: ["sendFileMsg(friend-1,%f,0)"] },
                { tag: "picture", urls: ["picture"], sends: ["sendPicMsg(friend-1,%p,0)"] },
                { tag: "several", urls: ["file", "picture"], sends: ["sendFileMsg(friend-1,%f,0)", "sendPicMsg(friend-1,%p,0)"] },
                { tag: "folder", urls: ["folder"], sends: [] },
                { tag: "while choosing rows", urls: ["file"], multi: true, sends: [] }
            ]
        }

        function test_files_and_folders(data) {
            var file = testSupport.writeFixture("notes.txt", "6869")
            var folder = file.substring(0, file.lastIndexOf("/"))
            var paths = { "file": file, "picture": pictures[0], "folder": folder }
            page.isMultiSelecting = data.multi === true
            compare(part("messageDrop").enabled, data.multi !== true)
            var urls = data.urls.map(function(kind) { return testSupport.fileUrl(paths[kind]) })
            page.dropUrls({ "hasUrls": true, "urls": urls })
            compare(sends(), data.sends.map(function(call) { return call.replace("%f", file).replace("%p", pictures[0]) }))
        }

        // At the loading edge (the top of a conversation, the bottom of a
        // notification account) the wait is one second; the rows loaded
        // then keep the row that stood under the top of the view in place.
        function test_paging_keeps_the_row_under_the_top_data() {
            return [
                { tag: "conversation at the top", account: "friend-5", notify: false },
                { tag: "notifications at the bottom", account: hGlobal.accountSubscriptionNotify, notify: true }
            ]
        }

        function test_paging_keeps_the_row_under_the_top(data) {
            sessionManager.setResult("pageRows", 30)
            open(data.account, HToType.SingleChat, 40)
            compare(list.verticalLayoutDirection, data.notify ? ListView.TopToBottom : ListView.BottomToTop)
            if (data.notify)
                list.positionViewAtEnd()
            else
                list.positionViewAtIndex(list.count - 1, ListView.Beginning)
            verify(data.notify ? list.atYEnd : list.atYBeginning)
            var topRow = list.indexAt(list.contentX + 20, list.contentY + 8)
            verify(topRow > 0)
            var before = list.itemAtIndex(topRow).mapToItem(list, 0, 0).y
            sessionManager.clearCalls()
            page.checkAtEnded()
            verify(part("loadingHistories").visible)
            wait(900)
            compare(sessionManager.calls.filter(function(c) { return c.indexOf("loadMoreMsg") === 0 }), [])
            tryVerify(function() { return sessionManager.calls.indexOf("loadMoreMsg(false)") !== -1 }, 400)
            compare(list.count, 70)
            // The view takes the new rows in at its next layout.
            tryVerify(function() { return !part("loadingHistories").visible })
            waitForRendering(list)
            var after = list.itemAtIndex(topRow).mapToItem(list, 0, 0).y
            verify(Math.abs(after - before) <= 2, before + " -> " + after)
            wait(1200)
            compare(sessionManager.calls.filter(function(c) { return c.indexOf("loadMoreMsg") === 0 }).length, 1)
        }

        function test_jump_pill_counts_new_messages() {
            open("friend-6", HToType.SingleChat, 60)
            var pill = part("jumpToMessage")
            list.positionViewAtIndex(list.count - 1, ListView.Beginning)
            verify(!list.atYEnd)
            sessionListManager.currentSessionUnReadMsgReceived(5)
            tryCompare(pill, "isShowing", true)
            compare(pill.messageCount, "5")
            compare(findChild(pill, "jumpToText").text, HTr.unreadNewMessage("5"))
            sessionListManager.currentSessionUnReadMsgReceived(90)
            compare(pill.messageCount, "95")
            sessionListManager.currentSessionUnReadMsgReceived(5)
            compare(pill.messageCount, "...")
            tryCompare(pill.anchors, "rightMargin", 0)
            mouseClick(pill)
            compare(pill.isShowing, false)
            tryVerify(function() { return list.atYEnd })
            // At the bottom a new message only resets the count.
            sessionListManager.currentSessionUnReadMsgReceived(3)
            compare(pill.isShowing, false)
            compare(sessionListManager.calls[sessionListManager.calls.length - 1], "resetUnReadMsgCount(friend-6)")
        }

        function test_drag_over_rows_selects_the_range() {
            open("friend-7", HToType.SingleChat, 6)
            sessionManager.clearCalls()
            var first = list.itemAtIndex(1)
            var last = list.itemAtIndex(4)
            mousePress(first, 50, first.height / 2)
            mouseMove(first, 55, first.height / 2 - 4)
            verify(!part("dragSelect").visible, "within 10 px nothing is drawn")
            var end = last.mapToItem(first, 60, last.height / 2)
            mouseMove(first, end.x, end.y)
            verify(part("dragSelect").visible)
            mouseRelease(first, end.x, end.y)
            compare(sessionManager.calls, ["select(1,4)"])
            compare(page.selectedMsgCount, 4)
            verify(page.isMultiSelecting)
            verify(part("multiSelectOptions").visible)
            verify(!part("dragSelect").visible)
            mouseClick(part("closeOption"))
            verify(!page.isMultiSelecting)
            compare(page.selectedMsgCount, 0)
            compare(sessionManager.calls[sessionManager.calls.length - 1], "reselect()")
        }

        // The notification rows: each kind of request and answer gives its
        // text; names and group names from other people stay plain text.
        function test_group_notification_rows_data() {
            var n = "<img src=http://127.0.0.1:1/x.png>"
            var g = "<a href=\"http://127.0.0.1:1\">club</a>"
            return [
                { tag: "subgroup asked", c: { type: "addchild", result: 0, childname: g }, text: HTr.requestCreateSubgroup(n, g), buttons: true },
                { tag: "subgroup allowed", c: { type: "addchild", result: 1, status: 1, childname: g }, text: HTr.requestCreateSubgroupAccepted(n, g) },
                { tag: "subgroup refused", c: { type: "addchild", result: 1, status: 2, childname: g }, text: HTr.requestCreateSubgroupRejected(n, g) },
                { tag: "admin asked", c: { type: "grantadmin", result: 0 }, text: HTr.requestGrantAdmin(n, g), buttons: true },
                { tag: "admin agreed", c: { type: "grantadmin", result: 1, status: 1 }, text: HTr.requestGrantAdminAccepted(n, g) },
                { tag: "admin refused", c: { type: "grantadmin", result: 1, status: 2 }, text: HTr.requestGrantAdminRejected(n, g) },
                { tag: "invited", c: { type: "added", result: 0 }, text: HTr.requestAddedToGroup(n, g), buttons: true },
                { tag: "invitation accepted", c: { type: "added", result: "1", status: "1" }, text: HTr.requestAddedToGroupAccepted(n, g) },
                { tag: "invitation refused", c: { type: "added", result: 1, status: 2 }, text: HTr.requestAddedToGroupRejected(n, g) },
                { tag: "answered, other status", c: { type: "added", result: 1, status: 3 }, text: "" },
                { tag: "unknown kind", c: { type: "leave", result: 0 }, text: "", buttons: true },
                { tag: "other notice", c: { type: "added", result: 0 }, notify: "chat", text: "", buttons: true }
            ]
        }

        function test_group_notification_rows(data) {
            var content = { notify: data.notify === undefined ? "approval" : data.notify, id: "77", groupid: "group-4",
                            claimername: "<img src=http://127.0.0.1:1/x.png>",
                            groupname: "<a href=\"http://127.0.0.1:1\">club</a>", time: "2027-01-02 10:00:00" }
            for (var key in data.c)
                content[key] = data.c[key]
            if (data.c.status === undefined)
                content.status = 0
            open(hGlobal.accountGroupNotify, HToType.SingleChat, 0)
            sessionManager.setRows([{ "id": 5, "content": JSON.stringify(content) }])
            tryVerify(function() { return list.itemAtIndex(0) !== null && list.itemAtIndex(0).objectName === "groupNotifyRow" })
            var row = list.itemAtIndex(0)
            var text = findChild(row, "groupNotifyText")
            compare(text.text, data.text)
            compare(text.textFormat, Text.PlainText)
            compare(page.groupNotifyJsonParse(JSON.stringify(content)), content.groupname + ": " + data.text)
            compare(findChild(row, "acceptButton").visible, data.buttons === true)
            compare(findChild(row, "statusButton").visible, data.buttons !== true)
            if (data.buttons) {
                groupManager.clearCalls()
                mouseClick(findChild(row, "acceptButton"))
                compare(groupManager.calls.filter(function(c) { return c.indexOf("approve") === 0 }), ["approve(77,1)"])
                groupManager.approveResult(77, HApproveStatus.Approved)
                compare(sessionManager.calls[sessionManager.calls.length - 1], "updateGroupNotifyContentById(5,77)")
                verify(findChild(row, "statusButton").visible)
                compare(findChild(row, "statusButton").text, HTr.accepted)
            }
        }

        function test_a_refused_pin_says_why() {
            sessionListManager.setTopSessionExceedAllowMaximum()
            compare(part("warningRect").text, HTr.toppedSessionsHasReachedLimit)
        }

        // The list keeps rows made beyond its edges; a sticker there stands
        // still until its row scrolls back in.
        function test_a_sticker_plays_only_while_its_row_is_on_screen() {
            var sender = { fromuser: "friend-1", name: "Friend", icon: "", sendstate: 1, totype: 0 }
            var rows = [Object.assign({ id: 1, msgtype: HMessageType.Gif, content: HSettings.emojiVordaGifOnlyNames[0],
                                        sendflag: 0 }, sender)]
            for (var i = 0; i < 40; ++i)
                rows.push(Object.assign({ id: i + 2, msgtype: HMessageType.Message, content: "row " + i, sendflag: i % 2 },
                                        sender))
            sessionManager.setRows(rows)
            tryCompare(list, "count", rows.length)
            tryVerify(function() { return list.itemAtIndex(0) !== null })
            var row = list.itemAtIndex(0)
            var sticker = findChild(row, "HMessageGif")
            verify(sticker !== null)
            tryCompare(sticker, "playing", true)
            list.contentY = row.y - list.height - 10
            compare(list.itemAtIndex(0), row, "the row stays made off screen")
            tryCompare(sticker, "playing", false)
            list.contentY = row.y
            tryCompare(sticker, "playing", true)
        }

        function test_official_rows_show_title_time_and_detail() {
            open(hGlobal.accountOfficialNotify, HToType.SingleChat, 0)
            sessionManager.setRows([{ "id": 9, "content": "Maintenance <b>tonight</b>", "sendtime": "2027-01-02 10:00:00",
                                      "remark": JSON.stringify({ detail: "From 22:00 <a href=x>to</a> 23:00" }) }])
            tryVerify(function() { return list.itemAtIndex(0) !== null && list.itemAtIndex(0).objectName === "officialNotifyRow" })
            var row = list.itemAtIndex(0)
            compare(findChild(row, "officialTitle").text, "Maintenance <b>tonight</b>")
            compare(findChild(row, "officialTitle").textFormat, Text.PlainText)
            compare(findChild(row, "officialDetail").text, "From 22:00 <a href=x>to</a> 23:00")
            compare(list.verticalLayoutDirection, ListView.TopToBottom)
        }

        // A group's pinned message shows over its messages with its emoji
        // as text; anyone but a manager only hides it, until the next visit.
        function test_pinned_message_banner() {
            groupManager.topmsg = "Meeting at 10 [微笑] in room 3"
            open("group-1", HToType.GroupChat)
            var banner = part("fixedOnTopMessage")
            verify(banner.visible)
            compare(banner.height, 28)
            compare(banner.text, "Meeting at 10 " + HSettings.getEmojiTextByFormatText("[微笑]") + " in room 3")
            mouseClick(part("fixedOnTopClose"))
            verify(!banner.visible)
            open("group-1", HToType.GroupChat)
            verify(banner.visible)
            groupManager.topmsg = ""
        }

        // What adding members answered: a toast, a failure for the alert,
        // or nothing.
        function test_add_members_outcome_data() {
            var one = JSON.stringify({ user: [{ id: "u-1" }] })
            var two = JSON.stringify({ user: [{ id: "u-1" }, { id: "u-2" }] })
            return [
                { tag: "-23", code: -23, status: 0, toast: HTr.managersBannedJoin },
                { tag: "-16", code: -16, status: 0, failed: HTr.groupMembersFull },
                { tag: "-28 one", code: -28, status: 0, json: one, failed: HTr.someoneOpenInvitedToGroupVerification("Ann") },
                { tag: "-28 two", code: -28, status: 0, json: two },
                { tag: "1/1", code: 1, status: 1 },
                { tag: "1/2", code: 1, status: 2, toast: HTr.addGroupMembersHaveExisted },
                { tag: "1/3", code: 1, status: 3, toast: HTr.addGroupMembersNeedAgreed },
                { tag: "1/4", code: 1, status: 4, json: one, failed: HTr.managersBannedSomeoneJoin("Ann") },
                { tag: "1/4 none", code: 1, status: 4, json: "{}" },
                { tag: "1/6", code: 1, status: 6, json: one, failed: HTr.managersBannedRepeat },
                { tag: "1/7", code: 1, status: 7, json: one, failed: HTr.someoneJoinTooMuchGroups("Ann") },
                { tag: "1/8", code: 1, status: 8, json: one, failed: HTr.someoneJoinIsNotFriend("Ann") },
                { tag: "1/9", code: 1, status: 9, json: one, failed: HTr.someoneRefusedToJoinGroup("Ann") },
                { tag: "1/5", code: 1, status: 5, json: one },
                { tag: "other code", code: 7, status: 2 }
            ]
        }

        function test_add_members_outcome(data) {
            contactsManager.setResult("getName", "Ann")
            failedMessageSpy.clear()
            hGlobal.addGroupMembersResultStatus(data.code, data.status, data.json === undefined ? "" : data.json)
            compare(part("warningRect").text, data.toast === undefined ? "" : data.toast)
            compare(failedMessageSpy.count, data.failed === undefined ? 0 : 1)
            if (data.failed !== undefined)
                compare(failedMessageSpy.signalArguments[0][0], data.failed)
        }

        function test_members_none_added_data() {
            return [
                { tag: "banned", e: { count: 0, addnum: 2, ban: 2 }, toast: HTr.managersBannedJoin },
                { tag: "limit", e: { count: 0, addnum: 2, limit: 2 }, failed: HTr.reachUpperLimitAllInvited },
                { tag: "approve", e: { count: 0, addnum: 3, approve: 1 }, failed: HTr.someoneApprovepToAdded(1, false) },
                { tag: "others", e: { count: 0, addnum: 3 }, failed: HTr.notMeetGroupRules },
                { tag: "some added", e: { count: 1, addnum: 3, ban: 3 } }
            ]
        }

        function test_members_none_added(data) {
            failedMessageSpy.clear()
            groupManager.addGroupMemResultError(JSON.stringify(data.e))
            compare(part("warningRect").text, data.toast === undefined ? "" : data.toast)
            compare(failedMessageSpy.count, data.failed === undefined ? 0 : 1)
            if (data.failed !== undefined)
                compare(failedMessageSpy.signalArguments[0][0], data.failed)
        }

        // A dissolved group goes, with its data; the open conversation stays
        // unless it is that group, and then the page switches once.
        // A dissolved group, told by its stored notice or by another
        // member's disband notice: exactly that conversation goes, and the
        // page switches once when it is the open one.
        function test_dissolved_group_removes_exactly_that_group_data() {
            return [ { tag: "stored notice", dissolve: function(g) { sessionManager.destroyGroupNotify(g) }, alert: false },
                     { tag: "disbanded by another member", dissolve: function(g) { groupManager.groupDissolvedNotify(g) },
                       alert: true } ]
        }

        function test_dissolved_group_removes_exactly_that_group(data) {
            sessionListManager.setRows([{ "account": "group-1", "totype": 1 }, { "account": "group-2", "totype": 1 },
                                        { "account": "friend-1", "totype": 0 }])
            open("group-1", HToType.GroupChat)
            sessionManager.clearCalls()
            sessionListManager.clearCalls()
            groupManager.clearCalls()
            disbandedSpy.clear()
            data.dissolve("group-2")
            compare(disbandedSpy.count, 0)
            compare(sessionListManager.calls.filter(function(c) { return c.indexOf("removeSession") === 0 }),
                    ["removeSession(group-2)"])
            compare(groupManager.calls.filter(function(c) { return c.indexOf("removeData") === 0 }), ["removeData(group-2)"])
            compare(page.currentAccount, "group-1")
            wait(50)
            compare(sessionManager.calls.filter(function(c) { return c.indexOf("entrySession") === 0 }), [])

            data.dissolve("group-1")
            compare(disbandedSpy.count, data.alert ? 1 : 0)
            compare(page.currentAccount, "group-2")
            tryCompare(page, "isCurrentAccountLoading", true)
            tryCompare(page, "isCurrentAccountLoading", false, 3000)
            compare(sessionManager.calls.filter(function(c) { return c.indexOf("entrySession") === 0 }).length, 1)
            compare(sessionListManager.calls.filter(function(c) { return c.indexOf("removeSession") === 0 }),
                    ["removeSession(group-2)", "removeSession(group-1)"])
        }

        // The deletion names its friend: a conversation opened before the
        // answer came is not the one removed.
        function test_friend_deletion_answered_after_a_switch() {
            sessionListManager.setRows([{ "account": "friend-1", "totype": 0 }, { "account": "friend-2", "totype": 0 }])
            open("friend-2", HToType.SingleChat)
            sessionListManager.clearCalls()
            contactsManager.delFriendResult(JSON.stringify({ code: 1, account: "friend-1" }))
            compare(sessionListManager.calls, ["removeSession(friend-1)"])
            compare(contactsManager.calls.filter(function(c) { return c.indexOf("removeData") === 0 }), ["removeData(friend-1)"])
            compare(page.currentAccount, "friend-2")
            tryCompare(part("warningRect"), "text", HTr.delFriendSuccessed)
            contactsManager.delFriendResult(JSON.stringify({ code: 4, msg: "not now", account: "friend-2" }))
            compare(part("warningRect").text, "not now")
            compare(sessionListManager.calls.length, 1)
        }

        // A deleted friend's open conversation leaves the page empty; no
        // other conversation opens in its place.
        function test_deleting_the_open_friend_shows_the_empty_page_data() {
            return [
                { tag: "own deletion", deleted: function(account) {
                    contactsManager.delFriendResult(JSON.stringify({ code: 1, account: account })) } },
                { tag: "deleted elsewhere", deleted: function(account) { sessionListManager.delFriendSignal([account]) } }
            ]
        }

        function test_deleting_the_open_friend_shows_the_empty_page(data) {
            sessionListManager.setRows([{ "account": "friend-1", "totype": 0 }, { "account": "friend-2", "totype": 0 },
                                        { "account": "friend-3", "totype": 0 }])
            open("friend-2", HToType.SingleChat)
            sessionListManager.clearCalls()
            sessionManager.clearCalls()
            data.deleted("friend-2")
            compare(sessionListManager.calls, ["removeSession(friend-2)"])
            compare(page.currentAccount, "")
            verify(part("emptyPage").active)
            compare(sessionManager.calls.filter(function(c) { return c.indexOf("entrySession") === 0 }), [])
        }

        function test_member_list_button_from_thirty_members_data() {
            return [ { tag: "29", members: 29, shown: false, margin: 52 }, { tag: "30", members: 30, shown: true, margin: 82 } ]
        }

        function test_member_list_button_from_thirty_members(data) {
            open("group-1", HToType.GroupChat)
            groupManager.memberCount = data.members
            compare(part("memberListButton").visible, data.shown)
            compare(part("titleName").anchors.rightMargin, data.margin)
            verify(part("groupSettingsButton").visible)
            verify(!part("singleSettingsButton").visible)
            groupManager.memberCount = 0
        }

        // A switch shows the new conversation's title at once, not the
        // last one's until the title is read again.
        function test_title_follows_a_switch_at_once() {
            contactsManager.setResult("getName", "Bea")
            groupManager.groupname = "Walkers"
            groupManager.memberCount = 7
            open("friend-2", HToType.SingleChat)
            page.openSession("group-6", true)
            tryCompare(page, "isCurrentAccountLoading", true)
            compare(part("titleName").text, "Walkers(7)")
            tryCompare(page, "isCurrentAccountLoading", false, 3000)
            page.openSession("friend-2", false)
            tryCompare(page, "isCurrentAccountLoading", true)
            compare(part("titleName").text, "Bea")
            tryCompare(page, "isCurrentAccountLoading", false, 3000)
            groupManager.groupname = ""
            groupManager.memberCount = 0
            contactsManager.setResult("getName", undefined)
        }

        // A settings drawer open on one conversation goes when another
        // opens, also from another window that holds the focus (the groups
        // in common, the contacts): the person's drawer on a group, the
        // group's on a person.
        function test_an_open_drawer_goes_with_its_conversation_data() {
            return [
                { tag: "person then group", from: "friend-2", fromType: HToType.SingleChat, button: "singleSettingsButton",
                  holder: "singleSettingsDrawer", to: "group-3", toType: HToType.GroupChat },
                { tag: "group then person", from: "group-3", fromType: HToType.GroupChat, button: "groupSettingsButton",
                  holder: "groupSettingsDrawer", to: "friend-2", toType: HToType.SingleChat }
            ]
        }

        function test_an_open_drawer_goes_with_its_conversation(data) {
            contactsManager.setResult("containsUserEntity", true)
            open(data.from, data.fromType)
            mouseClick(part(data.button))
            var drawer = page[data.holder].object
            tryCompare(drawer, "isShowing", true, 3000)
            // The switch alone takes it away, wherever the focus is.
            drawer.closeOnFocusLost = false
            open(data.to, data.toType)
            tryCompare(drawer, "opacity", 0, 3000)
            verify(!drawer.isShowing)
            verify(!page.isDrawerShowing)
            drawer.closeOnFocusLost = true
            contactsManager.setResult("containsUserEntity", undefined)
        }

        // A switch flipped in the person's drawer just before another
        // conversation opens acts on the drawer's person, then and there.
        function test_a_waiting_switch_acts_on_its_own_person_when_another_opens() {
            contactsManager.setResult("containsUserEntity", true)
            open("friend-2", HToType.SingleChat)
            mouseClick(part("singleSettingsButton"))
            var drawer = page.singleSettingsDrawer.object
            tryCompare(drawer, "isShowing", true, 3000)
            var mute = findChild(drawer, "muteSwitch")
            var before = mute.checked
            contactsManager.clearCalls()
            mouseClick(findChild(mute, "delaySwitch"))
            compare(mute.checked, !before)
            page.openSession("group-3", true)
            compare(contactsManager.calls.filter(function(c) { return c.indexOf("muteNotifications") === 0 }),
                    ["muteNotifications(friend-2," + !before + ")"])
            tryCompare(drawer, "opacity", 0, 3000)
            tryCompare(page, "isCurrentAccountLoading", false, 3000)
            contactsManager.setResult("containsUserEntity", undefined)
        }

        // The title's avatar shows its picture, not the default portrait.
        function test_avatar_shows_its_picture() {
            groupManager.groupIcon = "file://" + pictures[0]
            open("group-5", HToType.GroupChat)
            var avatar = part("titleAvatar")
            tryCompare(avatar, "source", "file://" + pictures[0], 5000)
            tryCompare(avatar, "status", Image.Ready, 5000)
            verify(avatar.imageItem.visible)
            groupManager.groupIcon = ""
        }

        // A crowned person's avatar in the title keeps its crown inside the
        // bar, and its ring ends above the bar's foot.
        function test_the_titles_crown_stays_inside_the_bar() {
            contactsManager.setResult("getChampflag", 1)
            contactsManager.setResult("getCrownType", 1)
            open("friend-2", HToType.SingleChat)
            var avatar = part("titleAvatar")
            var crown = findChild(avatar, "crownLoader")
            tryCompare(crown, "status", Loader.Ready)
            var bar = part("titleContainer")
            verify(crown.mapToItem(bar, 0, 0).y >= 0, "crown top " + crown.mapToItem(bar, 0, 0).y)
            verify(avatar.mapToItem(bar, 0, avatar.height).y + 4 <= bar.height)
            contactsManager.setResult("getChampflag", undefined)
            contactsManager.setResult("getCrownType", undefined)
        }

        // A remark the service took names the friend in the title at once.
        function test_a_remark_renames_the_title() {
            contactsManager.setResult("getName", "Bea")
            open("friend-2", HToType.SingleChat)
            tryCompare(part("titleName"), "text", "Bea")
            contactsManager.setResult("getName", "Bea (school)")
            contactsManager.setRemarkResult(0)
            compare(part("titleName").text, "Bea (school)")
            contactsManager.setResult("getName", undefined)
        }

        // Received bubbles are white: what stands under them is not.
        function test_a_received_bubble_stands_out_from_the_messages_ground() {
            open("friend-2", HToType.SingleChat)
            var ground = part("messageAreaBackground")
            verify(ground !== null)
            verify(ground.visible)
            verify(!Qt.colorEqual(ground.color, "#FFFFFF"), String(ground.color))
        }

        // The someone-@-me pill on opening a conversation: shown when the
        // last mention of the user is out of view, once per mention.
        function test_at_me_pill_on_opening_data() {
            return [
                { tag: "older than the rows shown", at: { id: 9001, index: 30 }, shown: true },
                { tag: "not loaded yet", at: { id: 9002, index: -1 }, shown: true },
                { tag: "in view", at: { id: 9003, index: 1 }, shown: false },
                { tag: "no mention", at: {}, shown: false }
            ]
        }

        function test_at_me_pill_on_opening(data) {
            var pill = part("someoneAtMe")
            sessionManager.setResult("lastAtMe", data.at)
            open("group-1", HToType.GroupChat, 40)
            compare(pill.hasAtMe, data.shown)
            if (data.shown)
                compare(pill.atMeIndex, data.at.index)
            // The same mention is pointed out once: opened again, no pill.
            open("group-2", HToType.GroupChat, 40)
            open("group-1", HToType.GroupChat, 40)
            compare(pill.hasAtMe, false)
            sessionManager.setResult("lastAtMe", undefined)
        }

        // A mention arriving in the open conversation: in view at the
        // bottom it needs no pill; pushed up by the messages after it before
        // the list moved, it brings the pill.
        function test_at_me_pill_on_arrival_data() {
            return [ { tag: "newest row", at: { id: 9101, index: 0 }, shown: false },
                     { tag: "pushed up", at: { id: 9102, index: 35 }, shown: true } ]
        }

        function test_at_me_pill_on_arrival(data) {
            open("group-3", HToType.GroupChat, 40)
            var pill = part("someoneAtMe")
            // The opening's read marking is done before the arrival.
            tryVerify(function() { return sessionManager.calls.indexOf("updateUnReadMsgCount()") >= 0 }, 2000)
            sessionManager.clearCalls()
            sessionManager.setResult("lastAtMe", data.at)
            sessionManager.listViewToEnd()
            tryVerify(function() { return sessionManager.calls.indexOf("updateUnReadMsgCount()") >= 0 }, 2000)
            compare(pill.hasAtMe, data.shown)
            sessionManager.setResult("lastAtMe", undefined)
        }

        // The positioning of the conversation left can come due after a
        // switch, before the rows of the one opened are shown (a busy machine
        // runs the page's timers late). It must not decide the pill: the
        // mention out of view in the conversation opened still brings it.
        function test_at_me_pill_after_a_late_positioning_of_the_last_conversation() {
            open("group-3", HToType.GroupChat, 40)
            var pill = part("someoneAtMe")
            sessionManager.setResult("lastAtMe", { id: 9201, index: 30 })
            page.openSession("group-1", true)
            part("positionTimer").triggered()
            tryCompare(page, "isCurrentAccountLoading", true)
            tryCompare(page, "isCurrentAccountLoading", false, 3000)
            compare(pill.hasAtMe, true)
            compare(pill.atMeIndex, 30)
            sessionManager.setResult("lastAtMe", undefined)
        }

        // The someone-@-me pill: a click clears the flag and shows the
        // mentioning message.
        function test_goto_at_me_shows_the_mention() {
            open("group-1", HToType.GroupChat, 40)
            var pill = part("someoneAtMe")
            sessionManager.setResult("getToLastAtMessage", 30)
            pill.show(30)
            tryCompare(pill.anchors, "rightMargin", 0)
            sessionManager.clearCalls()
            mouseClick(pill)
            compare(pill.hasAtMe, false)
            compare(sessionManager.calls, ["clearAtFlag(group-1)", "getToLastAtMessage()"])
            var row = list.itemAtIndex(30)
            verify(row !== null)
            var y = row.mapToItem(list, 0, 0).y
            verify(y >= 0 && y + row.height <= list.height + 1, "row 30 in view at " + y)
            sessionManager.setResult("getToLastAtMessage", undefined)
        }

        function test_mention_elsewhere_shows_a_desktop_note_data() {
            return [ { tag: "me", flag: 1, text: HTr.atMe }, { tag: "all", flag: 2, text: HTr.atAll }, { tag: "none", flag: 0 } ]
        }

        function test_mention_elsewhere_shows_a_desktop_note(data) {
            desktopAtSpy.clear()
            sessionManager.atMsgNotify("group-3", "Ann", "", data.flag)
            compare(desktopAtSpy.count, data.text === undefined ? 0 : 1)
            if (data.text !== undefined)
                compare([desktopAtSpy.signalArguments[0][0], desktopAtSpy.signalArguments[0][1],
                         desktopAtSpy.signalArguments[0][2]], ["Ann", data.text, "group-3"])
        }

        // The person's details arrived: the friend test asks the details from
        // now on, and the title is read again.
        function test_details_answer_refreshes_the_person() {
            contactsManager.setResult("getName", "Bea")
            open("friend-8", HToType.SingleChat)
            compare(page.isGetDetailResultFinished, false)
            contactsManager.setResult("getName", "Bea Renamed")
            contactsManager.getDetailResult("{}")
            compare(page.isGetDetailResultFinished, true)
            tryCompare(page, "currentName", "Bea Renamed", 2000)
            contactsManager.setResult("checkIsFriend", false)
            contactsManager.clearCalls()
            mouseClick(part("singleSettingsButton"))
            compare(contactsManager.calls, ["checkIsFriend(friend-8)"])
            open("group-1", HToType.GroupChat)
            contactsManager.getDetailResult("{}")
            compare(page.isGetDetailResultFinished, false)
        }

        // The file button opens the shared dialog; what it accepts for a
        // send goes out, file by file, and nothing it accepts for another use.
        function test_file_dialog_choices_are_sent() {
            var file = testSupport.writeFixture("report.txt", "6869")
            fileDialog.opened = 0
            mouseClick(part("sendFileButton"))
            compare(fileDialog.opened, 1)
            compare(fileDialog.openFileType, HOpenFileType.SendFile)
            fileDialog.fileUrls = [testSupport.fileUrl(file), testSupport.fileUrl(pictures[1])]
            fileDialog.acceptedAndVerified()
            compare(sends(), ["sendFileMsg(friend-1," + file + ",0)", "sendPicMsg(friend-1," + pictures[1] + ",0)"])
            fileDialog.openFileType = HOpenFileType.EditUserIcon
            fileDialog.acceptedAndVerified()
            compare(sends().length, 2)
        }

        // Banned members and everyone in a group that bans speech can't
        // open the file dialog either.
        function test_file_button_respects_the_ban() {
            open("group-1", HToType.GroupChat)
            groupManager.setResult("isBanuser", true)
            fileDialog.opened = 0
            mouseClick(part("sendFileButton"))
            compare(fileDialog.opened, 0)
            compare(part("warningRect").text, HTr.bannedSpeechYourself)
        }

        function test_empty_state_greets_by_time_data() {
            return [
                { tag: "05:00", time: [5, 0, 0], text: HTr.emptyTipMorning },
                { tag: "07:59:59", time: [7, 59, 59], text: HTr.emptyTipMorning },
                { tag: "08:00", time: [8, 0, 0], text: HTr.welcomeLabel + " " + HTr.vordaChat + "\n" + HTr.welcomeInfo },
                { tag: "11:00", time: [11, 0, 0], text: HTr.emptyTipAfternoon },
                { tag: "13:00", time: [13, 0, 0], text: HTr.welcomeLabel + " " + HTr.vordaChat + "\n" + HTr.welcomeInfo },
                { tag: "18:00", time: [18, 0, 0], text: HTr.emptyTipEvening },
                { tag: "00:00", time: [0, 0, 0], text: HTr.emptyTipMiddleNight },
                { tag: "04:59:59", time: [4, 59, 59], text: HTr.emptyTipMiddleNight }
            ]
        }

        function test_empty_state_greets_by_time(data) {
            var empty = part("emptyPage")
            verify(!empty.active)
            page.currentAccount = ""
            tryCompare(empty, "status", Loader.Ready)
            empty.now = new Date(2027, 0, 1, data.time[0], data.time[1], data.time[2])
            compare(findChild(empty.item, "emptyTip").text, data.text)
        }
    }
}
