import QtQuick 2.9
import HGlobal 1.0
import "../commons"
import "../settings"
import "../translator"

// A manager sets, changes or looks at the open group's four-digit code.
HDialog {
    id: createGroupCodePopupWindow
    objectName: "createGroupCodeWindow"

    readonly property int statusNone: 0
    readonly property int statusCreate: 1
    readonly property int statusChange: 2
    property int currentStatus: statusNone
    property bool isLoading: false
    readonly property string code: first.text + second.text + third.text + fourth.text
    readonly property bool codeIsEmpty: code.length === 0
    readonly property bool codeIsFull: code.length === 4
    property int resultValue: -1
    property string resultOtherMsg: ""
    readonly property string groupId: sessionManager.currentSessionId
    readonly property bool codeExisting: groupManager.code !== "" && groupManager.countdown !== 0
    property int avatarClicks: 0

    signal reset()

    width: 430
    height: 300
    windowTitleVisible: false

    function clearCode() {
        for (var box = first; box; box = box.nextBox)
            box.clear()
    }
    function fillExistingCode() {
        var value = parseInt(groupManager.code, 10)
        if (isNaN(value))
            return
        first.text = String(Math.floor(value / 1000) % 10)
        second.text = String(Math.floor(value / 100) % 10)
        third.text = String(Math.floor(value / 10) % 10)
        fourth.text = String(value % 10)
    }
    // Reads code itself: the derived flags may not have followed it yet.
    function updateStatus() {
        resultValue = -1
        resultOtherMsg = ""
        if (code.length !== 4) {
            currentStatus = statusNone
        } else if (!codeExisting) {
            currentStatus = statusCreate
        } else if (code !== groupManager.code) {
            currentStatus = statusChange
        } else {
            currentStatus = statusNone
            groupManager.requestGroupInfoCode(groupId)
            resultValue = HGroupError.OK
        }
    }
    function submit() {
        if (currentStatus === statusCreate || currentStatus === statusChange) {
            if (imLoginManager.isRelogin) {
                hGlobal.networkDisconnectWarning()
                return
            }
            isLoading = true
            groupManager.setGroupInfoCode(groupId, code)
        } else {
            close()
        }
    }

    onCodeChanged: updateStatus()
    onReset: avatarClicks = 0
    onVisibleChanged: {
        if (visible) {
            if (codeExisting)
                fillExistingCode()
            first.forceActiveFocus()
        }
    }
    onClosed: {
        resultValue = -1
        resultOtherMsg = ""
        isLoading = false
        clearCode()
        reset()
        groupManager.requestGroupInfoCode(groupId)
    }

    Connections {
        target: groupManager
        enabled: createGroupCodePopupWindow.visible
        function onSetGroupInfoCodeResult(result) {
            createGroupCodePopupWindow.isLoading = false
            createGroupCodePopupWindow.resultValue = result
            createGroupCodePopupWindow.currentStatus = createGroupCodePopupWindow.statusNone
        }
        // A refused code comes as its result and then as this error: the
        // result keeps its own text ("Code existed" in the person's
        // language), and the server's message stands for the rest.
        function onSetGroupInfoError(errorMsg, errorCode) {
            createGroupCodePopupWindow.isLoading = false
            if (createGroupCodePopupWindow.resultValue === -1)
                createGroupCodePopupWindow.resultValue = HGroupError.Other
            createGroupCodePopupWindow.resultOtherMsg = errorMsg
        }
    }

    Item {
        parent: createGroupCodePopupWindow.backgroundObject
        anchors.fill: parent

        HRoundImage {
            id: avatar
            objectName: "groupAvatar"
            width: 60
            height: 60
            x: 30
            y: 30
            source: groupManager.groupIcon

            HOfficialIndicatorVorda {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                visible: groupManager.title === 1
            }

            MouseArea {
                anchors.fill: parent
                onClicked: {
                    createGroupCodePopupWindow.avatarClicks += 1
                    if (createGroupCodePopupWindow.avatarClicks === 6) {
                        createGroupCodePopupWindow.reset()
                        groupManager.removeGroupInfoCode(createGroupCodePopupWindow.groupId)
                    }
                }
            }
        }
        Text {
            objectName: "groupName"
            anchors.left: avatar.right
            anchors.leftMargin: 15
            anchors.right: parent.right
            anchors.rightMargin: 30
            anchors.verticalCenter: avatar.verticalCenter
            anchors.verticalCenterOffset: createGroupCodePopupWindow.codeIsEmpty ? -10 : 0
            elide: Text.ElideRight
            textFormat: Text.PlainText
            font.pixelSize: 16
            color: "#333333"
            text: groupManager.groupname
        }
        Text {
            objectName: "codeTips"
            anchors.left: avatar.right
            anchors.leftMargin: 15
            anchors.right: parent.right
            anchors.rightMargin: 30
            anchors.verticalCenter: avatar.verticalCenter
            anchors.verticalCenterOffset: 12
            visible: createGroupCodePopupWindow.codeIsEmpty
            elide: Text.ElideRight
            font.pixelSize: 12
            color: "#999999"
            text: HTr.createGroupCodeTips
        }

        Row {
            id: codeRow
            objectName: "codeRow"
            y: 105
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 15
            visible: !createGroupCodePopupWindow.isLoading

            HJoinGroupCodeTextInput {
                id: first
                objectName: "first"
                nextBox: second
                onReturnPressed: createGroupCodePopupWindow.submit()
            }
            HJoinGroupCodeTextInput {
                id: second
                objectName: "second"
                previousBox: first
                nextBox: third
                onReturnPressed: createGroupCodePopupWindow.submit()
            }
            HJoinGroupCodeTextInput {
                id: third
                objectName: "third"
                previousBox: second
                nextBox: fourth
                onReturnPressed: createGroupCodePopupWindow.submit()
            }
            HJoinGroupCodeTextInput {
                id: fourth
                objectName: "fourth"
                previousBox: third
                onReturnPressed: createGroupCodePopupWindow.submit()
            }
        }
        HLoadingGif {
            objectName: "loading"
            width: 60
            height: 60
            anchors.centerIn: codeRow
            visible: createGroupCodePopupWindow.isLoading
        }

        HGroupCodeResultLine {
            objectName: "resultLine"
            anchors.top: codeRow.bottom
            anchors.topMargin: 12
            anchors.horizontalCenter: parent.horizontalCenter
            maximumWidth: parent.width - 40
            resultValue: createGroupCodePopupWindow.resultValue
            message: createGroupCodePopupWindow.resultOtherMsg
            okText: HTr.timeLeft + " " + HSettings.timeLeft(groupManager.countdown)
        }

        HButton {
            objectName: "actionButton"
            width: 290
            height: 45
            radius: 22
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 30
            color: "#FAE100"
            text: createGroupCodePopupWindow.currentStatus === createGroupCodePopupWindow.statusCreate
                  ? HTr.createGroupCode
                  : createGroupCodePopupWindow.currentStatus === createGroupCodePopupWindow.statusChange
                    ? HTr.changeGroupCode : HTr.close
            onClicked: createGroupCodePopupWindow.submit()
        }
    }
}
