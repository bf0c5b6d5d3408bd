import QtQuick 2.15
import "../commons"
import "../settings"
import "../translator"

// Add friend: a number typed into the bar is looked up; each hit offers to
// chat (a friend) or to ask to be friends (anyone else).
HDialog {
    id: addFriendWindow
    objectName: "searchAddFriendWindow"

    // -1 before a search, else the search's result (1 hits, -5 none).
    property var currentResult: -1
    property var isGetDetailResultFinished: false
    property var currentLegalize: ""
    property bool settled: false
    property string searchedText: ""
    readonly property bool resultShown: currentResult === 1 || currentResult === -5

    function reset() {
        searchBar.clear()
        currentResult = -1
        isGetDetailResultFinished = false
        currentLegalize = ""
        settled = false
        opacity = 0
    }

    // Return searches at once (the input consumes it, so editing does not
    // finish there); the focus leaving afterwards does not repeat it.
    function search(text) {
        if (text === "" || text === searchedText)
            return
        searchedText = text
        isGetDetailResultFinished = false
        contactsManager.searchAccount(text)
        contactsManager.getDetail(text)
    }

    function activate(row) {
        if (!row)
            return
        if (contactsManager.checkIsFriend(row.account) || contactsManager.containsUserEntity(row.account)) {
            hGlobal.openChat(row.account, false)
        } else {
            hGlobal.showRequestBecomeFriendPopupWindow(row.account, row.logo, row.name, String(row.userid),
                                                       currentLegalize, row.champflag, row.crownType, row.authType)
        }
        close()
    }

    width: 360
    height: settled ? (resultShown ? 470 : 153) : 153
    opacity: 0
    windowTitle: HTr.addFriend

    onVisibleChanged: {
        if (visible) {
            settleTimer.restart()
        } else {
            settleTimer.stop()
            reset()
        }
    }

    Timer {
        id: settleTimer
        interval: 200
        onTriggered: {
            addFriendWindow.settled = true
            addFriendWindow.opacity = 1
            searchBar.forceActiveFocus()
        }
    }

    HSearchBar {
        id: searchBar
        objectName: "addFriendSearchBar"
        functionIsDeveloping: false
        anchors.top: parent.top
        anchors.topMargin: containerMargins + windowTitleHeight + 20
        anchors.horizontalCenter: parent.horizontalCenter
        width: 320
        height: 33
        placeholderText: HTr.searchFriends
        validator: RegExpValidator { regExp: /[0-9]+/ }
        onTextChanged: addFriendWindow.searchedText = ""
        onReturnPressed: addFriendWindow.search(String(text || ""))
        onEditingFinished: addFriendWindow.search(String(text || ""))
    }

    ListView {
        id: resultList
        objectName: "addFriendResults"
        anchors.top: searchBar.bottom
        anchors.topMargin: 15
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: containerMargins
        visible: addFriendWindow.currentResult === 1
        clip: true
        model: visible ? atSearchUserManager : null
        delegate: Rectangle {
            id: resultRow
            readonly property var row: model.modelData
            readonly property bool friend: row ? (contactsManager.checkIsFriend(row.account)
                                                  || contactsManager.containsUserEntity(row.account)) : false
            objectName: "addFriendResult_" + (row ? row.account : "")
            width: resultList.width
            height: 60
            color: rowHover.hovered ? "#F5F6F7" : "#FFFFFF"
            HoverHandler {
                id: rowHover
            }
            HRoundImage {
                id: resultAvatar
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 40
                source: row ? row.logo : ""
            }
            Column {
                anchors.left: resultAvatar.right
                anchors.leftMargin: 12
                anchors.right: rowButton.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                HText {
                    objectName: "resultName"
                    width: parent.width
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    color: "#333333"
                    text: row ? row.name : ""
                }
                HText {
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: "#8E8E93"
                    text: HTr.uid + ": " + (row ? row.userid : "")
                }
            }
            MouseArea {
                anchors.fill: parent
                onDoubleClicked: addFriendWindow.activate(resultRow.row)
            }
            HButton {
                id: rowButton
                objectName: "resultButton"
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                height: 28
                textHorizontalMargins: 16
                visible: rowHover.hovered
                text: resultRow.friend ? HTr.sendMessage : HTr.addFriend
                onClicked: addFriendWindow.activate(resultRow.row)
            }
        }
    }

    Column {
        objectName: "addFriendNoResult"
        anchors.top: searchBar.bottom
        anchors.topMargin: 40
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 20
        visible: addFriendWindow.currentResult === -5
        HImageBase {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 150
            height: 150
            sourceSize: Qt.size(300, 300)
            source: "qrc:/images/session_page/empty/search_result_empty.png"
        }
        HText {
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: "#8E8E93"
            text: HTr.noSearchResult
        }
    }

    Connections {
        target: contactsManager
        ignoreUnknownSignals: true
        function onSearchAccountResult(result) {
            if (addFriendWindow.visible)
                addFriendWindow.currentResult = result
        }
        function onGetDetailResult(result) {
            if (!addFriendWindow.visible)
                return
            var legalize = ""
            if (HSettings.isJson(result)) {
                var detail = JSON.parse(result)
                var body = detail.result || detail
                if (contactsManager.getLegalizeTagEnabled(parseInt(body.champflag) || 0))
                    legalize = String(body.legalizetag || "")
            }
            addFriendWindow.currentLegalize = legalize
            addFriendWindow.isGetDetailResultFinished = true
        }
    }
}
