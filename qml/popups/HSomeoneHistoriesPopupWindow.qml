import QtQuick 2.9
import HGlobal 1.0
import "../"
import "../commons"
import "../component"
import "../settings"
import "../translator"

// One member's messages in the open group, newest at the bottom, older
// pages fetched when the view reaches its top; not modal. Its rows can be
// selected and forwarded, recalled or deleted like the chat's.
HDialog {
    id: histories
    objectName: "someoneHistoriesPopupWindow"

    property var popup: null
    property string someoneName: ""
    property int lastLoadMoreMsgIndex: -1
    property bool callLoadMoreMsg: false
    property bool isMultiSelecting: false
    property int selectedMsgCount: 0
    readonly property int myselfUserIconRightMargin: isMultiSelecting ? 50 : 27

    function open(account) {
        historyManager.resetStatus()
        historyManager.grepSession(sessionManager.currentSessionId, account, HToType.GroupChat)
        someoneName = contactsManager.getName(account)
        positionTimer.restart()
        show()
    }

    function checkBan() {
        var manages = groupManager.isSuper || groupManager.isAdmin || groupManager.isOwner
        if (sessionManager.currentSessionType !== HToType.GroupChat || manages)
            return false
        if (groupManager.isBanall(sessionManager.currentSessionId)) {
            warningTip.text = HTr.bannedSpeechAll
            return true
        }
        if (groupManager.isBanuser(sessionManager.currentSessionId)) {
            warningTip.text = HTr.bannedSpeechYourself
            return true
        }
        return false
    }

    function updateHeight() {
        var available = body.height - (multiSelectArea.visible ? multiSelectArea.height : 30)
        historyList.height = Math.max(0, Math.min(available, historyList.contentHeight))
    }

    // At the top of the older messages: wait a second, then fetch the next
    // page unless the view moved away.
    function checkAtEnded() {
        if (!historyList.atYBeginning)
            return
        if (!historyManager.noMoreMsg) {
            loadingTip.visible = true
            loadMoreTimer.restart()
        } else {
            warningTip.text = HTr.nomoreMessages
        }
    }

    width: 380
    height: 500
    minimumWidth: 380
    minimumHeight: 300
    dialogIsExec: false
    closeOnDialogOutsideClicked: false
    windowTitle: HTr.historiesTitle(someoneName, groupManager.groupname)
    windowTitleBarColor: "#FFFFFF"

    onVisibleChanged: {
        if (visible || hiddenForAlert || reshowAfterAlert)
            return
        loadingTip.visible = false
        historyManager.reselect()
        historyManager.resetStatus()
        someoneName = ""
        callLoadMoreMsg = false
        isMultiSelecting = false
    }
    onIsMultiSelectingChanged: {
        if (!isMultiSelecting)
            selectedMsgCount = 0
    }

    Item {
        id: body
        anchors.fill: parent
        anchors.margins: containerMargins
        anchors.topMargin: containerMargins + windowTitleHeight
        clip: true
        onHeightChanged: heightTimer.restart()

        ListView {
            id: historyList
            objectName: "historyList"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: multiSelectArea.visible ? multiSelectArea.top : parent.bottom
            anchors.bottomMargin: multiSelectArea.visible ? 0 : 30
            clip: true
            model: histories.visible ? historyManager : null
            verticalLayoutDirection: ListView.BottomToTop
            cacheBuffer: Qt.platform.os === "windows" ? 0 : Math.max(0, height)
            boundsBehavior: Flickable.StopAtBounds
            delegate: HSessionDelegate {
                isCheckHistories: true
                onLoaded: delegateLoadingTimer.restart()
            }

            onContentHeightChanged: histories.updateHeight()
            onCountChanged: {
                histories.updateHeight()
                if (histories.callLoadMoreMsg) {
                    loadingTip.visible = false
                    if (histories.lastLoadMoreMsgIndex >= 0)
                        positionViewAtIndex(histories.lastLoadMoreMsgIndex, ListView.Beginning)
                    histories.callLoadMoreMsg = false
                }
            }
            onFlickEnded: histories.checkAtEnded()
            onMovementEnded: {
                if (!atYBeginning) {
                    loadingTip.visible = false
                    histories.callLoadMoreMsg = false
                }
                histories.checkAtEnded()
            }

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.NoButton
                onWheel: {
                    wheel.accepted = false
                    if (!wheelTimer.running)
                        wheelTimer.start()
                }
            }
        }

        HLoadingHistories {
            id: loadingTip
            objectName: "historiesLoading"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: 8
            visible: false
        }

        Item {
            id: multiSelectArea
            anchors.bottom: parent.bottom
            width: parent.width
            height: 148
            visible: histories.isMultiSelecting
            onVisibleChanged: histories.updateHeight()
            HMultiSelectOptions {
                anchors.fill: parent
                isCheckHistories: true
            }
        }

        HWarningTip {
            id: warningTip
        }
    }

    Timer {
        id: heightTimer
        interval: 100
        onTriggered: histories.updateHeight()
    }

    Timer {
        id: delegateLoadingTimer
        interval: 330
    }

    Timer {
        id: positionTimer
        interval: 200
        onTriggered: {
            if (delegateLoadingTimer.running) {
                restart()
                return
            }
            histories.updateHeight()
            historyList.positionViewAtIndex(0, ListView.Contain)
        }
    }

    Timer {
        id: loadMoreTimer
        interval: 1000
        onTriggered: {
            if (!historyList.atYBeginning)
                return
            histories.lastLoadMoreMsgIndex = historyList.indexAt(historyList.contentX + 20, historyList.contentY + 8)
            histories.callLoadMoreMsg = true
            historyManager.grepMoreMsg()
        }
    }

    Timer {
        id: wheelTimer
        interval: 500
        onTriggered: histories.checkAtEnded()
    }

    Connections {
        target: historyManager
        ignoreUnknownSignals: true
        function onGrepMoreHistoryFinished(success) { loadingTip.visible = false }
    }
}
