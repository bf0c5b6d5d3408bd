import QtQuick 2.9
import QtQuick.Window 2.15
import "../settings"
import "../translator"

// A frameless top-level window, the base of every secondary window. It steps
// aside while an alert shows and comes back afterwards, without telling its
// owner it closed or opened. showBy places it by what opened it.
// One that takes the keyboard (activateOnShow) asks for the activation
// itself each time it shows: without a window manager nothing else gives it,
// and its items could not have the active focus; the keyboard is then in its
// firstField. Closing hands the activation back to the window it belongs
// to, whose keyboard is where it was.
Window {
    id: popupWindow

    readonly property int popMargins: HSettings.popMargins
    readonly property int popRadius: HSettings.popRadius
    property bool closeOnActiveLost: true
    property bool activateOnShow: false
    // The field that has the keyboard each time the window shows; null: its
    // content as a whole.
    property Item firstField: null
    default property alias content: contentScope.data

    // Set while the window is hidden for an alert; showing or hiding it then
    // says nothing.
    property bool reshowAfterAlert: false
    property bool hiddenForAlert: false

    signal closed()
    signal opened()

    // Shows the window by rect of anchor (global coordinates without one), on
    // side (an HPopupSide), inside the screen.
    function showBy(anchor, rect, side) {
        hGlobal.placePopup(popupWindow, anchor, rect, side)
        show()
    }

    flags: Qt.Window | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: hGlobal.isSystemWin7 ? "#CCCCCC" : "#00000000"
    title: HTr.vordaChat
    visible: false

    // The window it stands over: the one that opened it while that shows,
    // else the main window.
    function ownerWindow() {
        if (transientParent && transientParent.visible)
            return transientParent
        return typeof mainPage !== "undefined" && mainPage ? mainPage : null
    }

    // Asked after the change of "visible" has run its course: the window
    // system shows the window only after that change is told, and drops an
    // earlier request.
    function activateShown() {
        if (visible)
            requestActivate()
    }

    onVisibleChanged: {
        if (visible && activateOnShow)
            Qt.callLater(activateShown)
        if (hiddenForAlert)
            return
        if (visible) {
            if (firstField)
                firstField.forceActiveFocus()
            else
                contentScope.forceActiveFocus()
            opened()
        } else {
            closed()
        }
    }
    // Closed by its owner while stepped aside: it stays closed.
    onClosing: {
        if (reshowAfterAlert) {
            reshowAfterAlert = false
            closed()
        }
    }
    onClosed: {
        var owner = ownerWindow()
        if (owner)
            owner.requestActivate()
    }
    onActiveChanged: {
        if (closeOnActiveLost && visible && !active && !hiddenForAlert)
            popupWindow.close()
    }
    onActiveFocusItemChanged: {
        if (closeOnActiveLost && visible && active && activeFocusItem === null && !hiddenForAlert)
            popupWindow.close()
    }

    Connections {
        target: hGlobal
        // A press in another of the program's windows closes it as losing
        // the activation does (without a window manager only the press tells).
        function onWindowPressed(window) {
            if (popupWindow.closeOnActiveLost && popupWindow.visible && window !== popupWindow
                    && !popupWindow.hiddenForAlert)
                popupWindow.close()
        }
        function onAlertMessageShowingChanged() {
            if (hGlobal.alertMessageShowing) {
                if (popupWindow.visible) {
                    popupWindow.reshowAfterAlert = true
                    popupWindow.hiddenForAlert = true
                    popupWindow.hide()
                    popupWindow.hiddenForAlert = false
                }
            } else if (popupWindow.reshowAfterAlert) {
                popupWindow.reshowAfterAlert = false
                if (!popupWindow.visible) {
                    popupWindow.hiddenForAlert = true
                    popupWindow.show()
                    popupWindow.hiddenForAlert = false
                }
            }
        }
    }

    FocusScope {
        id: contentScope
        anchors.fill: parent
    }
}
