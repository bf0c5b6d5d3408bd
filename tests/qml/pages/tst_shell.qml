import QtQuick 2.9
import QtQuick.Window 2.2
import QtTest 1.2

// The invisible root window: login window first, the main window after
// login (from the component compiled once the login window has drawn), and
// a page that fails to load leaves the window the user has.
TestCase {
    id: testCase
    name: "Shell"
    when: windowShown

    property var splash: null

    function init() {
        splash = Qt.createComponent("qrc:/qml/HSplashPage.qml").createObject(null)
        verify(splash !== null)
    }

    function cleanup() {
        if (splash.currentWindow)
            splash.currentWindow.destroy()
        splash.destroy()
        wait(0)
    }

    function verifyCentred(window) {
        fuzzyCompare(window.x, (Screen.width - window.width) / 2, 1)
        fuzzyCompare(window.y, (Screen.height - window.height) / 2, 1)
    }

    function test_the_splash_shows_the_login_window_centred_and_closes() {
        var login = splash.currentWindow
        verify(login !== null)
        verify(login.visible)
        verifyCentred(login)
        verify(!splash.visible)
    }

    function test_login_success_replaces_the_login_window_by_the_main_window() {
        var login = splash.currentWindow
        // A login makes the managers before the main window shows.
        classManager.createPostClass()
        hGlobal.showIndexPage()
        var main = splash.currentWindow
        verify(main !== login)
        verify(main.visible)
        verifyCentred(main)
        tryVerify(function() { return login === null || !login.visible })
    }

    // Stands in for the main window to show which component a login uses.
    Component {
        id: standInWindow
        Window { objectName: "standInMainWindow" }
    }

    function test_the_main_window_is_compiled_once_the_login_window_has_drawn() {
        tryVerify(function() { return splash.indexPageComponent !== null })
        verify(String(splash.indexPageComponent.url).match(/HIndexPage\.qml$/))
        tryCompare(splash.indexPageComponent, "status", Component.Ready)
        var compiled = splash.indexPageComponent
        splash.showLoginPage()
        waitForRendering(splash.currentWindow.contentItem)
        compare(splash.indexPageComponent, compiled, "compiled once for every login window")
    }

    function test_login_success_makes_the_window_from_the_compiled_component() {
        tryVerify(function() { return splash.indexPageComponent !== null })
        splash.indexPageComponent = standInWindow
        hGlobal.showIndexPage()
        compare(splash.currentWindow.objectName, "standInMainWindow")
    }

    function test_a_main_window_that_failed_to_compile_keeps_the_login_window() {
        var login = splash.currentWindow
        var broken = Qt.createComponent("qrc:/qml/HNoSuchPage.qml", Component.Asynchronous)
        tryCompare(broken, "status", Component.Error)
        splash.indexPageComponent = broken
        testSupport.holdWarnings()
        hGlobal.showIndexPage()
        var warnings = testSupport.takeHeldWarnings()
        compare(warnings.length, 1, warnings)
        verify(/Cannot load \.\/HIndexPage\.qml/.test(warnings[0]), warnings[0])
        compare(splash.currentWindow, login)
        verify(login.visible)
    }

    function test_a_broken_page_keeps_the_window_shown() {
        var login = splash.currentWindow
        testSupport.holdWarnings()
        splash.showPage("./HNoSuchPage.qml")
        var warnings = testSupport.takeHeldWarnings()
        compare(warnings.length, 1, warnings)
        verify(/Cannot load \.\/HNoSuchPage\.qml/.test(warnings[0]), warnings[0])
        compare(splash.currentWindow, login)
        verify(login.visible)
    }
}
