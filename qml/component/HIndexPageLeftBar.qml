import QtQuick 2.9
import QtQuick.Window 2.2
import HGlobal 1.0
import "../commons"
import "../translator"

// The dark bar at the main window's left: the user's avatar (settings card),
// the chat, contacts and web icons with the unread badge, and elsewhere than
// on Windows the window buttons. On the web tab in full screen it shrinks to
// a 5 px edge until the mouse comes back.
Rectangle {
    id: leftBar
    objectName: "leftBar"

    readonly property bool hovered: barHover.containsMouse || avatarArea.containsMouse || chatIcon.containsMouse
                                    || contactsIcon.containsMouse || webIcon.containsMouse
    // The unread total as the badge tells it: the count up to 99, and 100
    // for every total above. While the list loads the total moves once per
    // conversation; held at 100, the badge's bindings and its text (laid
    // out anew on each change) stay still.
    readonly property int unreadCount: Math.min(sessionManager.unReadMsgCount, 100)
    // The settings card or the test editor while one is open.
    property var avatarPopup: null
    property int avatarRightClicks: 0

    function openAvatarPopup(file) {
        if (avatarPopup !== null)
            return
        var component = Qt.createComponent(file)
        if (component.status !== Component.Ready)
            return
        var popup = component.createObject(avatarArea)
        if (popup === null)
            return
        if (popup.hasOwnProperty("editUserInfoClicked")) {
            popup.editUserInfoClicked.connect(background.editUserInfoClickedAndClearSelectedIcon)
            popup.systemSettingsClicked.connect(background.systemSettingsClicked)
            popup.checkUpdateClicked.connect(background.checkUpdateClicked)
        }
        popup.closed.connect(function() {
            avatarPopup = null
            popup.destroy(background.destroyDuration)
        })
        avatarPopup = popup
        popup.showBy(avatarArea, Qt.rect(avatarArea.width, avatarArea.height, 0, 0), HPopupSide.Below)
    }

    anchors.left: parent.left
    anchors.top: parent.top
    anchors.bottom: parent.bottom
    width: leftBarShown ? leftBarFullWidth : 5
    color: "#333333"
    radius: pageRadius

    Behavior on width {
        NumberAnimation { duration: 500 }
    }

    HWindowMoveArea {
        id: barHover
        anchors.fill: parent
        moveInterval: 60
        hoverEnabled: true
        onOwnDoubleClicked: mainPage.toggleMaximized()
        onExited: {
            if (webTabFullScreen)
                leftBarHideTimer.restart()
        }
    }

    // The bar's content, hidden while the bar is folded to its edge; the
    // mark-all-read pill reaches out over the page.
    Item {
        anchors.fill: parent
        visible: leftBar.width === leftBarFullWidth

        Loader {
            id: macButtons
            anchors.top: parent.top
            anchors.topMargin: 12
            anchors.horizontalCenter: parent.horizontalCenter
            active: !onWindows
            sourceComponent: HMacWindowButtonBar {
                scale: 0.8
                onClose: pageFullScreen ? mainPage.close() : mainPage.hide()
                onMinimize: mainPage.minimizedOnMac()
                onMaximize: {
                    mainPage.flags = Qt.Window | Qt.WindowFullscreenButtonHint | Qt.WindowSystemMenuHint
                            | Qt.WindowMinimizeButtonHint
                    mainPage.showFullScreen()
                }
            }
        }

        HHoveredMouseArea {
            id: avatarArea
            objectName: "avatarArea"

            // The button of the last click: the settings card opens on the left one.
            property int lastButton: Qt.LeftButton

            anchors.top: macButtons.bottom
            anchors.topMargin: 24
            anchors.horizontalCenter: parent.horizontalCenter
            width: 44
            height: 44
            acceptedButtons: hGlobal.isTestEnvironment ? Qt.LeftButton | Qt.RightButton : Qt.LeftButton
            onPressed: lastButton = mouse.button
            onClicked: {
                if (mouse.button === Qt.RightButton && ++avatarRightClicks >= 5)
                    openAvatarPopup("../popups/HTestGroupCommandEditPopupWindow.qml")
            }
            onDelayTriggered: {
                if (lastButton === Qt.LeftButton)
                    openAvatarPopup("../popups/HSettingsPopupWindow.qml")
            }

            HRoundImage {
                objectName: "userLogo"
                anchors.fill: parent
                opacity: 0.9
                source: hConfig.currentUserLogo
                authtype: hConfig.currentUserAuthType
                crowntype: hConfig.currentUserCrownType
                champflag: hConfig.currentUserChampflag
            }

            HToolTip {
                text: HTr.me
                currentPos: posRight
                visible: avatarArea.containsMouse && avatarPopup === null
            }

        }

        Column {
            anchors.top: avatarArea.bottom
            anchors.topMargin: 30
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12

            HIndexPageTabIcon {
                id: chatIcon
                objectName: "chatIcon"
                iconName: "chat"
                current: currentPageIndex === HPageIndex.ChatPage
                toolTipText: HTr.chats
                // The mark-all-read pill takes the tip's place.
                toolTipAllowed: !markAllReadPill.visible
                onDelayTriggered: {
                    leftBarShown = true
                    mainPage.setCurrentIndex(HPageIndex.ChatPage)
                }
                onDoubleClicked: hGlobal.positionToUnReadSession()
                onContainsMouseChanged: {
                    if (containsMouse && leftBar.unreadCount > 0)
                        markAllReadTimer.restart()
                }

                Rectangle {
                    id: unreadBadge
                    objectName: "unreadBadge"
                    anchors.horizontalCenter: parent.right
                    anchors.horizontalCenterOffset: -6
                    anchors.top: parent.top
                    height: 14
                    width: Math.max(unreadText.implicitWidth + 8, 14)
                    radius: 7
                    color: "#F74C31"
                    visible: leftBar.unreadCount > 0 && leftBar.unreadCount <= 99 && !markAllReadPill.visible

                    Text {
                        id: unreadText
                        objectName: "unreadBadgeText"
                        anchors.centerIn: parent
                        text: leftBar.unreadCount
                        font.pixelSize: 10
                        color: "#FFFFFF"
                    }
                }

                HImageBase {
                    objectName: "unreadPlusPicture"
                    anchors.horizontalCenter: parent.right
                    anchors.horizontalCenterOffset: -4
                    anchors.top: parent.top
                    width: 14
                    height: 14
                    sourceSize: Qt.size(28, 28)
                    source: "qrc:/images/index_page/99_plus_message.png"
                    visible: leftBar.unreadCount > 99 && !markAllReadPill.visible
                }

                Rectangle {
                    id: markAllReadPill
                    objectName: "markAllReadPill"
                    anchors.left: parent.horizontalCenter
                    anchors.top: parent.top
                    anchors.topMargin: -4
                    width: markText.implicitWidth + 12
                    height: 18
                    radius: 9
                    color: "#FAE100"
                    z: 1
                    visible: markAllReadTimer.running

                    Text {
                        id: markText
                        anchors.centerIn: parent
                        text: HTr.markAllAsRead
                        font.pixelSize: 11
                        color: "#333333"
                    }

                    HHoveredMouseArea {
                        id: markAllReadArea
                        objectName: "markAllReadArea"
                        anchors.fill: parent
                        onDelayTriggered: sessionListManager.clearAllUnReadMsgCount()
                    }
                }

                Timer {
                    id: markAllReadTimer
                    objectName: "markAllReadTimer"
                    interval: 500
                    onTriggered: {
                        if (chatIcon.containsMouse || markAllReadArea.containsMouse)
                            restart()
                    }
                }
            }

            HIndexPageTabIcon {
                id: contactsIcon
                objectName: "contactsIcon"
                iconName: "contact"
                current: currentPageIndex === HPageIndex.ContactPage
                toolTipText: HTr.contacts
                onDelayTriggered: mainPage.setCurrentIndex(HPageIndex.ContactPage)

                Rectangle {
                    objectName: "newFriendDot"
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 6
                    width: 9
                    height: 9
                    radius: 4.5
                    color: "#F74C31"
                    visible: contactsManager.hasNewFriendReq
                }
            }

            HIndexPageTabIcon {
                id: webIcon
                objectName: "webIcon"
                iconName: "web"
                current: currentPageIndex === HPageIndex.GlobalPage
                toolTipText: webSiteName
                onDelayTriggered: mainPage.setCurrentIndex(HPageIndex.GlobalPage)
                onDoubleClicked: {
                    if (current && webViewLoader.item)
                        webViewLoader.item.url = mainPage.currentProUrl
                }
            }
        }
    }
}
