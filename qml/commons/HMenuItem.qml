import QtQuick 2.9

// A text entry of an HMenu, hidden until its menu shows it.
HHoveredMouseArea {
    id: menuItem

    // The menu this entry belongs to (set by HMenu).
    property var hostMenu: null
    // A binding, not a handler of the text and visibility: those change
    // while a destroyed menu takes its entries down too.
    readonly property int textPaintedWidth: label.textWidth + 30
    property alias text: label.text

    signal triggered()

    visible: false
    opacityChangedEnabled: false
    width: hostMenu ? hostMenu.width : 56
    height: visible ? 31 : 0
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
        anchors.left: menuItem.left
        anchors.leftMargin: 15
        anchors.verticalCenter: menuItem.verticalCenter
        color: "#333333"
        font.pixelSize: 14
    }
}
