import QtQuick 2.9
import "../commons"
import "../settings"
import "../translator"

// The contact card: avatar, name, legalize line, user id and introduction,
// and one button that opens the chat with a friend or asks a stranger to
// be friends. Values handed in by showFromChat win over the manager's.
HPopupWindow {
    id: contactCard
    objectName: "contactCard"

    property var currentAccount: null
    property var currentIcon: null
    property var currentName: null
    property int currentChampflag: 0
    property int currentCrowntype: -1
    property int currentAuthtype: -1
    property bool singleChactEnabled: true
    property var isFriend: false
    property var isGetDetailResultFinished: false

    readonly property string account: currentAccount ? String(currentAccount) : ""
    // Re-read when the detail reply comes, and every second while shown.
    property int refresh: 0
    readonly property string shownIcon: refresh, currentIcon ? String(currentIcon) : contactsManager.getLogo(account)
    readonly property string shownName: refresh, currentName ? String(currentName) : contactsManager.getName(account)
    readonly property string shownLegalize: refresh, contactsManager.getLegalizeTag(account)
    readonly property string shownUid: refresh, String(contactsManager.getUserid(account))
    readonly property string shownSummary: refresh, hGlobal.getSummaryByAccount(account)

    function showFromChat(icon, name, champflag, crowntype, authtype) {
        currentIcon = icon
        currentName = name
        currentChampflag = champflag
        currentCrowntype = crowntype
        currentAuthtype = authtype
    }

    function checkFriend() {
        if (account === "")
            return
        isFriend = isGetDetailResultFinished ? contactsManager.checkIsFriend(account)
                                             : contactsManager.containsUserEntity(account)
    }

    function act() {
        if (!singleChactEnabled) {
            hGlobal.banSingleChat()
        } else if (isFriend) {
            hGlobal.openChat(account, false)
        } else {
            hGlobal.showRequestBecomeFriendPopupWindow(account, shownIcon, shownName, shownUid, shownLegalize,
                                                       currentChampflag, currentCrowntype, currentAuthtype)
        }
        close()
    }

    width: 300
    height: 256

    onCurrentAccountChanged: {
        isGetDetailResultFinished = false
        if (account !== "")
            contactsManager.getDetail(account)
        checkFriend()
    }
    onVisibleChanged: {
        if (visible) {
            checkFriend()
        } else {
            currentIcon = null
            currentName = null
            currentChampflag = 0
            currentCrowntype = -1
            currentAuthtype = -1
        }
    }

    Connections {
        target: contactsManager
        ignoreUnknownSignals: true
        function onGetDetailResult(result) {
            if (!contactCard.visible)
                return
            contactCard.isGetDetailResultFinished = true
            ++contactCard.refresh
            contactCard.checkFriend()
        }
    }

    Timer {
        interval: 1000
        repeat: true
        running: contactCard.visible
        onTriggered: contactCard.checkFriend()
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: contactCard.popMargins
        radius: contactCard.popRadius
        color: "#FFFFFF"
        border.width: 1
        border.color: "#E4E4E4"

        HRoundImage {
            id: avatar
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.top: parent.top
            anchors.topMargin: 20
            width: 60
            height: 60
            source: contactCard.shownIcon
            champflag: contactCard.currentChampflag !== 0 ? contactCard.currentChampflag
                                                          : hGlobal.getChampflagByAccount(contactCard.account)
            crowntype: contactCard.currentCrowntype !== -1 ? contactCard.currentCrowntype
                                                           : contactsManager.getCrownType(contactCard.account)
            authtype: contactCard.currentAuthtype !== -1 ? contactCard.currentAuthtype
                                                         : contactsManager.getAuthType(contactCard.account)
        }

        Column {
            anchors.left: avatar.right
            anchors.leftMargin: 14
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: avatar.verticalCenter
            spacing: 4
            HText {
                objectName: "cardName"
                width: parent.width
                elide: Text.ElideRight
                textFormat: Text.PlainText
                font.pixelSize: 16
                color: "#333333"
                text: contactCard.shownName
            }
            HText {
                objectName: "cardLegalize"
                width: parent.width
                visible: contactCard.shownLegalize !== ""
                elide: Text.ElideRight
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: "#8E8E93"
                text: HTr.legalize + " " + contactCard.shownLegalize
            }
            HText {
                objectName: "cardUid"
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: "#8E8E93"
                text: HTr.uid + ": " + contactCard.shownUid
            }
        }

        HText {
            objectName: "cardIntroduction"
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.top: avatar.bottom
            anchors.topMargin: 20
            maximumLineCount: 3
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            elide: Text.ElideRight
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: "#8E8E93"
            text: HTr.introduction + ": " + (contactCard.shownSummary !== "" ? contactCard.shownSummary : HTr.lazyUser)
        }

        HButton {
            objectName: "cardButton"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            width: 240
            height: 45
            text: contactCard.isFriend ? HTr.sendMessage : HTr.addFriend
            onClicked: contactCard.act()
        }
    }
}
