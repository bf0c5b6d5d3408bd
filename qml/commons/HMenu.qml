import QtQuick 2.9
import QtQuick.Controls 2.2

// The base of every context menu: as wide as its widest visible entry (at
// least 56) and as high as its visible entries; a menu ignores a second
// click for 500 ms. openBy places it by what opened it (HGlobal.placePopup).
// While it shows it holds the keyboard.
Menu {
    id: vordaChatMenu

    readonly property bool avoidDoubleClickTimerNotRunning: !avoidDoubleClickTimer.running

    function updateWidth(newWidth) {
        if (newWidth > width)
            width = newWidth
    }
    function restartAvoidDoubleClickMenuItemTimer() {
        avoidDoubleClickTimer.restart()
    }
    function updateHeight() {
        var total = 0
        for (var i = 0; i < count; ++i) {
            var item = itemAt(i)
            if (item.hostMenu !== undefined)
                item.hostMenu = vordaChatMenu
            if (!item.visible)
                continue
            if (String(item).indexOf("_QMLTYPE_") !== -1 && item.textPaintedWidth !== undefined)
                updateWidth(item.textPaintedWidth)
            total += item.height
        }
        if (total > 0)
            height = total
    }

    // Opens the menu at its full size by rect of anchor (global coordinates
    // without one), on side (an HPopupSide), inside the window.
    // Its entries have their heights once it opens.
    function openBy(anchor, rect, side) {
        open()
        updateHeight()
        hGlobal.placePopup(vordaChatMenu, anchor, rect, side)
    }

    width: 56
    padding: 0
    topPadding: 0
    bottomPadding: 0
    background: HMenuBackgroundCom {
        menu: vordaChatMenu
        // The keyboard the menu takes goes back where it was once it has
        // closed (the chat's input after a message's menu).
        HModalKeyboard {
            popup: vordaChatMenu
        }
    }
    onOpened: updateHeight()
    Component.onCompleted: updateHeight()

    Timer {
        id: avoidDoubleClickTimer
        interval: 500
    }
}
