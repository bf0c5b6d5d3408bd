import QtQuick 2.9
import QtQuick.Controls 2.2
import QtTest 1.2
import HGlobal 1.0
import "qrc:/qml/popups" as Popups
import "qrc:/qml/translator"
import "shown_as_typed.js" as Typed

// The one alert box and the busy overlay: what each request of hGlobal
// shows, what each button answers, and that a request ended without its
// buttons still gets its cancel answer.
Item {
    id: root
    width: 600
    height: 500

    Item {
        id: host
        width: 400
        height: 400

        Popups.HAlertMessage { id: alert }
        Popups.HAlertWaiting { id: waiting }
    }

    TestCase {
        id: testCase
        name: "Alerts"
        when: windowShown

        property var answers: []
        property var listeners: []

        readonly property var answerSignals: [
            "agreedToLeaveGroup", "alertWaitingShow", "agreedToDisbandGroup", "agreedToPublishGroupNotice",
            "agreedToExitEditGroupNotice", "agreedToClearGroupNotice", "agreedToDeleteGroupMembers",
            "canceledToDeleteGroupMembers", "agreedToCanceledFixedOnTop", "agreedToClearHistory",
            "agreedToRemoveInactive", "agreedToOneClickedExitGroup", "agreedToOneDelFriend",
            "acceptRemoveBlacklistBeforeAddFriend", "canceledRemoveBlacklistBeforeAddFriend",
            "reshowForwardSelectPopupWindow", "reshowAddGroupManagerSelectPopupWindow", "notGroupMemberKnown",
            "reshowCrossGroupRemovalDuplicateMembersPopupWindow", "alertWaitingClose"]

        function initTestCase() {
            classManager.createPostClass()
            groupManager.groupname = "Team"
            for (var i = 0; i < answerSignals.length; ++i) {
                var listener = (function(name) {
                    return function() {
                        var args = []
                        for (var j = 0; j < arguments.length; ++j)
                            args.push(String(arguments[j]))
                        testCase.answers.push(name + "(" + args.join(",") + ")")
                    }
                })(answerSignals[i])
                hGlobal[answerSignals[i]].connect(listener)
                listeners.push({ name: answerSignals[i], listener: listener })
            }
        }

        function cleanupTestCase() {
            for (var i = 0; i < listeners.length; ++i)
                hGlobal[listeners[i].name].disconnect(listeners[i].listener)
        }

        function init() {
            answers = []
            contactsManager.clearCalls()
        }

        function cleanup() {
            alert.close()
            waiting.close()
            tryCompare(alert, "visible", false)
            tryCompare(waiting, "visible", false)
            tryCompare(hGlobal, "alertMessageShowing", false)
        }

        function part(name) {
            return findChild(alert.contentItem, name)
        }

        function showRequest(signalName, args) {
            hGlobal[signalName].apply(hGlobal, args || [])
            tryCompare(alert, "opened", true)
            compare(hGlobal.alertMessageShowing, true)
        }

        // The centre of an item where its layout puts it, ignoring the
        // scale of anything above it: where its picture ends up.
        function laidOutCentre(item) {
            var x = item.width / 2
            var y = item.height / 2
            for (var i = item; i; i = i.parent) {
                x += i.x
                y += i.y
            }
            return root.mapFromItem(null, x, y)
        }

        function test_each_request_shows_its_box_and_its_button_answers_data() {
            return [
                { tag: "leave group", signal: "requestLeaveGroup", title: HTr.exitGroup, message: HTr.exitGroupTip,
                  left: HTr.cancel, right: HTr.exit, reason: "onRequestLeaveGroup", answer: ["agreedToLeaveGroup()"] },
                { tag: "disband group", signal: "requestDisbandGroup", title: HTr.disbandTargetGroup("Team"),
                  message: HTr.disbandGroupTip, left: HTr.cancel, right: HTr.disband, reason: "onRequestDisbandGroup",
                  answer: ["alertWaitingShow(0)", "agreedToDisbandGroup()"] },
                { tag: "publish notice", signal: "requestPublishOrNo", title: HTr.groupNotice,
                  message: HTr.requestPublishOrNo, left: HTr.cancel, right: HTr.publish, reason: "onRequestPublishOrNo",
                  answer: ["agreedToPublishGroupNotice()"] },
                { tag: "leave notice editor", signal: "requestExitEditGroupNoticeOrNo", title: HTr.groupNotice,
                  message: HTr.requestExitEditGroupNoticeOrNo, left: HTr.continueEditing, right: HTr.cancel,
                  reason: "onRequestExitEditGroupNoticeOrNo", answer: ["agreedToExitEditGroupNotice()"] },
                { tag: "clear notice", signal: "requestClearGroupNoticeOrNo", title: HTr.groupNotice,
                  message: HTr.requestClearGroupNoticeOrNo, left: HTr.cancel, right: HTr.ok,
                  reason: "onRequestClearGroupNoticeOrNo", answer: ["agreedToClearGroupNotice()"] },
                { tag: "delete members", signal: "requestDeleteGroupMembers", title: HTr.delMembers,
                  message: HTr.requestDelMembers, left: HTr.cancel, right: HTr.ok, check: HTr.noLongerAcceptThemJoin,
                  reason: "onRequestDeleteGroupMembers", answer: ["agreedToDeleteGroupMembers(false)"],
                  leftAnswer: ["canceledToDeleteGroupMembers()"] },
                { tag: "unpin", signal: "requestCanceledFixedOnTop", title: HTr.canceledOnTop,
                  message: HTr.requestCanceledFixedOnTop, left: HTr.cancel, right: HTr.ok,
                  reason: "onRequestCanceledFixedOnTop", answer: ["agreedToCanceledFixedOnTop()"] },
                { tag: "clear history", signal: "requestClearHistory", title: HTr.clearHistory,
                  message: HTr.requestClearHistory, left: HTr.cancel, right: HTr.ok, reason: "onRequestClearHistory",
                  answer: ["agreedToClearHistory()"] },
                { tag: "remove inactive", signal: "requestRemoveInactive", args: [7], title: HTr.removeInactiveMembers,
                  message: HTr.requestRemoveInactiveMembers(7), left: HTr.cancel, right: HTr.ok,
                  reason: "onRequestRemoveInactive", answer: ["agreedToRemoveInactive()"] },
                { tag: "leave all groups", signal: "requestOneClickedExitGroup", title: HTr.oneClickExitGroup,
                  message: HTr.requestOneClickedExitGroup, left: HTr.cancel, right: HTr.ok,
                  reason: "onRequestOneClickedExitGroup", answer: ["agreedToOneClickedExitGroup()"] },
                { tag: "delete friend", signal: "requestDelFriend", title: HTr.delFriend, message: HTr.delFriendTip,
                  left: HTr.cancel, right: HTr.ok, reason: "onRequestDelFriend", answer: ["agreedToOneDelFriend()"] },
                { tag: "unblock before adding", signal: "showRequestRemoveBlacklistBeforeAddFriendPopupWindow",
                  args: ["20001@vorda.test", "hello"], title: HTr.addFriend,
                  message: HTr.requestRemoveBlacklistBeforeAddFriend, left: HTr.cancel, right: HTr.ok,
                  reason: "onShowRequestRemoveBlacklistBeforeAddFriendPopupWindow",
                  answer: ["acceptRemoveBlacklistBeforeAddFriend(20001@vorda.test)"],
                  leftAnswer: ["canceledRemoveBlacklistBeforeAddFriend(20001@vorda.test)"] },
                { tag: "members not added", signal: "addGroupMembersFailedMessage", args: ["two failed"],
                  title: HTr.addGroupMembersFailed, message: "two failed", answer: [] },
                { tag: "duplicate member, one", signal: "addMemberDuplicateAlert", args: ["Ann", "Team"],
                  title: HTr.faild, message: HTr.addMemberDuplicate("Ann", "Team", 1), answer: [] },
                { tag: "duplicate members, several", signal: "addMemberDuplicateAlert", args: ["Ann", "Team", 3],
                  title: HTr.faild, message: HTr.addMemberDuplicate("Ann", "Team", 3), answer: [] },
                { tag: "binding groups limit", signal: "selectUpToMaxBindingGroupsCount", args: [4],
                  title: HTr.reachUpperLimit, message: HTr.reachGroupsUpperLimit(4),
                  reason: "SelectUpToMaxBindingGroupsCount",
                  answer: ["reshowCrossGroupRemovalDuplicateMembersPopupWindow()"] },
                { tag: "managers limit", signal: "selectUpToMaxManagersCount", args: [2], title: HTr.reachUpperLimit,
                  message: HTr.reachManagersUpperLimit(2), reason: "SelectUpToMaxManagersCount",
                  answer: ["reshowAddGroupManagerSelectPopupWindow()"] },
                { tag: "forward limit", signal: "selectUpToMaxContactsAndGroups", args: [9], title: HTr.reachUpperLimit,
                  message: HTr.matchMaxTip(9), reason: "SelectUpToMaxContactsAndGroups",
                  answer: ["reshowForwardSelectPopupWindow()"] },
                { tag: "not a member", signal: "notGroupMember", title: HTr.notGroupMember,
                  message: HTr.notGroupMemberTip, reason: "onNotGroupMember", answer: ["notGroupMemberKnown()"] },
                { tag: "group created", signal: "createGroupChatResultAlert", args: ["created"], title: HTr.addGroupTip,
                  message: "created", answer: [] },
                { tag: "file missing", signal: "fileIsNotExists", title: HTr.openFailed, message: HTr.openFileFailedTip,
                  answer: [] },
                { tag: "single chat banned", signal: "banSingleChat", title: HTr.bannedSingleChat,
                  message: HTr.bannedSingleChatTip, answer: [] },
                { tag: "release child failed", signal: "releaseChildGroupFaild", title: HTr.releaseChildGroupFaild,
                  message: HTr.releaseChildGroupFaildTip, answer: [] },
                { tag: "nobody to transfer to", signal: "noMemberForTransferGroup", title: HTr.unableTransfer,
                  message: HTr.unableTransferTip, answer: [] },
                { tag: "no sync permission", signal: "noSyncToContactsPermission", title: HTr.withoutPermission,
                  message: HTr.withoutPermissionTip, answer: [] },
                { tag: "group disbanded", signal: "disbandGroupNotifyMember", title: HTr.disbanded,
                  message: HTr.disbandedTip, answer: [] },
                { tag: "disband succeeded", signal: "disbandGroupSuccessed", title: HTr.disbandSuccessed,
                  message: HTr.disbandSuccessedTip, before: ["alertWaitingClose()"], answer: [] },
                { tag: "disband failed", signal: "disbandGroupFaild", title: HTr.disbandFaild,
                  message: HTr.disbandFaildTip, before: ["alertWaitingClose()"], answer: [] },
                { tag: "left group", signal: "leaveGroupSuccessed", title: HTr.exitSuccessed,
                  message: HTr.exitSuccessedTip, answer: [] },
                { tag: "leaving failed", signal: "leaveGroupFaild", title: HTr.exitFaild, message: HTr.exitFaildTip,
                  answer: [] },
                { tag: "function developing", signal: "functionIsDeveloping", title: HTr.functionDeveloping,
                  message: HTr.functionDevelopingTip, answer: [] },
                { tag: "settings drawer failed", signal: "openGroupSettingsDrawerFaild", title: HTr.openFailed,
                  message: HTr.openGroupSettingsFailed, answer: [] },
                { tag: "profile updated", signal: "userInfoUpdateSuccessed", title: HTr.updateSuccessed,
                  message: HTr.updateSuccessedTip, answer: [] },
                { tag: "message too long", signal: "messageInputTooLong", title: HTr.messageTooLong,
                  message: HTr.messageTooLongTip, answer: [] }
            ]
        }

        function test_each_request_shows_its_box_and_its_button_answers(data) {
            for (var pass = 0; pass < (data.right ? 2 : 1); ++pass) {
                var useLeft = pass === 1
                answers = []
                showRequest(data.signal, data.args)
                compare(answers, data.before || [])
                answers = []
                compare(part("alertTitle").text, data.title)
                compare(part("alertMessage").text, data.message)
                compare(part("checkRow").visible, data.check !== undefined)
                if (data.check !== undefined)
                    compare(alert.checkedLabelText, data.check)
                if (data.right) {
                    verify(!part("singleButton").visible)
                    compare(part("leftButton").text, data.left)
                    compare(part("rightButton").text, data.right)
                    compare(alert.twoButtonsReason, data.reason)
                    compare(alert.oneButtonsReason, "NONE")
                    mouseClick(part(useLeft ? "leftButton" : "rightButton"))
                } else {
                    verify(part("singleButton").visible)
                    verify(!part("leftButton").visible)
                    compare(alert.oneButtonsReason, data.reason || "NONE")
                    mouseClick(part("singleButton"))
                }
                tryCompare(alert, "visible", false)
                // Nested answers are recorded innermost first: compare them as sets.
                compare(answers.slice().sort(), (useLeft ? (data.leftAnswer || []) : data.answer).slice().sort())
                compare(alert.twoButtonsReason, "NONE")
                compare(alert.oneButtonsReason, "NONE")
                compare(hGlobal.alertMessageShowing, false)
                waiting.close()
            }
        }

        function test_names_and_server_texts_show_as_typed_data() {
            var rows = []
            for (var i = 0; i < Typed.remoteNames.length; ++i) {
                var n = Typed.remoteNames[i]
                rows.push({ tag: "group name in the title, " + n.tag, signal: "requestDisbandGroup", group: n.name,
                            label: "alertTitle", shown: HTr.disbandTargetGroup(n.name) })
                rows.push({ tag: "member and group names, " + n.tag, signal: "addMemberDuplicateAlert",
                            args: [n.name, n.name], label: "alertMessage",
                            shown: HTr.addMemberDuplicate(n.name, n.name, 1) })
                rows.push({ tag: "server text, " + n.tag, signal: "addGroupMembersFailedMessage", args: [n.name],
                            label: "alertMessage", shown: n.name })
            }
            return rows
        }

        function test_names_and_server_texts_show_as_typed(data) {
            groupManager.groupname = data.group || "Team"
            showRequest(data.signal, data.args)
            groupManager.groupname = "Team"
            var label = part(data.label)
            compare(label.text, data.shown)
            compare(Typed.layoutOf(label), Typed.plainLayoutOf(label))
        }

        function test_a_request_ended_without_its_buttons_gets_its_cancel_answer_data() {
            return [
                { tag: "delete members, Escape", signal: "requestDeleteGroupMembers", close: "escape",
                  answer: ["canceledToDeleteGroupMembers()"] },
                { tag: "delete members, press outside", signal: "requestDeleteGroupMembers", close: "outside",
                  answer: ["canceledToDeleteGroupMembers()"] },
                { tag: "delete members, newer request", signal: "requestDeleteGroupMembers", close: "newer",
                  answer: ["canceledToDeleteGroupMembers()"] },
                { tag: "unblock, Escape", signal: "showRequestRemoveBlacklistBeforeAddFriendPopupWindow",
                  args: ["20001@vorda.test", "hi"], close: "escape",
                  answer: ["canceledRemoveBlacklistBeforeAddFriend(20001@vorda.test)"] },
                { tag: "unblock, newer request", signal: "showRequestRemoveBlacklistBeforeAddFriendPopupWindow",
                  args: ["20001@vorda.test", "hi"], close: "newer",
                  answer: ["canceledRemoveBlacklistBeforeAddFriend(20001@vorda.test)"] },
                { tag: "leave group, Escape", signal: "requestLeaveGroup", close: "escape", answer: [] },
                { tag: "leave group, press outside", signal: "requestLeaveGroup", close: "outside", answer: [] }
            ]
        }

        function test_a_request_ended_without_its_buttons_gets_its_cancel_answer(data) {
            showRequest(data.signal, data.args)
            if (data.close === "escape") {
                keyClick(Qt.Key_Escape)
                tryCompare(alert, "visible", false)
            } else if (data.close === "outside") {
                mouseClick(root, 550, 450)
                tryCompare(alert, "visible", false)
            } else {
                hGlobal.requestClearHistory()
                compare(alert.twoButtonsReason, "onRequestClearHistory")
            }
            compare(answers, data.answer)
            compare(contactsManager.calls, [])
            if (data.close === "newer") {
                answers = []
                mouseClick(part("rightButton"))
                tryCompare(alert, "visible", false)
                compare(answers, ["agreedToClearHistory()"])
            }
        }

        // A click where a button is shown, made as soon as the box opens and
        // while it still grows in, is that button's click.
        function test_a_click_as_soon_as_the_box_opens_is_taken_data() {
            return [
                { tag: "single button", signal: "notGroupMember", target: "singleButton",
                  answer: ["notGroupMemberKnown()"], closes: true },
                { tag: "right button", signal: "requestClearHistory", target: "rightButton",
                  answer: ["agreedToClearHistory()"], closes: true },
                { tag: "left button", signal: "requestDeleteGroupMembers", target: "leftButton",
                  answer: ["canceledToDeleteGroupMembers()"], closes: true },
                { tag: "check row", signal: "requestDeleteGroupMembers", target: "checkArea", answer: [],
                  closes: false }
            ]
        }

        function test_a_click_as_soon_as_the_box_opens_is_taken(data) {
            hGlobal[data.signal]()
            tryCompare(alert, "opened", true)
            var title = part("alertTitle")
            var drawn = title.mapToItem(root, title.width, 0).x - title.mapToItem(root, 0, 0).x
            verify(drawn < title.width, "the box still grows in: its title is drawn " + drawn + " wide")
            var place = laidOutCentre(part(data.target))
            mouseClick(root, place.x, place.y)
            compare(answers, data.answer)
            compare(alert.visible, !data.closes)
            compare(part("checkBox").checked, !data.closes)
        }

        function test_a_checked_delete_agrees_with_true_and_the_next_starts_unchecked() {
            showRequest("requestDeleteGroupMembers")
            var checkBox = part("checkBox")
            compare(checkBox.checked, false)
            mouseClick(part("checkArea"))
            compare(checkBox.checked, true)
            mouseClick(part("rightButton"))
            tryCompare(alert, "visible", false)
            compare(answers, ["agreedToDeleteGroupMembers(true)"])
            showRequest("requestDeleteGroupMembers")
            compare(checkBox.checked, false)
        }

        function test_the_friend_is_added_only_after_the_blacklist_removal_succeeded_data() {
            return [
                { tag: "removed", verifyText: "hello", result: 0,
                  calls: ["removeBlack(20001@vorda.test)", "addFriend(20001@vorda.test,hello)"] },
                { tag: "removal failed", verifyText: "hello", result: 1, calls: ["removeBlack(20001@vorda.test)"] },
                { tag: "nothing to send", verifyText: "", result: 0, calls: ["removeBlack(20001@vorda.test)"] }
            ]
        }

        function test_the_friend_is_added_only_after_the_blacklist_removal_succeeded(data) {
            showRequest("showRequestRemoveBlacklistBeforeAddFriendPopupWindow", ["20001@vorda.test", data.verifyText])
            mouseClick(part("rightButton"))
            tryCompare(alert, "visible", false)
            compare(contactsManager.calls, ["removeBlack(20001@vorda.test)"])
            compare(answers, ["acceptRemoveBlacklistBeforeAddFriend(20001@vorda.test)"])
            contactsManager.removeBlackResult(data.result)
            compare(contactsManager.calls, data.calls)
            contactsManager.removeBlackResult(0)
            compare(contactsManager.calls, data.calls, "a later result sends nothing")
        }

        function test_a_disbanding_without_result_ends_as_a_failure() {
            waiting.resultTimeout = 300
            showRequest("requestDisbandGroup")
            mouseClick(part("rightButton"))
            tryCompare(waiting, "opened", true)
            compare(answers.slice().sort(), ["agreedToDisbandGroup()", "alertWaitingShow(0)"])
            tryCompare(alert, "opened", true, 5000)
            compare(part("alertTitle").text, HTr.disbandFaild)
            verify(!waiting.visible)
            compare(answers.slice().sort(), ["agreedToDisbandGroup()", "alertWaitingClose()", "alertWaitingShow(0)"])
            waiting.resultTimeout = 60000
        }
    }
}
