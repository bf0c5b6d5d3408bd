import QtQuick 2.15
import "../commons"
import "../translator"

// The settings of a one-to-one chat, sliding in from the right: who it is,
// the remark, pin / block / mute switches and the rows that lead on (groups
// in common, make a group, clear the history, report, delete the friend).
// It reads the chat page's current* properties. During a re-login every
// action only warns about the network.
HRightSliderOutDrawer {
    id: singleChatDrawer
    objectName: "singleChatDrawer"

    property var remark: ""
    property var groupsInCommonCount: 0
    property bool openReportPopupWindow: false
    readonly property int remarkMaximumLength: 10

    // Runs the action unless a re-login is under way; says whether it ran.
    function whenOnline(action) {
        if (imLoginManager.isRelogin) {
            hGlobal.networkDisconnectWarning()
            return false
        }
        action()
        return true
    }

    function copy(text) {
        hClipboard.setText(text)
        waring(HTr.hasCopyed)
    }

    function startRemarkEditing() {
        whenOnline(function() {
            remarkInput.text = remarkText()
            remarkInput.visible = true
            remarkInput.forceActiveFocus()
            remarkInput.selectAll()
        })
    }

    function remarkText() {
        return String(remark || "")
    }

    function finishRemarkEditing() {
        if (!remarkInput.visible)
            return
        remarkInput.visible = false
        var text = remarkInput.text.trim()
        if (text === "" || text === remarkText())
            return
        whenOnline(function() {
            singleChatDrawer.remark = text
            contactsManager.setRemark(currentAccount, text)
        })
    }

    width: 360
    height: parent ? parent.height : 0

    onAboutToOpen: {
        remark = contactsManager.getRemark(currentAccount)
        topSwitch.checked = sessionListManager.checkTop(currentAccount)
        blockSwitch.checked = contactsManager.inBlackList(currentAccount)
        muteSwitch.checked = contactsManager.checkMute(currentAccount)
        contactsManager.getCommonGroups(currentAccount)
    }
    onClicked: finishRemarkEditing()
    onClosed: {
        groupsInCommonCount = 0
        openReportPopupWindow = false
        remarkInput.visible = false
    }

    Connections {
        target: contactsManager
        ignoreUnknownSignals: true
        function onGetCommonGroupsResult(count) { singleChatDrawer.groupsInCommonCount = count }
    }

    Connections {
        target: imLoginManager
        ignoreUnknownSignals: true
        function onGetTicketResult(result) {
            if (!singleChatDrawer.isShowing || !singleChatDrawer.openReportPopupWindow)
                return
            singleChatDrawer.openReportPopupWindow = false
            hGlobal.openReportPopupWindow(currentAccount, currentName, currentTotype, result)
        }
    }

    Connections {
        target: hGlobal
        function onAgreedToOneDelFriend() {
            if (!singleChatDrawer.isShowing)
                return
            singleChatDrawer.close()
            contactsManager.delFriend(currentAccount)
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "#FFFFFF"
        border.width: 1
        border.color: "#E4E4E4"

        Flickable {
            anchors.fill: parent
            contentHeight: drawerColumn.height + 40
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: drawerColumn
                x: 1
                y: 20
                width: parent.width - 2

                Item {
                    width: parent.width
                    height: 80
                    HRoundImage {
                        id: avatar
                        anchors.left: parent.left
                        anchors.leftMargin: 20
                        anchors.verticalCenter: parent.verticalCenter
                        width: 60
                        height: 60
                        source: String(currentIcon || "")
                        champflag: Number(currentChampFlag) || 0
                        crowntype: Number(currentCrowntype)
                        authtype: Number(currentAuthtype)
                    }
                    Column {
                        anchors.left: avatar.right
                        anchors.leftMargin: 14
                        anchors.right: parent.right
                        anchors.rightMargin: 20
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        CopyText {
                            objectName: "drawerName"
                            text: String(currentName || "")
                            font.pixelSize: 16
                            color: "#333333"
                        }
                        CopyText {
                            visible: String(currentLegalize || "") !== ""
                            text: HTr.legalize + " " + String(currentLegalize || "")
                        }
                        CopyText {
                            objectName: "drawerUid"
                            text: HTr.uid + ": " + String(currentUid || "")
                        }
                    }
                }

                CopyText {
                    objectName: "drawerIntroduction"
                    x: 20
                    width: parent.width - 40
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    maximumLineCount: 3
                    text: HTr.introduction + ": " + (String(currentSummery || "") !== "" ? String(currentSummery)
                                                                                        : HTr.lazyUser)
                }

                Item {
                    id: remarkRow
                    objectName: "remarkRow"
                    width: parent.width
                    height: 48
                    HText {
                        id: remarkLabel
                        objectName: "remarkLabel"
                        visible: !remarkInput.visible
                        anchors.left: parent.left
                        anchors.leftMargin: 20
                        anchors.verticalCenter: parent.verticalCenter
                        // The text's own width, measured apart from the label: the
                        // label's painted width shrinks with its elision.
                        width: Math.min(Math.ceil(remarkMetrics.advanceWidth) + 1, parent.width - 80)
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        font.pixelSize: 14
                        color: "#333333"
                        text: HTr.remark + ": " + singleChatDrawer.remarkText()
                    }
                    TextMetrics {
                        id: remarkMetrics
                        font: remarkLabel.font
                        text: remarkLabel.text
                    }
                    HImageBase {
                        objectName: "remarkEditIcon"
                        visible: !remarkInput.visible
                        anchors.left: remarkLabel.right
                        anchors.leftMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: 14
                        height: 14
                        sourceSize: Qt.size(28, 28)
                        source: "qrc:/images/session_page/group_info_edit.png"
                        MouseArea {
                            anchors.fill: parent
                            anchors.margins: -8
                            onClicked: singleChatDrawer.startRemarkEditing()
                        }
                    }
                    TextInput {
                        id: remarkInput
                        objectName: "remarkInput"
                        visible: false
                        anchors.left: parent.left
                        anchors.leftMargin: 20
                        anchors.right: remarkCounter.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        maximumLength: singleChatDrawer.remarkMaximumLength
                        selectByMouse: true
                        selectionColor: "#FAE100"
                        font.pixelSize: 14
                        color: "#333333"
                        Keys.onReturnPressed: {
                            if (!(event.modifiers & Qt.ControlModifier))
                                singleChatDrawer.finishRemarkEditing()
                        }
                        onActiveFocusChanged: {
                            if (!activeFocus)
                                singleChatDrawer.finishRemarkEditing()
                        }
                    }
                    Text {
                        id: remarkCounter
                        visible: remarkInput.visible
                        anchors.right: parent.right
                        anchors.rightMargin: 20
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: remarkInput.length >= singleChatDrawer.remarkMaximumLength ? "#EB5F48" : "#8E8E93"
                        text: remarkInput.length + "/" + singleChatDrawer.remarkMaximumLength
                    }
                }

                Line {}

                SwitchRow {
                    id: topSwitch
                    objectName: "topSwitch"
                    text: HTr.topSession
                    // Unpinning is always allowed; a pin past the limit is
                    // refused by the list (the page says why) and flips back.
                    onDelayTriggered: singleChatDrawer.whenOnline(function() {
                        var account = currentAccount
                        if (topSwitch.checked) {
                            sessionListManager.setTop(account)
                            topSwitch.checked = sessionListManager.checkTop(account)
                        } else {
                            sessionListManager.cancelTop(account)
                        }
                    })
                }
                SwitchRow {
                    id: blockSwitch
                    objectName: "blockSwitch"
                    text: HTr.blockUser
                    onDelayTriggered: singleChatDrawer.whenOnline(function() {
                        if (blockSwitch.checked)
                            contactsManager.addBlack(currentAccount)
                        else
                            contactsManager.removeBlack(currentAccount)
                    })
                }
                SwitchRow {
                    id: muteSwitch
                    objectName: "muteSwitch"
                    text: HTr.donotDisturb
                    onDelayTriggered: singleChatDrawer.whenOnline(function() {
                        contactsManager.muteNotifications(currentAccount, muteSwitch.checked)
                    })
                }

                Line {}

                ArrowRow {
                    objectName: "groupsInCommonRow"
                    text: HTr.groupsInCommon
                    value: String(singleChatDrawer.groupsInCommonCount)
                    active: singleChatDrawer.groupsInCommonCount > 0
                    onActivated: singleChatDrawer.whenOnline(function() { hGlobal.showGroupsInCommon() })
                }
                ArrowRow {
                    objectName: "addMembersRow"
                    text: HTr.addMembers
                    onActivated: singleChatDrawer.whenOnline(function() { hGlobal.addMembersForSingleChat() })
                }
                ArrowRow {
                    objectName: "clearHistoryRow"
                    text: HTr.clearHistory
                    onActivated: singleChatDrawer.whenOnline(function() {
                        willToClearHistoryAccount = currentAccount
                        hGlobal.requestClearHistory()
                    })
                }
                ArrowRow {
                    objectName: "reportRow"
                    text: HTr.report
                    onActivated: singleChatDrawer.whenOnline(function() {
                        singleChatDrawer.openReportPopupWindow = true
                        imLoginManager.getTicket()
                    })
                }
                ArrowRow {
                    objectName: "delFriendRow"
                    text: HTr.delFriend
                    onActivated: singleChatDrawer.whenOnline(function() { hGlobal.requestDelFriend() })
                }
            }
        }
    }

    // A line of text that a click copies.
    component CopyText: HText {
        id: copyText
        width: parent ? parent.width : 0
        elide: Text.ElideRight
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: "#8E8E93"
        MouseArea {
            anchors.fill: parent
            onClicked: singleChatDrawer.copy(copyText.text)
        }
    }

    component Line: Rectangle {
        x: 20
        width: (parent ? parent.width : 0) - 40
        height: 1
        color: "#F4F4F4"
    }

    // A switch row: it flips at once, the action follows a second later.
    component SwitchRow: Item {
        id: switchRow
        property alias text: label.text
        property alias checked: delaySwitch.checked
        property alias switchEnabled: delaySwitch.switchEnabled
        signal delayTriggered()
        width: parent ? parent.width : 0
        height: 48
        HText {
            id: label
            anchors.left: switchRow.left
            anchors.leftMargin: 20
            anchors.verticalCenter: switchRow.verticalCenter
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: "#333333"
        }
        HDelayTriggeredSwitch {
            id: delaySwitch
            objectName: "delaySwitch"
            anchors.right: switchRow.right
            anchors.rightMargin: 20
            anchors.verticalCenter: switchRow.verticalCenter
            onDelayTriggered: switchRow.delayTriggered()
        }
    }

    // A row leading on, 48 high; grey and inert when not active.
    component ArrowRow: Rectangle {
        id: arrowRow
        property string text: ""
        property string value: ""
        property bool active: true
        signal activated()
        width: parent ? parent.width : 0
        height: 48
        color: arrowArea.containsMouse && active ? "#F5F6F7" : "#FFFFFF"
        HText {
            anchors.left: arrowRow.left
            anchors.leftMargin: 20
            anchors.verticalCenter: arrowRow.verticalCenter
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: arrowRow.active ? "#333333" : "#8E8E93"
            text: arrowRow.text
        }
        HText {
            objectName: "rowValue"
            anchors.right: arrow.left
            anchors.rightMargin: 8
            anchors.verticalCenter: arrowRow.verticalCenter
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: arrowRow.active ? "#333333" : "#8E8E93"
            text: arrowRow.value
        }
        HImageBase {
            id: arrow
            objectName: "rowArrow"
            visible: arrowRow.active
            anchors.right: arrowRow.right
            anchors.rightMargin: 20
            anchors.verticalCenter: arrowRow.verticalCenter
            width: arrowRow.active ? 12 : 0
            height: 12
            sourceSize: Qt.size(24, 24)
            source: "qrc:/images/contact_page/tab_close.png"
        }
        MouseArea {
            id: arrowArea
            objectName: "rowArea"
            anchors.fill: arrowRow
            hoverEnabled: true
            onClicked: {
                if (arrowRow.active)
                    arrowRow.activated()
            }
        }
    }
}
