import QtQuick 2.9
import QtTest 1.2
import HGlobal 1.0
import "qrc:/qml/popups" as Popups
import "qrc:/qml/translator"

// The group code dialogs against a recording group manager of their own:
// what a typed code asks, how each reply of the lookup and of the join
// ends, what a failure shows, and how the set-code dialog reads the
// existing code.
Item {
    id: root
    width: 600
    height: 500

    // The dialogs reach these names before the root context's.
    property QtObject groupManager: QtObject {
        property string groupname: "Team <b>one</b>"
        property string groupIcon: ""
        property int title: 0
        property string code: ""
        property int countdown: 0
        property var calls: []

        signal getInfoByCodeResult(string result)
        signal setGroupInfoError(string errorMsg, int errorCode)
        signal getGroupByPasswordResult(int result, string groupid)
        signal joinGroupNotifyReceived(string groupid)
        signal setGroupInfoCodeResult(int result)

        function record(text) {
            var list = calls.slice()
            list.push(text)
            calls = list
        }
        function getInfoByCode(code) { record("getInfoByCode(" + code + ")") }
        function getGroupByPassword(code) { record("getGroupByPassword(" + code + ")") }
        function getGroupInfo(groupid) { record("getGroupInfo(" + groupid + ")") }
        function setGroupInfoCode(groupid, code) { record("setGroupInfoCode(" + groupid + "," + code + ")") }
        function requestGroupInfoCode(groupid) { record("requestGroupInfoCode(" + groupid + ")") }
        function removeGroupInfoCode(groupid) { record("removeGroupInfoCode(" + groupid + ")") }
    }
    property QtObject imLoginManager: QtObject {
        property bool isRelogin: false
    }
    property QtObject sessionManager: QtObject {
        property string currentSessionId: "7@group.vorda.test"
    }

    // Fresh dialogs for each test: a hidden window must not keep the keys.
    Component { id: enterDialogComponent; Popups.HCodeEnterGroupPopupWindow {} }
    Component { id: createDialogComponent; Popups.HCreateGroupCodePopupWindow {} }

    TestCase {
        id: testCase
        name: "GroupCodes"
        when: windowShown

        property var opened: []
        property var enterDialog: null
        property var createDialog: null

        function recordOpenChat(account, isGroup) {
            opened = opened.concat([account + "," + isGroup])
        }

        function initTestCase() {
            hGlobal.openChat.connect(recordOpenChat)
        }
        function cleanupTestCase() {
            hGlobal.openChat.disconnect(recordOpenChat)
        }
        function init() {
            groupManager.calls = []
            groupManager.code = ""
            groupManager.countdown = 0
            opened = []
            enterDialog = enterDialogComponent.createObject(root)
            createDialog = createDialogComponent.createObject(root)
        }
        function cleanup() {
            var info = enterDialog.groupCodeJoinGroupInfoPopupWindow
            if (info)
                info.close()
            enterDialog.close()
            createDialog.close()
            tryCompare(enterDialog, "visible", false)
            tryCompare(createDialog, "visible", false)
            enterDialog.destroy()
            createDialog.destroy()
        }

        function part(dialog, name) {
            return findChild(dialog.backgroundObject, name)
        }
        function type(dialog, digits) {
            var names = ["first", "second", "third", "fourth"]
            for (var i = 0; i < digits.length; ++i)
                part(dialog, names[i]).text = digits[i]
        }
        function boxes(dialog) {
            return ["first", "second", "third", "fourth"].map(function(name) { return part(dialog, name).text }).join("")
        }
        function resultText(dialog) {
            var line = part(dialog, "resultLine")
            return line.visible ? findChild(line, "resultText").text : ""
        }
        function openEnterDialog() {
            enterDialog.show()
            tryCompare(enterDialog, "visible", true)
        }
        function lookUp(digits) {
            openEnterDialog()
            type(enterDialog, digits)
            compare(groupManager.calls, ["getInfoByCode(" + digits + ")"])
            verify(enterDialog.isLoading)
            verify(!part(enterDialog, "codeRow").visible)
            groupManager.calls = []
        }
        function lookupReply(cmd, role, groupid) {
            return JSON.stringify({ cmd: cmd, role: role, groupid: groupid, groupname: "Weekend <i>dinner</i>",
                                    info: "Saturday", logo: "", title: 1, ownername: "Ann", ownerlogo: "" })
        }

        // ---- code entry ----

        function test_a_member_goes_straight_to_the_chat() {
            lookUp("4321")
            groupManager.getInfoByCodeResult(lookupReply("OK", 3, "5@group.vorda.test"))
            compare(opened, ["5@group.vorda.test,true"])
            compare(groupManager.calls, [])
            tryCompare(enterDialog, "visible", false)
            compare(enterDialog.groupCodeJoinGroupInfoPopupWindow, null)
        }

        function test_a_confirmed_join_opens_the_group_of_the_lookup() {
            lookUp("4321")
            groupManager.getInfoByCodeResult(lookupReply("OK", 0, "6@group.vorda.test"))
            var info = enterDialog.groupCodeJoinGroupInfoPopupWindow
            verify(info !== null)
            tryCompare(info, "visible", true)
            compare(findChild(info.backgroundObject, "groupName").text, "Weekend <i>dinner</i>")
            compare(findChild(info.backgroundObject, "ownerName").text, "Ann")
            findChild(info.backgroundObject, "confirmJoinButton").clicked()
            compare(groupManager.calls, ["getGroupByPassword(4321)"])
            compare(findChild(enterDialog.backgroundObject, "title").text, HTr.processing)
            verify(!part(enterDialog, "cancelButton").visible)
            tryCompare(enterDialog, "groupCodeJoinGroupInfoPopupWindow", null)
            groupManager.getGroupByPasswordResult(HGroupError.OK, "6@group.vorda.test")
            compare(opened, ["6@group.vorda.test,true"])
            tryCompare(enterDialog, "visible", false)
        }

        // The lookup said nothing usable: the join itself names the group.
        function test_a_join_without_a_usable_lookup_opens_the_group_the_join_names() {
            lookUp("4321")
            groupManager.getInfoByCodeResult(JSON.stringify({ cmd: "ERR_NOT_FOUND" }))
            compare(groupManager.calls, ["getGroupByPassword(4321)"])
            verify(enterDialog.isLoading)
            groupManager.getGroupByPasswordResult(HGroupError.OK, "8@group.vorda.test")
            compare(opened, ["8@group.vorda.test,true"])
        }

        function test_a_cancelled_confirmation_starts_over() {
            lookUp("4321")
            groupManager.getInfoByCodeResult(lookupReply("OK", 0, "6@group.vorda.test"))
            var info = enterDialog.groupCodeJoinGroupInfoPopupWindow
            tryCompare(info, "visible", true)
            findChild(info.backgroundObject, "cancelJoinButton").clicked()
            compare(groupManager.calls, [])
            compare(boxes(enterDialog), "")
            verify(!enterDialog.isLoading)
            compare(enterDialog.resultGroupid, "")
            verify(enterDialog.visible)
        }

        function test_a_refused_join_clears_the_boxes_and_says_why_data() {
            return [
                { tag: "wrong code", result: HGroupError.ErrorCode, message: "", text: HTr.codeError },
                { tag: "expired", result: HGroupError.Expired, message: "", text: HTr.codeExpired },
                { tag: "invite only", result: HGroupError.InviteOnly, message: "", text: HTr.codeInviteonly },
                { tag: "rejected", result: HGroupError.Deny, message: "", text: HTr.codeDeny },
                { tag: "server text", result: HGroupError.Other, message: "Too many tries", text: "Too many tries" },
                { tag: "unnamed code", result: 42, message: "Group is full", text: "Group is full" },
                { tag: "transport failure", result: HGroupError.Other, message: "",
                  text: HTr.checkNetworkConnection }
            ]
        }
        function test_a_refused_join_clears_the_boxes_and_says_why(data) {
            lookUp("4321")
            groupManager.getInfoByCodeResult(lookupReply("OK", 0, "6@group.vorda.test"))
            var info = enterDialog.groupCodeJoinGroupInfoPopupWindow
            tryCompare(info, "visible", true)
            findChild(info.backgroundObject, "confirmJoinButton").clicked()
            groupManager.getGroupByPasswordResult(data.result, data.message)
            compare(opened, [])
            compare(boxes(enterDialog), "")
            verify(!enterDialog.isLoading)
            verify(part(enterDialog, "codeRow").visible)
            compare(resultText(enterDialog), data.text)
            verify(part(enterDialog, "cancelButton").visible, "the button comes back")
            compare(findChild(enterDialog.backgroundObject, "title").text, HTr.enterCodeJoinGroup)
        }

        function test_a_failed_lookup_ends_the_waiting_data() {
            return [
                { tag: "transport", message: "", code: 7, text: HTr.checkNetworkConnection },
                { tag: "refused", message: "Service busy", code: 0, text: "Service busy" },
                { tag: "wrong code", message: "Not found", code: HGroupError.ErrorCode, text: HTr.codeError }
            ]
        }
        function test_a_failed_lookup_ends_the_waiting(data) {
            lookUp("4321")
            groupManager.setGroupInfoError(data.message, data.code)
            verify(!enterDialog.isLoading)
            compare(boxes(enterDialog), "")
            compare(resultText(enterDialog), data.text)
            verify(part(enterDialog, "cancelButton").visible)
            groupManager.setGroupInfoError("Late", 1)
            compare(resultText(enterDialog), data.text, "another command's failure is not this dialog's")
        }

        function test_a_long_message_grows_the_dialog_by_a_line_at_a_time() {
            lookUp("4321")
            groupManager.getInfoByCodeResult(JSON.stringify({ cmd: "ERR" }))
            groupManager.getGroupByPasswordResult(HGroupError.Other, "short")
            compare(enterDialog.tipsHeight, 20)
            compare(enterDialog.height, 270)
            type(enterDialog, "4321")
            groupManager.getInfoByCodeResult(JSON.stringify({ cmd: "ERR" }))
            var longText = new Array(40).join("too many wrong codes ")
            groupManager.getGroupByPasswordResult(HGroupError.Other, longText)
            var lines = findChild(part(enterDialog, "resultLine"), "resultText").lineCount
            verify(lines > 1)
            compare(enterDialog.tipsHeight, 20 * lines)
            compare(enterDialog.height, 250 + 20 * lines)
            verify(part(enterDialog, "resultLine").width <= enterDialog.width - 40)
        }

        function confirmJoin(groupid) {
            lookUp("4321")
            groupManager.getInfoByCodeResult(lookupReply("OK", 0, groupid))
            tryCompare(enterDialog.groupCodeJoinGroupInfoPopupWindow, "visible", true)
            findChild(enterDialog.groupCodeJoinGroupInfoPopupWindow.backgroundObject, "confirmJoinButton").clicked()
            groupManager.calls = []
        }

        // The join's answer says the owner must approve; the join notice
        // comes when he has.
        function test_an_approved_join_closes_the_waiting_dialog() {
            confirmJoin("6@group.vorda.test")
            groupManager.getGroupByPasswordResult(HGroupError.Other, "Waiting for the owner")
            compare(resultText(enterDialog), "Waiting for the owner")
            groupManager.joinGroupNotifyReceived("9@group.vorda.test")
            verify(enterDialog.visible, "another group's join")
            groupManager.joinGroupNotifyReceived("6@group.vorda.test")
            compare(groupManager.calls, ["getGroupInfo(6@group.vorda.test)"])
            tryCompare(enterDialog, "visible", false)
            compare(opened, [])
        }

        function test_a_join_notice_before_the_answer_leaves_the_answer_to_open_the_group() {
            confirmJoin("6@group.vorda.test")
            groupManager.joinGroupNotifyReceived("6@group.vorda.test")
            verify(enterDialog.visible)
            groupManager.getGroupByPasswordResult(HGroupError.OK, "6@group.vorda.test")
            compare(opened, ["6@group.vorda.test,true"])
            tryCompare(enterDialog, "visible", false)
        }

        function test_backspace_in_an_empty_box_moves_back_without_deleting() {
            openEnterDialog()
            tryVerify(function() { return part(enterDialog, "first").activeFocus }, 5000, "the dialog takes the keyboard")
            type(enterDialog, "4")
            verify(part(enterDialog, "second").activeFocus)
            keyClick(Qt.Key_Backspace)
            verify(part(enterDialog, "first").activeFocus)
            compare(boxes(enterDialog), "4")
            keyClick(Qt.Key_Delete)
            verify(part(enterDialog, "second").activeFocus, "Delete at the end goes on to the next box")
            compare(part(enterDialog, "second").cursorPosition, 0)
            keyClick(Qt.Key_Backspace)
            keyClick(Qt.Key_Home)
            keyClick(Qt.Key_Delete)
            compare(boxes(enterDialog), "", "Delete at the start clears the box")
            keyClick(Qt.Key_7)
            verify(part(enterDialog, "second").activeFocus)
            compare(boxes(enterDialog), "7")
        }

        function test_nothing_is_asked_during_a_re_login() {
            var warnings = 0
            var warn = function() { warnings += 1 }
            hGlobal.networkDisconnectWarning.connect(warn)
            imLoginManager.isRelogin = true
            openEnterDialog()
            type(enterDialog, "4321")
            openCreateDialog("", 0)
            type(createDialog, "1234")
            actionButton().clicked()
            imLoginManager.isRelogin = false
            hGlobal.networkDisconnectWarning.disconnect(warn)
            compare(groupManager.calls, [])
            compare(warnings, 2)
            tryVerify(function() { return boxes(enterDialog) === "" })
            verify(!enterDialog.isLoading)
            verify(!createDialog.isLoading)
        }

        // ---- setting a code ----

        function openCreateDialog(code, countdown) {
            groupManager.code = code
            groupManager.countdown = countdown
            createDialog.show()
            tryCompare(createDialog, "visible", true)
        }
        function actionButton() {
            return part(createDialog, "actionButton")
        }

        function test_an_existing_code_fills_the_boxes_and_shows_its_time_left() {
            openCreateDialog("4321", 7200)
            compare(boxes(createDialog), "4321")
            compare(groupManager.calls, ["requestGroupInfoCode(7@group.vorda.test)"])
            compare(resultText(createDialog), HTr.timeLeft + " 02:00")
            compare(actionButton().text, HTr.close)
            tryVerify(function() { return part(createDialog, "first").activeFocus }, 5000, "the dialog takes the keyboard")
        }

        function test_the_typed_code_chooses_the_action_data() {
            return [
                { tag: "no code yet", existing: "", countdown: 0, typed: "1234", text: HTr.createGroupCode, asks: [] },
                { tag: "expired code", existing: "1234", countdown: 0, typed: "1234", text: HTr.createGroupCode,
                  asks: [] },
                { tag: "another code", existing: "4321", countdown: 60, typed: "1234", text: HTr.changeGroupCode,
                  asks: [] },
                { tag: "the same code", existing: "0042", countdown: 60, typed: "0042", text: HTr.close,
                  asks: ["requestGroupInfoCode(7@group.vorda.test)"] },
                { tag: "incomplete", existing: "", countdown: 0, typed: "123", text: HTr.close, asks: [] }
            ]
        }
        function test_the_typed_code_chooses_the_action(data) {
            openCreateDialog(data.existing, data.countdown)
            for (var i = 0; i < 4; ++i)
                part(createDialog, ["first", "second", "third", "fourth"][i]).clear()
            groupManager.calls = []
            type(createDialog, data.typed)
            compare(actionButton().text, data.text)
            compare(groupManager.calls, data.asks)
        }

        function test_a_set_code_reply_ends_the_loading_data() {
            return [
                { tag: "set", reply: "result", value: HGroupError.OK, text: HTr.timeLeft + " ", button: HTr.close },
                { tag: "taken", reply: "result", value: HGroupError.Conflict, text: HTr.codeConflict,
                  button: HTr.close },
                // The group manager reports a refusal as its result and then
                // as an error with the server's text, which the dialog shows
                // only where the result has no text of its own.
                { tag: "taken, result then error", reply: "both", value: HGroupError.Conflict,
                  message: "held by another group", text: HTr.codeConflict, button: HTr.close },
                { tag: "refused, result then error", reply: "both", value: HGroupError.Other,
                  message: "Not allowed", text: "Not allowed", button: HTr.close },
                // A failure leaves the code to send again.
                { tag: "server text", reply: "error", message: "Not allowed", value: 0, text: "Not allowed",
                  button: HTr.createGroupCode },
                { tag: "transport failure", reply: "error", message: "", value: 7, text: HTr.checkNetworkConnection,
                  button: HTr.createGroupCode }
            ]
        }
        function test_a_set_code_reply_ends_the_loading(data) {
            openCreateDialog("", 0)
            type(createDialog, "1234")
            groupManager.calls = []
            actionButton().clicked()
            compare(groupManager.calls, ["setGroupInfoCode(7@group.vorda.test,1234)"])
            verify(createDialog.isLoading)
            verify(!part(createDialog, "codeRow").visible)
            if (data.reply !== "error")
                groupManager.setGroupInfoCodeResult(data.value)
            if (data.reply !== "result")
                groupManager.setGroupInfoError(data.message, data.value)
            verify(!createDialog.isLoading)
            verify(part(createDialog, "codeRow").visible)
            compare(resultText(createDialog), data.text)
            compare(actionButton().text, data.button)
        }

        function test_six_clicks_on_the_avatar_remove_the_code() {
            openCreateDialog("4321", 60)
            var avatar = part(createDialog, "groupAvatar")
            for (var i = 0; i < 5; ++i)
                mouseClick(avatar)
            compare(groupManager.calls.indexOf("removeGroupInfoCode(7@group.vorda.test)"), -1)
            mouseClick(avatar)
            verify(groupManager.calls.indexOf("removeGroupInfoCode(7@group.vorda.test)") >= 0)
        }

        function test_closing_clears_the_dialog_and_asks_for_the_current_code() {
            openCreateDialog("", 0)
            type(createDialog, "12")
            groupManager.calls = []
            createDialog.close()
            tryCompare(createDialog, "visible", false)
            compare(boxes(createDialog), "")
            compare(groupManager.calls, ["requestGroupInfoCode(7@group.vorda.test)"])
        }
    }
}
