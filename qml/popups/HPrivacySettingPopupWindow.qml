import QtQuick 2.9
import "../commons"
import "../translator"

// Privacy: whether others need the user's consent to add them to a group,
// and the black list, each entry with a button that takes it off.
HDialog {
    id: privacyPopup
    objectName: "privacySettingWindow"

    function updateModel() {
        var accounts = contactsManager.getContactsBlackList()
        blackListView.model = accounts.length > 0 ? accounts : null
    }

    width: 330
    height: 550
    windowTitle: HTr.privacy

    onOpened: updateModel()
    onClosed: blackListView.model = null

    HDelayTriggeredSwitch {
        id: joinGroupRow
        objectName: "joinGroupSwitch"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: containerMargins + windowTitleHeight + 10
        leftPadding: containerMargins + 20
        rightPadding: containerMargins + 20
        text: HTr.needMyAllowedJoinGroupChat
        checked: hConfig.currentUserUnJoinGroup === 1
        onDelayTriggered: contactsManager.setUnjoingroup(checked ? 1 : 0)
    }

    Text {
        id: blackListTitle
        anchors.left: parent.left
        anchors.leftMargin: containerMargins + 20
        anchors.top: joinGroupRow.bottom
        anchors.topMargin: 10
        text: HTr.blacklist
        font.pixelSize: 14
        color: "#999999"
    }

    ListView {
        id: blackListView
        objectName: "blackListView"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: blackListTitle.bottom
        anchors.bottom: parent.bottom
        anchors.margins: containerMargins
        anchors.topMargin: 5
        clip: true
        model: null

        delegate: Item {
            objectName: "blackRow_" + modelData
            width: blackListView.width
            height: 50

            HRoundImage {
                id: rowLogo
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                width: 30
                height: 30
                source: contactsManager.getLogo(modelData)
                champflag: contactsManager.getChampflag(modelData)
                crowntype: contactsManager.getCrownType(modelData)
                authtype: contactsManager.getAuthType(modelData)
            }

            Text {
                objectName: "blackName"
                anchors.left: rowLogo.right
                anchors.right: clearButton.left
                anchors.margins: 10
                anchors.verticalCenter: parent.verticalCenter
                text: contactsManager.getName(modelData)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 14
                color: "#333333"
            }

            HRemoveButton {
                id: clearButton
                objectName: "removeBlackButton"
                width: 25
                height: 25
                anchors.right: parent.right
                anchors.rightMargin: 15
                anchors.verticalCenter: parent.verticalCenter
                onClicked: contactsManager.removeBlack(modelData)
            }
        }
    }

    Column {
        objectName: "blackListEmpty"
        anchors.centerIn: blackListView
        spacing: 10
        visible: blackListView.count === 0

        HImageBase {
            width: 228
            height: 176
            sourceSize: Qt.size(228, 176)
            source: "qrc:/images/session_page/empty/black_list_empty.png"
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: HTr.blacklistEmpty
            font.pixelSize: 14
            color: "#999999"
        }
    }

    Connections {
        target: contactsManager
        function onRemoveBlackResult(result) {
            if (result === 0 && privacyPopup.visible)
                privacyPopup.updateModel()
        }
    }
}
