import QtQuick 2.15
import QtQuick.Controls 2.15
import "../commons"
import "../translator"

// The silenced members of the open group, with "Allow" on each row and the
// way to silence more. Its close button goes back to the management drawer.
HRightSliderOutDrawer {
    id: banListDrawer
    objectName: "groupBanListDrawer"

    readonly property int logoSize: 30
    property int logoLeftMargin: 20
    property int sendMessageButtonRightMargin: 20
    property int itemHeight: 50
    property bool topAreaShown: false

    // The close button: the management drawer opens again.
    signal backToManagement()

    function addBanUsers() {
        searchBar.reset()
        hGlobal.showGroupAddSingleUserBanPopupWindow()
    }

    function allow(account) {
        if (searchBar.searching)
            atSearchUserManager.removeData([account])
        groupSingleUserBanManager.setUsersBan(currentAccount, [account], false)
    }

    width: 363
    height: parent ? parent.height : 0
    closeOnFocusLost: false

    onOpened: {
        banList.model = groupSingleUserBanManager
        loadingTimer.restart()
    }
    onClosed: {
        banList.model = null
        groupSingleUserBanManager.wipeData()
        searchBar.reset()
        topAreaShown = false
    }

    Timer {
        id: loadingTimer
        interval: 1000
        onTriggered: banListDrawer.topAreaShown = true
    }

    Connections {
        target: groupSingleUserBanManager
        ignoreUnknownSignals: true
        function onSetUsersBanIsOk(isAdd) {
            if (banListDrawer.isShowing)
                banListDrawer.waring(isAdd ? HTr.addedSuccessfully : HTr.allowedSuccessfully)
        }
    }

    Connections {
        target: groupManager
        ignoreUnknownSignals: true
        function onSearchMembersResult(result, fromid) {
            if (banListDrawer.isShowing && searchBar.searching)
                atSearchUserManager.retainData(groupSingleUserBanManager.banUsers())
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "#FFFFFF"
        border.width: 1
        border.color: "#E4E4E4"

        Item {
            id: titleBar
            width: parent.width
            height: 50
            HText {
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                font.pixelSize: 16
                color: "#333333"
                text: HTr.singleBanList
            }
            HImageBase {
                objectName: "banListCloseButton"
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 12
                sourceSize: Qt.size(24, 24)
                source: "qrc:/images/close.png"
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -8
                    onClicked: {
                        banListDrawer.backToManagement()
                        banListDrawer.close()
                    }
                }
            }
        }

        Item {
            id: topArea
            anchors.top: titleBar.bottom
            width: parent.width
            height: 50
            visible: banListDrawer.topAreaShown
            HGroupMembersSearchBar {
                id: searchBar
                objectName: "banSearchBar"
                visible: banList.count > 0
                x: 20
                width: parent.width - 70
                banned: true
            }
            HImageBase {
                objectName: "addBanUserIcon"
                visible: banList.count > 0
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 20
                sourceSize: Qt.size(40, 40)
                source: "qrc:/images/session_page/add_ban_user.png"
                MouseArea {
                    anchors.fill: parent
                    onClicked: banListDrawer.addBanUsers()
                }
            }
            HButton {
                objectName: "addBanUsersButton"
                visible: banList.count === 0
                anchors.centerIn: parent
                width: parent.width - 40
                height: 36
                text: HTr.addBanUsers
                onClicked: banListDrawer.addBanUsers()
            }
        }

        ListView {
            id: banList
            objectName: "banList"
            visible: !searchBar.searching
            anchors.top: topArea.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            clip: true
            delegate: BanRow {
                entity: model.object
            }
        }
        ListView {
            objectName: "banSearchList"
            visible: searchBar.searching
            anchors.fill: banList
            clip: true
            model: visible ? atSearchUserManager : null
            delegate: BanRow {
                entity: model.object
            }
        }

        Column {
            objectName: "banListEmpty"
            visible: banListDrawer.topAreaShown && banList.count === 0
            anchors.centerIn: parent
            spacing: 10
            HImageBase {
                width: 228
                height: 176
                sourceSize: Qt.size(228, 176)
                source: parent.visible ? "qrc:/images/session_page/empty/black_list_empty.png" : ""
            }
            HText {
                anchors.horizontalCenter: parent.horizontalCenter
                font.pixelSize: 13
                color: "#8E8E93"
                text: HTr.noBanUser
            }
        }

        HLoadingGif {
            visible: banListDrawer.isShowing && !banListDrawer.topAreaShown
        }
    }

    component BanRow: Rectangle {
        id: banRow
        property QtObject entity: null
        readonly property string account: entity ? String(entity.account) : ""
        objectName: "banRow_" + account
        width: ListView.view ? ListView.view.width : 0
        height: banListDrawer.itemHeight
        color: rowArea.containsMouse ? "#FAFAFA" : "#FFFFFF"
        MouseArea {
            id: rowArea
            anchors.fill: parent
            hoverEnabled: true
        }
        HRoundImage {
            id: avatar
            x: banListDrawer.logoLeftMargin
            anchors.verticalCenter: parent.verticalCenter
            width: banListDrawer.logoSize
            height: banListDrawer.logoSize
            source: banRow.entity ? banRow.entity.logo : ""
        }
        HText {
            anchors.left: avatar.right
            anchors.leftMargin: 12
            anchors.right: allowButton.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: "#333333"
            text: banRow.entity ? banRow.entity.name : ""
        }
        HButton {
            id: allowButton
            objectName: "allowButton"
            visible: rowArea.containsMouse || hovered.containsMouse
            anchors.right: parent.right
            anchors.rightMargin: banListDrawer.sendMessageButtonRightMargin
            anchors.verticalCenter: parent.verticalCenter
            height: 30
            textHorizontalMargins: 24
            font.pixelSize: 13
            text: HTr.allow
            onClicked: {
                enabled = false
                banListDrawer.allow(banRow.account)
            }
            MouseArea {
                id: hovered
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.NoButton
            }
        }
    }
}
