import QtQuick 2.9
import HGlobal 1.0
import "../commons"
import "../translator"

// Anybody types a group's four-digit code to find the group and join it.
// The lookup's reply either opens a group the user is in, asks for a
// confirmation, or goes straight to the join; the join's reply opens the
// group it names.
HDialog {
    id: codeEnterGroupPopupWindow
    objectName: "codeEnterGroupWindow"

    property bool isLoading: false
    readonly property string code: background.first.text + background.second.text
                                   + background.third.text + background.fourth.text
    property int resultValue: -1
    property string resultMsg: ""
    property int tipsHeight: 20
    property string resultGroupid: ""
    property var groupCodeJoinGroupInfoPopupWindow: null
    // Which request an answer is awaited for; the group manager's signals
    // reach every listener.
    property bool lookupPending: false
    property bool joinPending: false
    property bool cancelButtonVisible: true
    property string titleText: HTr.enterCodeJoinGroup

    signal reset()

    width: 430
    height: 250 + tipsHeight
    windowTitleVisible: false

    function clearCode() {
        for (var box = background.first; box; box = box.nextBox)
            box.clear()
    }
    // During a re-login nothing is asked: the boxes empty with a warning,
    // after the change of the code that asked has run its course.
    function offline() {
        if (!imLoginManager.isRelogin)
            return false
        hGlobal.networkDisconnectWarning()
        Qt.callLater(doOnClosed)
        return true
    }
    function lookUp() {
        if (offline())
            return
        resultMsg = ""
        resultValue = -1
        isLoading = true
        lookupPending = true
        groupManager.getInfoByCode(code)
    }
    function join() {
        if (offline())
            return
        joinPending = true
        groupManager.getGroupByPassword(code)
    }
    // A failed lookup or join: the boxes empty again for another try.
    function showFailure(result, message) {
        isLoading = false
        lookupPending = false
        joinPending = false
        resultValue = result
        resultMsg = message
        cancelButtonVisible = true
        titleText = HTr.enterCodeJoinGroup
        clearCode()
        background.first.forceActiveFocus()
    }
    function onLookupResult(resultJson) {
        var result = {}
        try {
            result = JSON.parse(resultJson)
        } catch (e) {
            result = {}
        }
        if (result.cmd === "OK" && result.role > 0) {
            isLoading = false
            hGlobal.openChat(String(result.groupid), true)
            close()
        } else if (result.cmd === "OK") {
            resultGroupid = String(result.groupid)
            createGroupCodeJoinGroupInfoPopupWindow()
            groupCodeJoinGroupInfoPopupWindow.showWithResultJson(resultJson)
        } else {
            join()
        }
    }
    function onJoinResult(result, groupid) {
        if (result !== HGroupError.OK) {
            showFailure(result, groupid)
            return
        }
        isLoading = false
        joinPending = false
        resultValue = result
        hGlobal.openChat(groupid !== "" ? groupid : resultGroupid, true)
        close()
    }
    function createGroupCodeJoinGroupInfoPopupWindow() {
        if (groupCodeJoinGroupInfoPopupWindow)
            return
        var component = Qt.createComponent("qrc:/qml/popups/HGroupCodeJoinGroupInfoPopupWindow.qml")
        groupCodeJoinGroupInfoPopupWindow = component.createObject(codeEnterGroupPopupWindow)
        groupCodeJoinGroupInfoPopupWindow.confirmToJoin.connect(function() {
            codeEnterGroupPopupWindow.cancelButtonVisible = false
            codeEnterGroupPopupWindow.titleText = HTr.processing
            codeEnterGroupPopupWindow.join()
        })
        groupCodeJoinGroupInfoPopupWindow.cancelJoin.connect(doOnClosed)
        groupCodeJoinGroupInfoPopupWindow.closed.connect(function() {
            var window = codeEnterGroupPopupWindow.groupCodeJoinGroupInfoPopupWindow
            codeEnterGroupPopupWindow.groupCodeJoinGroupInfoPopupWindow = null
            if (window)
                window.destroy()
        })
    }
    function doOnClosed() {
        resultMsg = ""
        resultValue = -1
        isLoading = false
        lookupPending = false
        joinPending = false
        resultGroupid = ""
        cancelButtonVisible = true
        titleText = HTr.enterCodeJoinGroup
        clearCode()
        background.first.forceActiveFocus()
    }

    onCodeChanged: {
        if (code.length === 4 && !isLoading)
            lookUp()
    }
    onVisibleChanged: {
        if (visible)
            background.first.forceActiveFocus()
    }
    onClosed: doOnClosed()

    Connections {
        target: groupManager
        function onGetInfoByCodeResult(result) {
            if (!codeEnterGroupPopupWindow.lookupPending)
                return
            codeEnterGroupPopupWindow.lookupPending = false
            codeEnterGroupPopupWindow.onLookupResult(result)
        }
        // A lookup the server refused or that never arrived.
        function onSetGroupInfoError(errorMsg, errorCode) {
            if (codeEnterGroupPopupWindow.lookupPending)
                codeEnterGroupPopupWindow.showFailure(errorCode, errorMsg)
        }
        function onGetGroupByPasswordResult(result, groupid) {
            if (codeEnterGroupPopupWindow.joinPending)
                codeEnterGroupPopupWindow.onJoinResult(result, groupid)
        }
        // A join the owner approved after the join's answer said it waits.
        // While the answer is still to come, the answer opens the group.
        function onJoinGroupNotifyReceived(groupid) {
            if (groupid === "" || groupid !== codeEnterGroupPopupWindow.resultGroupid
                    || codeEnterGroupPopupWindow.joinPending)
                return
            codeEnterGroupPopupWindow.isLoading = false
            groupManager.getGroupInfo(codeEnterGroupPopupWindow.resultGroupid)
            codeEnterGroupPopupWindow.cancelButtonVisible = true
            codeEnterGroupPopupWindow.close()
        }
    }

    Item {
        id: background

        property alias first: firstBox
        property alias second: secondBox
        property alias third: thirdBox
        property alias fourth: fourthBox

        parent: codeEnterGroupPopupWindow.backgroundObject
        anchors.fill: parent

        Text {
            id: title
            objectName: "title"
            y: 30
            anchors.horizontalCenter: parent.horizontalCenter
            font.pixelSize: 18
            color: "#333333"
            text: codeEnterGroupPopupWindow.titleText
        }

        Row {
            id: codeRow
            objectName: "codeRow"
            y: 80
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 15
            visible: !codeEnterGroupPopupWindow.isLoading

            HJoinGroupCodeTextInput {
                id: firstBox
                objectName: "first"
                nextBox: secondBox
            }
            HJoinGroupCodeTextInput {
                id: secondBox
                objectName: "second"
                previousBox: firstBox
                nextBox: thirdBox
            }
            HJoinGroupCodeTextInput {
                id: thirdBox
                objectName: "third"
                previousBox: secondBox
                nextBox: fourthBox
            }
            HJoinGroupCodeTextInput {
                id: fourthBox
                objectName: "fourth"
                previousBox: thirdBox
            }
        }
        HLoadingGif {
            objectName: "loading"
            width: 60
            height: 60
            anchors.centerIn: codeRow
            visible: codeEnterGroupPopupWindow.isLoading
        }

        HGroupCodeResultLine {
            id: resultLine
            objectName: "resultLine"
            anchors.top: codeRow.bottom
            anchors.topMargin: 12
            anchors.horizontalCenter: parent.horizontalCenter
            maximumWidth: codeEnterGroupPopupWindow.width - 40
            resultValue: codeEnterGroupPopupWindow.resultValue === HGroupError.OK
                         ? -1 : codeEnterGroupPopupWindow.resultValue
            message: codeEnterGroupPopupWindow.resultMsg
            onLineCountChanged: codeEnterGroupPopupWindow.tipsHeight = 20 * Math.max(1, lineCount)
        }

        HButton {
            objectName: "cancelButton"
            width: 290
            height: 45
            radius: 22
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 30
            visible: codeEnterGroupPopupWindow.cancelButtonVisible
            color: "#F4F4F4"
            text: HTr.cancel
            onClicked: {
                codeEnterGroupPopupWindow.isLoading = false
                codeEnterGroupPopupWindow.close()
            }
        }
    }
}
