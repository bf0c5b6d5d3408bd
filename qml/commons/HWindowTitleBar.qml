import QtQuick 2.9

// The title bar of a dialog: closes and drags the enclosing popupWindow.
HWindowTitleBarBase {
    id: windowTitleBar

    onCloseWindow: {
        popupWindow.windowCloseClicked()
        popupWindow.close()
    }

    MouseArea {
        property point pressPoint: Qt.point(0, 0)

        anchors.fill: parent
        anchors.leftMargin: windowTitleBar.backButtonVisible ? 50 : 0
        anchors.rightMargin: 50
        onPressed: pressPoint = Qt.point(mouse.x, mouse.y)
        onPositionChanged: {
            popupWindow.x += mouse.x - pressPoint.x
            popupWindow.y += mouse.y - pressPoint.y
        }
        onClicked: background.forceActiveFocus()
    }
}
