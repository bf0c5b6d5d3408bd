import QtQuick 2.9
import "../commons"
import "../translator"

// One friend request: when it came, who sent it (with the legalize line when
// the sender's flag shows it), the request message, and Accept while it
// waits or "Added" once accepted. Every text from the sender is plain.
Item {
    id: requestRow

    objectName: "requestRow_" + model.account
    // At least the message's height + 112, and always room for the card
    // below the time (the time row brings its own padding).
    height: Math.max(messageText.height + 112, card.y + card.height + 8)

    HTimeMsgCom {
        id: timeText
        anchors.top: parent.top
        anchors.topMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        sendtime: model.invitetime
    }

    Rectangle {
        id: card
        objectName: "requestCard"
        anchors.top: timeText.bottom
        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.right: parent.right
        anchors.rightMargin: 20
        height: Math.max(avatar.height, texts.height) + 24
        radius: 5
        color: "#F5F6F7"

        HRoundImage {
            id: avatar
            anchors.left: parent.left
            anchors.leftMargin: 15
            anchors.top: parent.top
            anchors.topMargin: 12
            width: 36
            height: 36
            source: model.logo
            champflag: model.infoChampflag
            crowntype: model.infoCrowntype
            authtype: model.infoAuthtype
        }

        Column {
            id: texts
            anchors.left: avatar.right
            anchors.leftMargin: 12
            anchors.right: actionArea.left
            anchors.rightMargin: 12
            anchors.top: avatar.top
            spacing: 4

            HText {
                objectName: "requestName"
                width: parent.width
                elide: Text.ElideRight
                textFormat: Text.PlainText
                font.pixelSize: 14
                color: "#333333"
                text: model.name
            }
            HText {
                objectName: "requestLegalize"
                width: parent.width
                visible: contactsManager.getLegalizeTagEnabled(model.infoChampflag)
                elide: Text.ElideRight
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: "#8E8E93"
                text: HTr.legalize + " " + model.legalizetag
            }
            HText {
                id: messageText
                objectName: "requestMessage"
                width: parent.width
                maximumLineCount: 2
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                elide: Text.ElideRight
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: "#8E8E93"
                text: model.invitemsg
            }
        }

        Item {
            id: actionArea
            anchors.right: parent.right
            anchors.rightMargin: 15
            anchors.verticalCenter: parent.verticalCenter
            width: 80
            height: 25

            HButton {
                objectName: "acceptButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: model.invitestate === 0
                height: 25
                textHorizontalMargins: 16
                text: HTr.approved
                enabled: !imLoginManager.isRelogin
                onClicked: {
                    if (enabled)
                        contactsManager.acceptFriend(model.account)
                }
            }
            HText {
                objectName: "addedLabel"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: model.invitestate !== 0
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: "#8E8E93"
                text: HTr.added
            }
        }
    }
}
