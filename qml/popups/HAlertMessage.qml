import QtQuick 2.9
import QtQuick.Controls 2.2
import HGlobal 1.0
import "../commons"
import "../settings"
import "../translator"

// The one confirmation and information box of the main window. It answers
// the request signals of hGlobal: the request that opened it is held in its
// reason, and each button sends that request's answer. A box closed without
// a button, or overwritten by a newer request, sends the request's cancel
// answer where the bus has one, so no requester waits for ever.
Popup {
    id: popup

    property string title: ""
    property string message: ""
    property string leftButtonText: ""
    property string rightButtonText: ""
    property string checkedLabelText: ""
    property bool isSingleButton: true
    property string twoButtonsReason: HSettings.none
    property string oneButtonsReason: HSettings.none
    property var params_array: null

    // Fields of one box: title, message, left, right (texts), check (the
    // check row's label), reason, params; two buttons when right is given.
    function showAlert(fields) {
        cancelPending()
        title = fields.title
        message = fields.message
        isSingleButton = fields.right === undefined
        leftButtonText = fields.left || ""
        rightButtonText = fields.right || ""
        checkedLabelText = fields.check || ""
        checkBox.checked = false
        params_array = fields.params || null
        twoButtonsReason = isSingleButton ? HSettings.none : fields.reason
        oneButtonsReason = isSingleButton && fields.reason ? fields.reason : HSettings.none
        if (fields.delayed)
            delayedOpen.restart()
        else
            open()
    }

    // The answer of a request that ends without its buttons.
    function cancelPending() {
        if (twoButtonsReason === "onRequestDeleteGroupMembers")
            hGlobal.canceledToDeleteGroupMembers()
        else if (twoButtonsReason === "onShowRequestRemoveBlacklistBeforeAddFriendPopupWindow" && params_array)
            hGlobal.canceledRemoveBlacklistBeforeAddFriend(params_array[0])
        resetRequest()
    }

    function resetRequest() {
        twoButtonsReason = HSettings.none
        oneButtonsReason = HSettings.none
        params_array = null
    }

    function singleButtonClicked() {
        switch (oneButtonsReason) {
        case "SelectUpToMaxContactsAndGroups": hGlobal.reshowForwardSelectPopupWindow(); break
        case "SelectUpToMaxManagersCount": hGlobal.reshowAddGroupManagerSelectPopupWindow(); break
        case "onNotGroupMember": hGlobal.notGroupMemberKnown(); break
        case "SelectUpToMaxBindingGroupsCount": hGlobal.reshowCrossGroupRemovalDuplicateMembersPopupWindow(); break
        }
        resetRequest()
        close()
    }

    function leftButtonClicked() {
        cancelPending()
        close()
    }

    function rightButtonClicked() {
        var reason = twoButtonsReason
        var params = params_array
        resetRequest()
        switch (reason) {
        case "onRequestLeaveGroup": hGlobal.agreedToLeaveGroup(); break
        case "onRequestDisbandGroup": hGlobal.alertWaitingShow(HAlertWaiting.DisbandGroup); break
        case "onRequestPublishOrNo": hGlobal.agreedToPublishGroupNotice(); break
        case "onRequestExitEditGroupNoticeOrNo": hGlobal.agreedToExitEditGroupNotice(); break
        case "onRequestClearGroupNoticeOrNo": hGlobal.agreedToClearGroupNotice(); break
        case "onRequestDeleteGroupMembers":
            hGlobal.agreedToDeleteGroupMembers(checkBox.checked)
            checkBox.checked = false
            break
        case "onRequestCanceledFixedOnTop": hGlobal.agreedToCanceledFixedOnTop(); break
        case "onRequestClearHistory": hGlobal.agreedToClearHistory(); break
        case "onRequestRemoveInactive": hGlobal.agreedToRemoveInactive(); break
        case "onRequestOneClickedExitGroup": hGlobal.agreedToOneClickedExitGroup(); break
        case "onRequestDelFriend": hGlobal.agreedToOneDelFriend(); break
        case "onShowRequestRemoveBlacklistBeforeAddFriendPopupWindow":
            if (params)
                removeBlacklistThenAdd(params[0], params[1])
            break
        }
        close()
    }

    // The add waits for the removal's result: both requests share one pool
    // of two workers, so an add sent beside the removal could be refused.
    function removeBlacklistThenAdd(account, verifyText) {
        if (account !== "" && verifyText !== "")
            pendingAdd.arm(account, verifyText)
        contactsManager.removeBlack(account)
        hGlobal.acceptRemoveBlacklistBeforeAddFriend(account)
    }

    QtObject {
        id: pendingAdd

        property string account: ""
        property string verifyText: ""
        property bool armed: false

        function arm(newAccount, newVerifyText) {
            account = newAccount
            verifyText = newVerifyText
            armed = true
        }

        function removeBlackResult(result) {
            if (!armed)
                return
            armed = false
            if (result === 0)
                contactsManager.addFriend(account, verifyText)
        }
    }

    Connections {
        target: typeof contactsManager !== "undefined" ? contactsManager : null
        ignoreUnknownSignals: true
        function onRemoveBlackResult(result) { pendingAdd.removeBlackResult(result) }
    }

    // The requests of hGlobal and the box each one shows.
    readonly property var requests: ({
        "requestLeaveGroup": function() {
            return { title: HTr.exitGroup, message: HTr.exitGroupTip, right: HTr.exit, reason: "onRequestLeaveGroup" } },
        "requestDisbandGroup": function() {
            return { title: HTr.disbandTargetGroup(groupManager.groupname), message: HTr.disbandGroupTip,
                     right: HTr.disband, reason: "onRequestDisbandGroup" } },
        "requestPublishOrNo": function() {
            return { title: HTr.groupNotice, message: HTr.requestPublishOrNo, right: HTr.publish,
                     reason: "onRequestPublishOrNo" } },
        "requestExitEditGroupNoticeOrNo": function() {
            return { title: HTr.groupNotice, message: HTr.requestExitEditGroupNoticeOrNo, left: HTr.continueEditing,
                     right: HTr.cancel, reason: "onRequestExitEditGroupNoticeOrNo" } },
        "requestClearGroupNoticeOrNo": function() {
            return { title: HTr.groupNotice, message: HTr.requestClearGroupNoticeOrNo, right: HTr.ok,
                     reason: "onRequestClearGroupNoticeOrNo" } },
        "requestDeleteGroupMembers": function() {
            return { title: HTr.delMembers, message: HTr.requestDelMembers, check: HTr.noLongerAcceptThemJoin,
                     left: HTr.cancel, right: HTr.ok, reason: "onRequestDeleteGroupMembers" } },
        "requestCanceledFixedOnTop": function() {
            return { title: HTr.canceledOnTop, message: HTr.requestCanceledFixedOnTop, right: HTr.ok,
                     reason: "onRequestCanceledFixedOnTop" } },
        "requestClearHistory": function() {
            return { title: HTr.clearHistory, message: HTr.requestClearHistory, left: HTr.cancel, right: HTr.ok,
                     reason: "onRequestClearHistory" } },
        "requestRemoveInactive": function(count) {
            return { title: HTr.removeInactiveMembers, message: HTr.requestRemoveInactiveMembers(count), right: HTr.ok,
                     reason: "onRequestRemoveInactive" } },
        "requestOneClickedExitGroup": function() {
            return { title: HTr.oneClickExitGroup, message: HTr.requestOneClickedExitGroup, right: HTr.ok,
                     reason: "onRequestOneClickedExitGroup" } },
        "requestDelFriend": function() {
            return { title: HTr.delFriend, message: HTr.delFriendTip, right: HTr.ok, reason: "onRequestDelFriend" } },
        "showRequestRemoveBlacklistBeforeAddFriendPopupWindow": function(account, verifyText) {
            return { title: HTr.addFriend, message: HTr.requestRemoveBlacklistBeforeAddFriend, right: HTr.ok,
                     reason: "onShowRequestRemoveBlacklistBeforeAddFriendPopupWindow",
                     params: [account, verifyText], delayed: true } },
        "addGroupMembersFailedMessage": function(failedMessage) {
            return { title: HTr.addGroupMembersFailed, message: failedMessage, delayed: true } },
        "selectUpToMaxBindingGroupsCount": function(selectableCount) {
            return { title: HTr.reachUpperLimit, message: HTr.reachGroupsUpperLimit(selectableCount),
                     reason: "SelectUpToMaxBindingGroupsCount" } },
        "selectUpToMaxManagersCount": function(selectableCount) {
            return { title: HTr.reachUpperLimit, message: HTr.reachManagersUpperLimit(selectableCount),
                     reason: "SelectUpToMaxManagersCount" } },
        "selectUpToMaxContactsAndGroups": function(maxValue) {
            return { title: HTr.reachUpperLimit, message: HTr.matchMaxTip(maxValue),
                     reason: "SelectUpToMaxContactsAndGroups" } },
        "notGroupMember": function() {
            return { title: HTr.notGroupMember, message: HTr.notGroupMemberTip, reason: "onNotGroupMember" } },
        "createGroupChatResultAlert": function(resultAlert) {
            return { title: HTr.addGroupTip, message: resultAlert } },
        "fileIsNotExists": function() { return { title: HTr.openFailed, message: HTr.openFileFailedTip } },
        "banSingleChat": function() { return { title: HTr.bannedSingleChat, message: HTr.bannedSingleChatTip } },
        "releaseChildGroupFaild": function() {
            return { title: HTr.releaseChildGroupFaild, message: HTr.releaseChildGroupFaildTip } },
        "noMemberForTransferGroup": function() { return { title: HTr.unableTransfer, message: HTr.unableTransferTip } },
        "noSyncToContactsPermission": function() {
            return { title: HTr.withoutPermission, message: HTr.withoutPermissionTip } },
        "disbandGroupNotifyMember": function() { return { title: HTr.disbanded, message: HTr.disbandedTip } },
        "disbandGroupSuccessed": function() {
            hGlobal.alertWaitingClose()
            return { title: HTr.disbandSuccessed, message: HTr.disbandSuccessedTip } },
        "disbandGroupFaild": function() {
            hGlobal.alertWaitingClose()
            return { title: HTr.disbandFaild, message: HTr.disbandFaildTip } },
        "leaveGroupSuccessed": function() { return { title: HTr.exitSuccessed, message: HTr.exitSuccessedTip } },
        "leaveGroupFaild": function() { return { title: HTr.exitFaild, message: HTr.exitFaildTip } },
        "functionIsDeveloping": function() {
            return { title: HTr.functionDeveloping, message: HTr.functionDevelopingTip } },
        "openGroupSettingsDrawerFaild": function() {
            return { title: HTr.openFailed, message: HTr.openGroupSettingsFailed } },
        "userInfoUpdateSuccessed": function() { return { title: HTr.updateSuccessed, message: HTr.updateSuccessedTip } },
        "messageInputTooLong": function() { return { title: HTr.messageTooLong, message: HTr.messageTooLongTip } }
    })

    property var handlers: []

    // The duplicate-member alert has a two-argument overload; a connection
    // made from JavaScript binds that one and loses the count, while this
    // handler binds the full signal, which both overloads raise (two
    // arguments give a count of 1).
    Connections {
        target: hGlobal
        function onAddMemberDuplicateAlert(userName, groupName, usrSize) {
            popup.showAlert({ title: HTr.faild, message: HTr.addMemberDuplicate(userName, groupName, usrSize) })
        }
    }

    // A button of the box's bottom row: the area that takes the click. Its
    // picture (label and pressed colour) is drawn in the growing face.
    component HAlertButton: MouseArea {
        property string text
        property color textColor

        cursorShape: Qt.PointingHandCursor
    }

    Component.onCompleted: {
        for (var name in requests) {
            var signal = hGlobal[name]
            if (signal === undefined || typeof signal.connect !== "function")
                continue
            var handler = (function(fields) {
                return function() { popup.showAlert(fields.apply(null, arguments)) }
            })(requests[name])
            signal.connect(handler)
            handlers.push({ signal: signal, handler: handler })
        }
    }
    Component.onDestruction: {
        for (var i = 0; i < handlers.length; ++i)
            handlers[i].signal.disconnect(handlers[i].handler)
        // Gone with its window (a logout) while showing: no box shows any more.
        if (visible)
            hGlobal.alertMessageShowing = false
    }

    Timer {
        id: delayedOpen
        interval: 200
        onTriggered: popup.open()
    }

    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    focus: true
    dim: false
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onVisibleChanged: {
        hGlobal.alertMessageShowing = visible
        if (!visible) {
            cancelPending()
            checkedLabelText = ""
            leftButtonText = ""
            rightButtonText = ""
            checkBox.checked = false
        }
    }
    onAboutToShow: face.scale = 0
    onOpened: scaleIn.restart()

    background: Rectangle {
        color: "#6E151515"
    }

    // The box takes clicks at its full size from the moment it shows: only
    // its face (background, texts, button labels) grows in, while the
    // buttons and the check row's area keep their final place, so a click
    // where a button is shown lands on it while the face still grows.
    contentItem: Item {
        HModalKeyboard {
            popup: popup
        }

        Item {
            id: box
            objectName: "alertBox"
            anchors.centerIn: parent
            width: 275
            height: 110 + messageText.height + (checkRow.visible ? checkRow.height + 8 : 0)

            Rectangle {
                id: face
                objectName: "alertFace"
                anchors.fill: parent
                radius: 5
                color: "#FFFFFF"
                clip: true

                NumberAnimation {
                    id: scaleIn
                    target: face
                    property: "scale"
                    from: 0
                    to: 1
                    duration: 500
                    easing.type: Easing.OutBack
                }

                Column {
                    id: column
                    anchors.top: parent.top
                    anchors.topMargin: 20
                    anchors.left: parent.left
                    anchors.right: parent.right
                    spacing: 8

                    Text {
                        objectName: "alertTitle"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.leftMargin: 17
                        anchors.rightMargin: 17
                        text: popup.title
                        textFormat: Text.PlainText
                        font.pixelSize: 14
                        color: "#333333"
                        elide: Text.ElideMiddle
                        horizontalAlignment: Text.AlignHCenter
                    }

                    Text {
                        id: messageText
                        objectName: "alertMessage"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: box.width - 40
                        text: popup.message
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: "#8E8E93"
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                        horizontalAlignment: Text.AlignHCenter
                    }

                    Row {
                        id: checkRow
                        objectName: "checkRow"
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 6
                        visible: popup.checkedLabelText !== ""

                        HCheckBox {
                            id: checkBox
                            objectName: "checkBox"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 13
                            height: 13
                        }

                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, box.width - 60)
                            text: popup.checkedLabelText
                            font.pixelSize: 12
                            color: "#8E8E93"
                            elide: Text.ElideRight
                        }
                    }
                }

                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 50
                    height: 1
                    color: "#F4F4F4"
                }

                Item {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: buttonRow.height

                    Repeater {
                        model: [singleButton, leftButton, rightButton]

                        Rectangle {
                            x: modelData.x
                            width: modelData.width
                            height: modelData.height
                            visible: modelData.visible
                            color: modelData.pressed ? "#ECECEC" : "transparent"

                            Text {
                                anchors.centerIn: parent
                                text: modelData.text
                                color: modelData.textColor
                                font.pixelSize: 14
                            }
                        }
                    }

                    Rectangle {
                        visible: !popup.isSingleButton
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 1
                        height: parent.height
                        color: "#F4F4F4"
                    }
                }
            }

            HHoveredMouseArea {
                objectName: "checkArea"
                x: column.x + checkRow.x - 5
                y: column.y + checkRow.y - 5
                width: checkRow.width + 10
                height: checkRow.height + 10
                visible: checkRow.visible
                onClicked: checkBox.checked = !checkBox.checked
            }

            Item {
                id: buttonRow
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 50

                HAlertButton {
                    id: singleButton
                    objectName: "singleButton"
                    visible: popup.isSingleButton
                    anchors.fill: parent
                    text: HTr.ok
                    textColor: "#333333"
                    onClicked: popup.singleButtonClicked()
                }

                HAlertButton {
                    id: leftButton
                    objectName: "leftButton"
                    visible: !popup.isSingleButton
                    anchors.left: parent.left
                    width: parent.width / 2
                    height: parent.height
                    text: popup.leftButtonText !== "" ? popup.leftButtonText : HTr.cancel
                    textColor: "#8E8E93"
                    onClicked: popup.leftButtonClicked()
                }

                HAlertButton {
                    id: rightButton
                    objectName: "rightButton"
                    visible: !popup.isSingleButton
                    anchors.right: parent.right
                    width: parent.width / 2
                    height: parent.height
                    text: popup.rightButtonText
                    textColor: "#333333"
                    onClicked: popup.rightButtonClicked()
                }
            }
        }
    }
}
