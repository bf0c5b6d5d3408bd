import QtQuick 2.9

// A check box with a label; the owner handles clicks.
Item {
    property string checkBorderColor: "#979797"
    property alias labelFont: label.font
    property alias color: label.color
    property alias text: label.text
    property alias checked: checkBox.checked
    property alias checkSize: checkBox.width
    property alias checkColor: checkBox.color

    width: checkBox.width + 5 + label.textWidth
    height: label.textHeight

    HCheckBox {
        id: checkBox
        anchors.verticalCenter: parent.verticalCenter
        border.color: parent.checkBorderColor
    }

    HText {
        id: label
        anchors.left: checkBox.right
        anchors.leftMargin: 5
        anchors.verticalCenter: parent.verticalCenter
    }
}
