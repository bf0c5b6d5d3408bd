import QtQuick 2.9
import QtQuick.Window 2.2
import QtQuick.Layouts 1.3
import QtQuick.Dialogs 1.2
import HGlobal 1.0
import HSystemTrayIcon 1.0
import HFileSaveDialog 1.0
import "./commons"
import "./component"
import "./popups"
import "./settings"
import "./translator"

// The main window after login: the dark left bar with the user's avatar and
// the tab icons, the tabs (chats, contacts, web, apps), and the overlays
// every page shares: search view, connection bar, dimming layer of inner
// dialogs, the busy overlay and the confirmation box, file dialogs, tray
// icon and the popup factory.
HWindow {
    id: mainPage
    objectName: "mainPage"

    property alias currentPageIndex: tabView.currentIndex
    property alias leftBarWidth: leftBar.width
    property alias backgroundObject: background
    property QtObject createPopupRootItem: null
    property var currentUserInfo: null
    property bool hideWhileScreenshot: false
    property string willToClearHistoryAccount: ""

    // The web tab's address as last loaded.
    property string currentProUrl: ""
    readonly property bool pageFullScreen: visibility === Window.FullScreen
    readonly property bool webTabFullScreen: pageFullScreen && currentPageIndex === HPageIndex.GlobalPage
    property bool leftBarShown: true
    readonly property bool onWindows: Qt.platform.os === "windows"
    // The exchange web site of the web tab, named in the web icon's tip.
    readonly property string webSiteName: "Vorda Exchange"
    readonly property int leftBarFullWidth: 65
    // Where the current tab's content pane starts, right of the left bar and
    // of the tab's list column.
    readonly property real contentPaneX: tabView.x + (currentPageIndex === HPageIndex.ChatPage
                                                      ? sessionListPage.contentPaneX
                                                      : currentPageIndex === HPageIndex.ContactPage
                                                        && contactsPageLoader.item
                                                        ? contactsPageLoader.item.contentPaneX : 0)

    function setCurrentIndex(index) {
        currentPageIndex = index
    }

    function checkLeftbarVisible() {
        if (webTabFullScreen)
            leftBarHideTimer.restart()
        else
            leftBarShown = true
    }

    function reshowApp() {
        mainPage.show()
        mainPage.raise()
        mainPage.requestActivate()
    }

    // A double click of the background: maximise or (on Windows) restore.
    // A second one within 500 ms of the last is ignored.
    function toggleMaximized() {
        if (doubleClickGuard.running)
            return
        doubleClickGuard.start()
        if (onWindows && visibility === Window.Maximized)
            mainPage.showNormal()
        else
            mainPage.showMaximized()
    }

    function startFlashing() {
        if (flashTimer.running)
            return
        flashTimer.count = 0
        flashTimer.start()
    }

    visible: false
    minimumWidth: Math.min(915, Screen.width)
    minimumHeight: Math.min(600, Screen.height)

    Component.onCompleted: {
        var side = Math.min(Screen.width, Screen.height)
        width = Math.max(915, side * 0.915)
        height = Math.max(600, side * 0.6)
        createPopupRootItem = background
    }
    onPageFullScreenChanged: checkLeftbarVisible()

    HIndexPageBackground {
        id: background
        objectName: "indexPageBackground"
        anchors.fill: parent
        anchors.margins: pageMargins
        radius: pageRadius
        visible: !hideWhileScreenshot

        HWindowMoveArea {
            objectName: "backgroundMoveArea"
            anchors.fill: parent
            moveInterval: 100
            onOwnDoubleClicked: mainPage.toggleMaximized()
        }

        StackLayout {
            id: tabView
            objectName: "tabView"
            anchors.fill: parent
            anchors.leftMargin: webTabFullScreen ? 0 : leftBar.width - 1
            // Set once the window is built: the first index is no change.
            property bool built: false

            currentIndex: HPageIndex.ChatPage

            HSessionListPage {
                id: sessionListPage
                objectName: "sessionListPage"
            }

            // The contacts tab, made on its first showing.
            Loader {
                id: contactsPageLoader
                objectName: "contactsPageLoader"
                active: false
                source: "./HContactsListPage.qml"
                onLoaded: {
                    if (item.hasOwnProperty("curPageIndex"))
                        item.curPageIndex = Qt.binding(function() { return mainPage.currentPageIndex })
                }
            }

            // The web tab, made on its first showing. Named by its file, so
            // that compiling this window does not load the web engine.
            Loader {
                id: webViewLoader
                objectName: "webViewLoader"
                active: false
                source: "./component/HWebEngineView.qml"
                onLoaded: {
                    item.objectName = "webView"
                    item.url = Qt.binding(function() { return mainPage.currentProUrl })
                }
            }

            // The apps tab is a placeholder, made on its first showing.
            Loader {
                id: appsPageLoader
                objectName: "appsPageLoader"
                active: false
                sourceComponent: Item {
                    objectName: "appsPage"

                    Column {
                        anchors.centerIn: parent
                        spacing: 20

                        HImageBase {
                            width: 245
                            height: 200
                            sourceSize: Qt.size(245, 200)
                            source: "qrc:/images/index_page/function_creating.png"
                        }

                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: HTr.underConstruction
                            font.pixelSize: 16
                            color: "#999999"
                        }
                    }
                }
            }

            Component.onCompleted: built = true
            onCurrentIndexChanged: {
                if (!built)
                    return
                searchResultView.close()
                hGlobal.currentPageIndexChanged(currentIndex)
                checkLeftbarVisible()
                if (currentIndex === HPageIndex.ContactPage)
                    contactsPageLoader.active = true
                if (currentIndex === HPageIndex.AppPage)
                    appsPageLoader.active = true
                if (currentIndex === HPageIndex.GlobalPage && !webViewLoader.active) {
                    mainPage.currentProUrl = "https://" + imLoginManager.getDefaultProUrlAndCheckUsefulUrl()
                    webViewLoader.active = true
                }
            }
        }

        HIndexPageLeftBar {
            id: leftBar
        }

        // Shows the hidden left bar again when the mouse reaches the left edge.
        MouseArea {
            objectName: "leftBarHoverStrip"
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: 6
            enabled: !leftBarShown
            hoverEnabled: true
            onEntered: {
                leftBarShown = true
                leftBarHideTimer.restart()
            }
        }

        Loader {
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: currentPageIndex === HPageIndex.GlobalPage ? -5 : 13
            anchors.rightMargin: currentPageIndex === HPageIndex.GlobalPage ? 10 : 5
            active: onWindows
            sourceComponent: HWindowButtonBar {
                onMinimize: mainPage.showMinimized()
                onMaximize: mainPage.visibility === Window.Maximized ? mainPage.showNormal() : mainPage.showMaximized()
                onClose: mainPage.hide()
            }
        }

        HSearchResultView {
            id: searchResultView
            objectName: "searchResultView"
            anchors.fill: parent
            anchors.leftMargin: leftBar.width
            anchors.topMargin: HSettings.titleBarAreaHeight
            visible: false
        }

        // Under the title bar, so that the open chat's name stays readable;
        // centred over the content pane and no wider, so that the lists
        // beside it stay readable too.
        HConnectStatusBar {
            id: connectStatusBar
            objectName: "connectStatusBar"
            readonly property real paneWidth: parent.width - mainPage.contentPaneX
            x: mainPage.contentPaneX + Math.max(0, (paneWidth - width) / 2)
            maximumWidth: paneWidth - 20
            anchors.top: parent.top
            anchors.topMargin: HSettings.titleBarAreaHeight + 8
            onShownChanged: {
                if (!shown)
                    contactsManager.hasNewFriend()
            }
        }

        // Dims the window while a dialog shows and reports clicks on it.
        Rectangle {
            objectName: "dialogShade"
            anchors.fill: parent
            radius: pageRadius
            color: "#40171616"
            visible: hGlobal.dialogShowing

            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.AllButtons
                onClicked: hGlobal.dialogOutsideClicked()
                onWheel: wheel.accepted = true
            }
        }

        // The "+" menu of the lists' add buttons, made on its first opening.
        HLazyItem {
            id: addButtonMenu
            objectName: "addButtonMenuHolder"
            anchors.fill: parent
            component: HAddButtonMenu {
                objectName: "addButtonMenu"
            }
        }

        // Parent of the inner dialogs (search message, friend request).
        Item {
            id: innerDialogItem
            objectName: "innerDialogItem"
            anchors.fill: parent
        }

        // The busy overlay and the one confirmation box: every page asks
        // them through the requests of hGlobal and hears their answers there.
        HAlertWaiting {
            objectName: "alertWaiting"
        }

        HAlertMessage {
            objectName: "alertMessageBox"
        }
    }

    HFileSaveDialog {
        id: fileSaveDialog
        objectName: "fileSaveDialog"

        function setAndOpenDialog(type, fileName) {
            saveAsType = type
            filename = fileName
            open()
        }

        title: saveAsType === HSaveAsType.SaveTemplate ? HTr.saveTemplate : HTr.saveAs
        nameFilters: {
            switch (saveAsType) {
            case HSaveAsType.SaveTemplate: return ["vCards (*.vcf)"]
            case HSaveAsType.ScreenCapture: return ["PNG(*.png)", "BMP(*.bmp)", "JPEG(*.jpg;*.jpeg)"]
            default: return [HTr.allFiles + " (*)"]
            }
        }
        onAboutToClose: saveAsType = HSaveAsType.NoneSaveAs
    }

    FileDialog {
        id: fileDialog
        objectName: "fileDialog"

        property int openFileType: HOpenFileType.NoneOpened
        readonly property bool choosesImage: openFileType === HOpenFileType.EditUserIcon
                                             || openFileType === HOpenFileType.EditGroupIcon
        readonly property string imageFilter: HTr.imageFiles + " (" + hGlobal.supportImageFormat + ")"

        signal opened()
        signal closed()
        signal aboutToOpen()
        signal acceptedAndVerified()

        function setAndOpenDialog(type) {
            aboutToOpen()
            openFileType = type
            open()
            // Given once it shows: before its first showing the dialog has
            // no window to take a folder and would start in the working
            // directory. The folder is made only when asked for.
            folder = fileSaveDialog.startFolder(choosesImage)
        }

        // A choice with a path that climbs out ("../") is never reported.
        function climbsOut(urls) {
            for (var i = 0; i < urls.length; ++i) {
                if (String(urls[i]).indexOf("../") !== -1)
                    return true
            }
            return false
        }

        title: choosesImage ? HTr.chooseAImage : HTr.chooseAFile
        nameFilters: {
            if (choosesImage)
                return [imageFilter]
            if (openFileType === HOpenFileType.ChooseTemplate)
                return ["*.vcf *.VCF"]
            if (openFileType === HOpenFileType.SendFile && !HSettings.sendFileIsAllowed)
                return [imageFilter]
            return [HTr.allFiles + " (*)"]
        }
        selectMultiple: openFileType === HOpenFileType.SendFile
        onVisibleChanged: {
            if (visible) {
                opened()
            } else {
                selectMultiple = false
                closed()
            }
        }
        onAccepted: {
            if (!climbsOut(selectMultiple ? fileUrls : [fileUrl]))
                acceptedAndVerified()
        }
    }

    HSystemTrayIcon {
        id: systemTrayIcon
        objectName: "systemTrayIcon"

        function reshowApp() {
            mainPage.reshowApp()
        }

        toolTip: mainPage.title
        icon: "qrc:/images/logo.png"
        visible: true
        onTrigger: reshowApp()
        menu: HSystemTrayMenu {
            objectName: "systemTrayMenu"

            HAction {
                objectName: "restoreAction"
                text: HTr.restore
                onTriggered: systemTrayIcon.reshowApp()
            }

            HAction {
                objectName: "quitAction"
                text: HTr.quit
                onTriggered: {
                    mainPage.close()
                    systemTrayIcon.onExit()
                }
            }
        }
    }

    Timer {
        id: leftBarHideTimer
        interval: 500
        onTriggered: {
            if (webTabFullScreen && !leftBar.hovered)
                leftBarShown = false
        }
    }

    Timer {
        id: doubleClickGuard
        interval: 500
    }

    // Flashes the taskbar entry ten times, a second apart.
    Timer {
        id: flashTimer

        property int count: 0

        interval: 1000
        repeat: true
        onTriggered: {
            if (count < 10) {
                ++count
                mainPage.alert(200)
            } else {
                stop()
                mainPage.alert(0)
            }
        }
    }

    // While a dialog shows, Escape reaches it as a key instead: an inner
    // dialog closes on it.
    Shortcut {
        sequence: "Escape"
        context: Qt.WindowShortcut
        enabled: !hGlobal.dialogShowing
        onActivated: {
            if (!onWindows && pageFullScreen)
                mainPage.showNormal()
            if (searchResultView.visible)
                searchResultView.close()
            hGlobal.escapePressed()
        }
    }

    Connections {
        target: hGlobal
        function onReshowApp() { mainPage.reshowApp() }
        function onKickOutToLogin() { systemTrayIcon.hideApp() }
        function onMessagesReceivedAlert() {
            if (!mainPage.active)
                mainPage.startFlashing()
        }
        function onMacOSDockClicked() { mainPage.reshowApp() }
        function onOpenChat(account, isGroup) {
            mainPage.setCurrentIndex(HPageIndex.ChatPage)
            sessionListPage.openSession(account, isGroup)
        }
        function onOpenChatWithNameAndIcon(account, isGroup, name, icon) {
            mainPage.setCurrentIndex(HPageIndex.ChatPage)
            sessionListPage.openChatWithNameAndIcon(account, isGroup, name, icon)
        }
        function onMessageAtMeClicked(account) {
            mainPage.setCurrentIndex(HPageIndex.ChatPage)
            sessionListPage.openSession(account, true)
            systemTrayIcon.reshowApp()
        }
        function onCreateGroupChatSuccessed(groupid, groupname, parentid) {
            mainPage.setCurrentIndex(HPageIndex.ChatPage)
            sessionListPage.afterCreateGroupChatSuccessed(groupid, groupname, parentid)
        }
    }

    Connections {
        target: imLoginManager
        function onGetCurrentProUrlOnThreadResult(result) {
            var address = "https://" + result
            if (webViewLoader.item && address !== mainPage.currentProUrl) {
                mainPage.currentProUrl = address
                webViewLoader.item.stopLoading()
            }
            mainPage.currentProUrl = address
        }
    }
}
