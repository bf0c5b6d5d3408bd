import QtQuick 2.9
import HTranslator 1.0

// The money cards (red envelopes, transfers, exchanges): an icon, two lines
// of white text and the source label, 228 x 78.
HMessageCard {
    id: moneyCard

    property string icon: ""
    property string firstLine: ""
    property string secondLine: ""
    property int firstLineSize: 14
    // Between a text and the name or figure it is joined to: a blank in
    // English, nothing in Chinese.
    readonly property string wordGap: hTranslator.language === HLanguage.EN_US ? " " : ""

    width: 228
    height: 78
    fromColor: "#FFFFFF"

    Image {
        id: iconImage
        x: 12
        y: 10
        width: 35
        height: 35
        sourceSize: Qt.size(35, 35)
        source: moneyCard.icon
    }
    Text {
        objectName: "cardFirstLine"
        anchors.left: iconImage.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 10
        y: 10
        font.pixelSize: firstLineSize
        color: "#FFFFFF"
        textFormat: Text.PlainText
        elide: Text.ElideRight
        text: firstLine
    }
    Text {
        objectName: "cardSecondLine"
        anchors.left: iconImage.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 10
        y: 32
        font.pixelSize: 10
        color: "#FFFFFF"
        textFormat: Text.PlainText
        elide: Text.ElideRight
        text: secondLine
    }
}
