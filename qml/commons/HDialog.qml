import QtQuick 2.9
import QtQuick.Controls 2.2
import HGlobal 1.0

// The frame of the modal dialogs: a popup window with a title bar, closed by
// Escape and by a click outside it (each switchable), that tells the global
// object while it shows. It stands centred on the main window (on the
// window it belongs to before there is one) each time it shows, and takes
// the keyboard.
HPopupWindow {
    id: popupWindow

    property bool closeOnEscapePressed: true
    property bool closeOnDialogOutsideClicked: true
    property bool dialogIsExec: true
    readonly property int containerMargins: popMargins
    property bool windowTitleVisible: true
    property alias windowTitle: titleBar.windowTitle
    property alias windowTitleHeight: titleBar.windowTitleHeight
    property alias containerWidth: container.width
    property alias containerHeight: container.height
    property alias backgroundObject: background
    property alias windowTitleBarColor: titleBar.windowTitleBarColor
    property alias windowBackButtonVisible: titleBar.backButtonVisible

    signal windowBackClicked()
    signal windowCloseClicked()

    // Placed at creation too, so that it shows in its place at once.
    function placeOnOwner() {
        var owner = typeof mainPage !== "undefined" && mainPage ? mainPage : popupWindow.transientParent
        if (owner)
            hGlobal.placePopup(popupWindow, owner, Qt.rect(0, 0, owner.width, owner.height), HPopupSide.Centre)
    }

    function placeWhileShown() {
        if (visible && !hiddenForAlert)
            placeOnOwner()
    }

    closeOnActiveLost: false
    activateOnShow: true

    Component.onCompleted: placeOnOwner()
    // One that grows or shrinks while it shows (a search that brings its
    // results) is centred again, so it stays on its main window.
    onWidthChanged: placeWhileShown()
    onHeightChanged: placeWhileShown()
    onVisibleChanged: {
        placeWhileShown()
        if (dialogIsExec)
            hGlobal.setDialogShowing(visible)
    }
    // Destroyed while showing (its window went at logout): the count of
    // showing dialogs must not keep the next window dimmed.
    Component.onDestruction: {
        if (dialogIsExec && visible)
            hGlobal.setDialogShowing(false)
    }

    Item {
        id: container
        width: popupWindow.width
        height: popupWindow.height

        HRectangularGlow {
            anchors.fill: background
            targetObject: background
            glowRadius: containerMargins
            cornerRadius: background.radius + glowRadius
            color: "#30000000"
        }

        Rectangle {
            id: background
            anchors.fill: parent
            anchors.margins: containerMargins
            radius: popRadius
            color: "#FFFFFF"

            HWindowTitleBar {
                id: titleBar
                radius: containerMargins
                visible: windowTitleVisible
                onBackClicked: popupWindow.windowBackClicked()
            }
        }
    }

    Shortcut {
        sequence: "Escape"
        enabled: closeOnEscapePressed && popupWindow.visible
        onActivated: popupWindow.close()
    }

    Connections {
        target: hGlobal
        function onDialogOutsideClicked() {
            if (popupWindow.closeOnDialogOutsideClicked && popupWindow.visible)
                popupWindow.close()
        }
    }
}
