import QtQuick 2.15
import HGlobal 1.0
import "../commons"
import "../settings"
import "../translator"

// One friend of the contacts page: avatar and name (marked for the user's
// own account). A click opens the chat; resting on the row for half a
// second shows the contact card at the mouse.
Rectangle {
    id: contactRow

    // The row's ImUserEntity.
    property var entity: null
    readonly property string account: entity ? entity.account : ""
    readonly property bool isMyself: account !== "" && account === hConfig.currentAccount
    // The remark the user gave, read again when a remark is set.
    property string remark: ""

    function readRemark() {
        remark = account !== "" ? contactsManager.getRemark(account) : ""
    }

    onAccountChanged: readRemark()

    Connections {
        target: contactsManager
        ignoreUnknownSignals: true
        function onSetRemarkResult(result) { contactRow.readRemark() }
    }

    function closeCard() {
        contactsPage.closeCard()
    }

    function showCard() {
        contactsPage.showCard(contactRow.account, rowArea, Qt.rect(rowArea.mouseX, rowArea.mouseY, 0, 0))
    }

    objectName: "contactRow_" + account
    height: 60
    enabled: !hGlobal.dialogShowing
    color: rowArea.containsMouse ? "#F5F6F7" : "#FFFFFF"

    HRoundImage {
        id: avatar
        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        source: entity ? entity.logo : ""
        champflag: entity ? entity.champflag : 0
        crowntype: entity ? entity.crownType : 0
        authtype: entity ? entity.authType : 0
    }

    HText {
        objectName: "contactName"
        anchors.left: avatar.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        elide: Text.ElideRight
        font.pixelSize: 14
        color: "#333333"
        // The name is someone else's text: plain, unless our own mark is
        // added, and then escaped first.
        textFormat: contactRow.isMyself ? Text.StyledText : Text.PlainText
        text: {
            var name = contactRow.remark !== "" ? contactRow.remark : (entity ? entity.name : "")
            if (!contactRow.isMyself)
                return name
            return HSettings.replacePlainCharToHtml(name) + "<font color=\"#00D091\">" + HTr.myself + "</font>"
        }
    }

    MouseArea {
        id: rowArea
        anchors.fill: parent
        hoverEnabled: true
        onClicked: {
            contactRow.closeCard()
            hGlobal.openChat(contactRow.account, false)
        }
        onDoubleClicked: {
            contactRow.closeCard()
            hGlobal.openChat(contactRow.account, false)
        }
        onEntered: {
            var card = contactsPage.popup
            if (card && card.currentAccount === contactRow.account && contactRow.isMyself)
                return
            hoverTimer.restart()
        }
        onExited: {
            hoverTimer.stop()
            var card = contactsPage.popup
            if (card && card.currentAccount !== contactRow.account)
                contactRow.closeCard()
        }
    }

    Timer {
        id: hoverTimer
        interval: 500
        onTriggered: contactRow.showCard()
    }
}
