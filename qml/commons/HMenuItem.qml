import QtQuick 2.9

// A text entry of an HMenu, hidden until its menu shows it.
HHoveredMouseArea {
    id: menuItem

    // The menu this entry belongs to (set by HMenu).
    property var hostMenu: null
    property int textPaintedWidth: -1
    property alias text: label.text

    signal triggered()

    function updateTextPaintedWidth() {
        textPaintedWidth = label.textWidth + 30
    }

    visible: false
    opacityChangedEnabled: false
    width: hostMenu ? hostMenu.width : 56
    height: visible ? 31 : 0
    onTextChanged: updateTextPaintedWidth()
    onVisibleChanged: updateTextPaintedWidth()
    onDelayTriggered: {
        // No entry is taken while the menu's double-click guard runs: the
        // clicks that opened the menu must not also choose from it.
        if (hostMenu && !hostMenu.avoidDoubleClickTimerNotRunning)
            return
        triggered()
        if (hostMenu)
            hostMenu.close()
    }

    Rectangle {
        anchors.fill: parent
        color: menuItem.hoverEntered ? "#ECECEC" : "transparent"
    }

    HText {
        id: label
        anchors.left: parent.left
        anchors.leftMargin: 15
        anchors.verticalCenter: parent.verticalCenter
        color: "#333333"
        font.pixelSize: 14
    }
}
