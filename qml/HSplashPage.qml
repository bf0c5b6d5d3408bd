import QtQuick 2.9
import QtQuick.Window 2.2
import HGlobal 1.0

// The invisible root window: shows the login window once at start and swaps
// it for the main window after a successful login.
Window {
    id: splashPage

    property var currentWindow: null
    // The main window's component, compiled on the loader thread once the
    // login window has drawn its first frame, so that a login success only
    // makes the window's objects.
    property Component indexPageComponent: null

    function showLoginPage() {
        showPage("./HLoginPage.qml")
        loginFirstFrame.target = currentWindow
    }

    function showIndexPage() {
        var component = indexPageComponent
        // Still compiling (or never started): a synchronous request finishes
        // the same compilation at once.
        if (component === null || component.status === Component.Loading)
            component = Qt.createComponent("./HIndexPage.qml")
        showComponent("./HIndexPage.qml", component)
    }

    function showPage(url) {
        showComponent(url, Qt.createComponent(url))
    }

    // The new window is made before the old one goes, so a page that fails to
    // load leaves the window the user has.
    function showComponent(url, component) {
        if (component.status !== Component.Ready) {
            console.warn("Cannot load " + url + ": " + component.errorString())
            return
        }
        var window = component.createObject(splashPage)
        if (window === null) {
            console.warn("Cannot create " + url + ": " + component.errorString())
            return
        }
        if (currentWindow !== null) {
            currentWindow.close()
            currentWindow.destroy()
        }
        currentWindow = window
        window.x = (Screen.width - window.width) / 2
        window.y = (Screen.height - window.height) / 2
        window.show()
        if (splashPage.visible)
            splashPage.close()
    }

    flags: Qt.Window | Qt.FramelessWindowHint
    width: 0
    height: 0
    color: "#00000000"

    Component.onCompleted: showLoginPage()

    Connections {
        id: loginFirstFrame
        target: null
        ignoreUnknownSignals: true
        function onFrameSwapped() {
            loginFirstFrame.target = null
            if (splashPage.indexPageComponent === null)
                splashPage.indexPageComponent = Qt.createComponent("./HIndexPage.qml", Component.Asynchronous)
        }
    }

    Connections {
        target: hGlobal
        ignoreUnknownSignals: true
        function onShowIndexPage() {
            splashPage.showIndexPage()
            hClipboard.deleteTempImages()
            hGlobal.playSound(HSound.LOGINSUCCESS)
        }
    }
}
