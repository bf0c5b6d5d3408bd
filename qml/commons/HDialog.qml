import QtQuick 2.9

HPopupWindow {
    property bool closeOnEscapePressed: true
    property bool closeOnDialogOutsideClicked: true
    property bool dialogIsExec: true
    readonly property var containerMargins: null
    property bool windowTitleVisible: true
    property var windowTitle: null
    property int windowTitleHeight: 50
    property var containerWidth: null
    property var containerHeight: null
    property var backgroundObject: null
    property string windowTitleBarColor: "#EEEEEE"
    property bool windowBackButtonVisible: false
    property var closeOnActiveLost: null
    signal windowBackClicked()
    signal windowCloseClicked()
}
