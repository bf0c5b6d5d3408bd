import QtQuick 2.9
import QtQuick.Controls 2.2

// The dialog picture drawn inside the current window: a titled box centred
// in the item, closed by Escape and by a click outside it, stepping aside
// while an alert shows.
Item {
    id: popupWindow

    property bool closeOnEscapePressed: true
    property bool closeOnDialogOutsideClicked: true
    property bool dialogIsExec: true
    readonly property int containerMargins: 5
    property bool windowTitleVisible: true
    property alias windowTitle: titleBar.windowTitle
    property alias windowTitleHeight: titleBar.windowTitleHeight
    property alias containerWidth: container.width
    property alias containerHeight: container.height
    property alias backgroundObject: background
    property alias windowTitleBarColor: titleBar.windowTitleBarColor
    property alias windowBackButtonVisible: titleBar.backButtonVisible
    property bool closeOnActiveLost: false
    default property alias content: container.data

    property bool reshowAfterAlert: false
    property bool hiddenForAlert: false

    signal windowBackClicked()
    signal windowCloseClicked()
    signal closed()
    signal opened()

    function open() { visible = true }
    function show() { visible = true }
    // Closed while stepped aside for an alert: it stays closed.
    function close() {
        if (reshowAfterAlert) {
            reshowAfterAlert = false
            closed()
        }
        visible = false
    }
    function hide() { close() }

    anchors.fill: parent
    visible: false

    onVisibleChanged: {
        if (dialogIsExec)
            hGlobal.setDialogShowing(visible)
        if (hiddenForAlert)
            return
        if (visible) {
            container.forceActiveFocus()
            opened()
        } else {
            closed()
        }
    }

    FocusScope {
        id: container
        anchors.centerIn: parent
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
            radius: 5
            color: "#FFFFFF"

            HWindowTitleBar {
                id: titleBar
                radius: containerMargins
                visible: windowTitleVisible
                onBackClicked: popupWindow.windowBackClicked()
            }
        }

        Keys.onEscapePressed: {
            if (closeOnEscapePressed && popupWindow.visible)
                popupWindow.close()
        }
    }

    Connections {
        target: hGlobal
        function onDialogOutsideClicked() {
            if (popupWindow.closeOnDialogOutsideClicked && popupWindow.visible)
                popupWindow.close()
        }
        function onAlertMessageShowingChanged() {
            if (hGlobal.alertMessageShowing) {
                if (popupWindow.visible) {
                    popupWindow.reshowAfterAlert = true
                    popupWindow.hiddenForAlert = true
                    popupWindow.visible = false
                    popupWindow.hiddenForAlert = false
                }
            } else if (popupWindow.reshowAfterAlert) {
                popupWindow.reshowAfterAlert = false
                popupWindow.hiddenForAlert = true
                popupWindow.visible = true
                popupWindow.hiddenForAlert = false
            }
        }
    }
}
