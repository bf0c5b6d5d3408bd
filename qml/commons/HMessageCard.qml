import QtQuick 2.9

// The frame of card bubbles (shares, red envelopes, transfers, exchanges):
// the kind's own background, one picture for own and one for received
// messages, drawn at half its source size; the source label at the bottom
// left and the bubble's click area.
Item {
    id: card

    property bool isSend: true
    property string kind: ""
    property string fromText: ""
    property string fromIcon: ""
    property color fromColor: "#8E8E93"
    property alias background: background
    default property alias content: body.data
    signal leftClicked()

    width: 230
    height: 90

    Image {
        id: background
        anchors.fill: parent
        source: kind === "" ? "" : "qrc:/images/share_message/" + kind + (isSend ? "_send.png" : "_receive.png")
        sourceSize: Qt.size(card.width * 2, card.height * 2)
    }
    Item {
        id: body
        anchors.fill: parent
    }
    HMessageFromWhereIconLabel {
        objectName: "cardSource"
        visible: fromText !== ""
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 5
        text: fromText
        source: fromIcon
        color: fromColor
    }
    HMessageContentMouseArea {
        onLeftButtonClicked: card.leftClicked()
    }
}
