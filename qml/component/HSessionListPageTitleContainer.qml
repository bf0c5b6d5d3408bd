import QtQuick 2.15
import "../commons"
import "../settings"
import "../translator"

// The open conversation's title bar: avatar, name, and on the right the
// member list (large groups), the group or person settings, or clearing a
// notification account. While reconnecting every button only warns.
Rectangle {
    id: titleContainer
    objectName: "titleContainer"

    property bool openReportPopupWindow: false
    readonly property bool isWindows: Qt.platform.os === "windows"
    readonly property bool memberListShown: isGroupChat && !isNotifyAccount && groupManager.memberCount >= 30

    // Whether the open person is a friend; the detail's answer is the latest word.
    function isFriend() {
        return isGetDetailResultFinished ? contactsManager.checkIsFriend(currentAccount)
                                         : contactsManager.containsUserEntity(currentAccount)
    }

    function personClicked() {
        if (isFriend())
            singleSettingsDrawer.get().trigered()
        else
            hGlobal.showRequestBecomeFriendPopupWindow(currentAccount, currentIcon, currentName, currentUid,
                                                       currentLegalize, currentChampFlag, currentCrowntype,
                                                       currentAuthtype)
    }

    // Runs action unless the client is reconnecting.
    function act(action) {
        if (imLoginManager.isRelogin)
            hGlobal.networkDisconnectWarning()
        else
            action()
    }

    color: "#FFFFFF"

    HRoundImage {
        id: avatar
        objectName: "titleAvatar"
        x: 20
        // The crown frame reaches 11 beyond the avatar, 3 more than the bar
        // leaves above it when centred: lowered by those 3, the crown stays
        // inside the bar and the ring still ends above its bottom.
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: 3
        width: 36
        height: 36
        source: currentIcon === " " ? "" : currentIcon
        authtype: currentAuthtype
        crowntype: currentCrowntype
        champflag: currentChampFlag

        HOfficialIndicatorVorda {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            visible: currentGroupTitle === 1
        }

        MouseArea {
            anchors.fill: parent
            enabled: !isNotifyAccount
            cursorShape: Qt.PointingHandCursor
            onClicked: titleContainer.act(function() {
                if (isGroupChat)
                    groupSettingsDrawer.get().trigered()
                else
                    titleContainer.personClicked()
            })
        }
    }

    HText {
        id: name
        objectName: "titleName"
        anchors.left: avatar.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: (isWindows ? 148 : 52) + (memberListShown ? 30 : 0)
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        elide: Text.ElideMiddle
        font.pixelSize: 16
        color: "#333333"
        text: currentName
    }

    TitleButton {
        objectName: "memberListButton"
        visible: memberListShown
        anchors.right: parent.right
        anchors.rightMargin: isWindows ? 152 : 57
        width: 30
        height: 44
        source: "qrc:/images/session_page/group_list_normal.png"
        onClicked: titleContainer.act(function() {
            titleContainer.openReportPopupWindow = true
            imLoginManager.getTicket()
        })
    }

    TitleButton {
        objectName: "groupSettingsButton"
        visible: isGroupChat && !isNotifyAccount
        anchors.right: parent.right
        anchors.rightMargin: isWindows ? 110 : 15
        width: 44
        height: 44
        source: "qrc:/images/session_page/group_settings.png"
        onClicked: titleContainer.act(function() { groupSettingsDrawer.get().trigered() })
    }

    TitleButton {
        objectName: "singleSettingsButton"
        visible: !isGroupChat && !isNotifyAccount
        anchors.right: parent.right
        anchors.rightMargin: isWindows ? 110 : 15
        width: 36
        height: 44
        source: "qrc:/images/session_page/single_settings.png"
        onClicked: titleContainer.act(titleContainer.personClicked)
    }

    TitleButton {
        objectName: "clearButton"
        visible: isNotifyAccount && sessionManager.itemCount > 0
        anchors.right: parent.right
        anchors.rightMargin: isWindows ? 110 : 15
        width: 40
        height: 40
        source: "qrc:/images/session_page/clear.png"
        onClicked: titleContainer.act(function() {
            if (typeof mainPage !== "undefined" && mainPage)
                mainPage.willToClearHistoryAccount = currentAccount
            hGlobal.requestClearHistory()
        })
    }

    Rectangle {
        visible: isWindows
        anchors.right: parent.right
        anchors.rightMargin: 94
        anchors.verticalCenter: parent.verticalCenter
        width: 1
        height: 20
        color: "#F4F4F4"
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: "#E4E4E4"
    }

    Connections {
        target: imLoginManager
        ignoreUnknownSignals: true
        function onGetTicketResult(result) {
            if (!titleContainer.memberListShown || !titleContainer.openReportPopupWindow)
                return
            hGlobal.showGroupInfoListPopupWindow(sessionManager.getShowGroupInfoListUrl(currentAccount, result))
            titleContainer.openReportPopupWindow = false
        }
    }

    component TitleButton: MouseArea {
        property alias source: picture.source
        anchors.verticalCenter: parent.verticalCenter
        cursorShape: Qt.PointingHandCursor
        hoverEnabled: true
        HImageBase {
            id: picture
            anchors.fill: parent
            sourceSize: Qt.size(parent.width, parent.height)
            opacity: parent.containsMouse ? 1 : 0.8
        }
    }
}
