import QtQuick 2.9

// The yellow push button; its width follows its text.
Rectangle {
    id: hButton

    property int textHorizontalMargins: 70
    property alias text: label.text
    property alias font: label.font
    property alias textColor: label.color

    signal clicked()

    width: label.textWidth + textHorizontalMargins
    height: 45
    radius: 2
    color: "#FAE100"
    opacity: mouseArea.pressed || !enabled ? 0.6 : 1

    HText {
        id: label
        anchors.centerIn: parent
        color: "#333333"
        font.pixelSize: 16
        font.weight: Font.Medium
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: hButton.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onEntered: hButton.color = "#F1DA08"
        onExited: hButton.color = "#FAE100"
        onCanceled: hButton.color = "#FAE100"
        onClicked: hButton.clicked()
    }
}
