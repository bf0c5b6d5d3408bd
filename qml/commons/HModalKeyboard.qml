import QtQuick 2.9
import QtQuick.Controls 2.15
import QtQuick.Window 2.15
import "../settings"

// Keeps the keyboard in a modal popup while it shows (place it inside the
// popup's content, or a menu's background): keys typed then reach the
// popup, never an input behind it. An item behind that asks for the
// keyboard meanwhile (a conversation opened behind a notice) is handed it
// once the popup has closed; else the item that had it before the popup
// opened gets it back.
Item {
    id: hold

    // The popup whose keyboard this is; it is given focus: true.
    property var popup: null
    // Where the keyboard goes once the popup has closed.
    property Item returnTo: null

    // The popup losing the keyboard as it closes leaves it with the window's
    // root, which asks for nothing; a popup opened over it (a busy overlay
    // after a box) takes the keyboard in its turn.
    Connections {
        target: hold.Window.window
        function onActiveFocusItemChanged() {
            var focused = hold.Window.activeFocusItem
            if (!hold.popup || !hold.popup.visible || !focused || focused === hold.Window.contentItem
                    || HSettings.isWithin(focused, hold.Overlay.overlay))
                return
            hold.returnTo = focused
            hold.popup.forceActiveFocus()
        }
    }

    Connections {
        target: hold.popup
        function onAboutToShow() { hold.returnTo = hold.Window.activeFocusItem }
        function onClosed() {
            var item = hold.returnTo
            hold.returnTo = null
            if (item)
                item.forceActiveFocus()
        }
    }
}
