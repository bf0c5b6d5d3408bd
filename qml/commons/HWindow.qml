import QtQuick 2.9
import QtQuick.Window 2.2
import "../translator"

// The frameless window of the login and main pages: it draws its own
// rounded, shadowed frame, so margins and radius drop to 0 when it fills the
// screen.
Window {
    id: hWindow

    readonly property bool isFullScreen: visibility === Window.Maximized || visibility === Window.FullScreen
    readonly property int pageMargins: isFullScreen ? 0 : (hGlobal.isSystemWin7 ? 1 : 2)
    readonly property int pageRadius: isFullScreen ? 0 : (hGlobal.isSystemWin7 ? 2 : 5)
    readonly property int textMargins: 30
    readonly property int inputAreaHeight: 22
    readonly property string lastLoginAccount: "LastloginAccount"
    readonly property string lastLoginCountryCode: "LastLoginCountryCode"
    property bool screenshotVisible: false
    property bool windowMoving: false
    default property alias content: contentScope.data

    readonly property int normalFlags: Qt.Window | Qt.FramelessWindowHint | Qt.WindowSystemMenuHint
                                       | Qt.WindowMinimizeButtonHint

    function minimizedOnMac() {
        hWindow.flags = Qt.Window | Qt.WindowFullscreenButtonHint | Qt.CustomizeWindowHint
                | Qt.WindowMinimizeButtonHint
        hWindow.showMinimized()
    }

    function forceActiveFocus() {
        hWindow.requestActivate()
        contentScope.forceActiveFocus()
    }

    function ownerWindow() {
        return typeof mainPage !== "undefined" && mainPage ? mainPage : hWindow
    }

    flags: normalFlags
    visible: true
    title: HTr.vordaChat
    color: hGlobal.isSystemWin7 ? "#CCCCCC" : "#00000000"

    onVisibilityChanged: {
        if (visibility !== Window.FullScreen)
            hWindow.flags = normalFlags
    }
    onVisibleChanged: {
        if (!visible && visibility === Window.FullScreen && Qt.platform.os !== "windows") {
            hWindow.flags = Qt.Window | Qt.WindowFullscreenButtonHint | Qt.WindowSystemMenuHint
                    | Qt.WindowMinimizeButtonHint
            ownerWindow().showMinimized()
        }
    }
    onActiveChanged: hGlobal.setActive(active)
    Component.onCompleted: hGlobal.setActive(active)

    FocusScope {
        id: contentScope
        anchors.fill: parent
    }

    Shortcut {
        sequence: "Alt+S"
        onActivated: hGlobal.openScreenshot(ownerWindow().visibility === Window.FullScreen)
    }
}
