import QtQuick 2.15
import HGlobal 1.0
import "../translator"

// The avatar-and-name cell of the group drawers' member grids. A click opens
// the person's card, or tells that the group bans one-to-one chats.
Item {
    id: memberCell

    property bool clickedOpenChatEnabled: true
    // Managers' cells carry a duty icon instead of the verification badge.
    property bool isGroupManager: false
    property alias iconContent: iconContentItem.data
    property alias source: avatar.source
    property alias name: nameText.text
    property alias champflag: avatar.champflag
    property alias crowntype: avatar.crowntype
    property alias authtype: avatar.authtype
    property string account: ""

    // A tip for the drawer holding the cell to show.
    signal waring(string waringInfo)

    // The card of a member (returned), or the ban tip; shared with the
    // member list.
    function openCardAt(point) {
        if (imLoginManager.isRelogin) {
            hGlobal.networkDisconnectWarning()
            return null
        }
        forceActiveFocus()
        if (!clickedOpenChatEnabled || account === "" || account === hConfig.currentAccount)
            return null
        var groupid = sessionManager.currentSessionId
        var chatBanned = groupManager.isBanChat(groupid)
        if (chatBanned && !groupManager.isOwner && !groupManager.isAdmin && !groupManager.isSuper) {
            memberCell.waring(HTr.bannedSingleChatTip)
            return null
        }
        var root = typeof mainPage !== "undefined" && mainPage ? mainPage.createPopupRootItem : null
        var component = Qt.createComponent("qrc:/qml/popups/HContactInfoPopupWindow.qml")
        if (component.status !== Component.Ready)
            return null
        var card = component.createObject(root)
        card.closed.connect(function() { card.destroy() })
        card.currentAccount = account
        card.singleChactEnabled = !chatBanned
        card.showBy(null, Qt.rect(point.x, point.y, 0, 0), HPopupSide.Below)
        return card
    }

    width: 56
    height: nameText.y + nameText.height

    HRoundImage {
        id: avatar
        objectName: "memberAvatar"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        width: 36
        height: 36
        vLogoVisible: !memberCell.isGroupManager
    }

    Item {
        id: iconContentItem
        anchors.fill: avatar
    }

    // Names that begin alike ("Demo Two", "Demo Three") must stay apart:
    // a name takes a second line before it is cut, and a cut one shows
    // whole under the pointer. Lines break between words only: a word
    // wider than the cell is cut with an ellipsis, never split.
    HText {
        id: nameText
        objectName: "memberName"
        anchors.top: avatar.bottom
        anchors.topMargin: 6
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        maximumLineCount: 2
        elide: Text.ElideRight
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: "#8E8E93"
    }

    HHoveredMouseArea {
        id: cellArea
        objectName: "memberCellArea"
        anchors.fill: parent
        property point lastPoint: Qt.point(0, 0)
        onClicked: lastPoint = mapToGlobal(mouse.x, mouse.y)
        onDelayTriggered: memberCell.openCardAt(lastPoint)
    }

    HToolTip {
        objectName: "memberNameTip"
        visible: cellArea.containsMouse && nameText.truncated
        text: nameText.text
    }
}
