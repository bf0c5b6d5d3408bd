import QtQuick 2.9

// One label and value of the project card.
Column {
    property alias label: labelText.text
    property alias value: valueText.text
    property int horizontalAlignment: Text.AlignLeft

    width: 60
    Text {
        id: labelText
        width: 45
        font.pixelSize: 10
        color: "#999999"
        horizontalAlignment: parent.horizontalAlignment
        textFormat: Text.PlainText
    }
    Text {
        id: valueText
        width: 45
        font.pixelSize: 10
        font.weight: Font.Medium
        color: "#333333"
        horizontalAlignment: parent.horizontalAlignment
        textFormat: Text.PlainText
        elide: Text.ElideRight
    }
}
