import QtQuick 2.9
import HGlobal 1.0
import "../commons"
import "../settings"
import "../translator"

// A group or system notice, centred; a notice of an added friend offers the
// friend request link.
Item {
    id: notifyRow
    objectName: "HGroupNotifyMsgCom"

    readonly property bool friendRequestLink: {
        var remark = modelData && modelData.remark ? String(modelData.remark) : ""
        return remark.indexOf(HSettings.optypeRemark) >= 0 && remark.indexOf(HSettings.addfriendNotify) >= 0
    }
    readonly property alias noticeText: notice.text

    width: parent ? parent.width : 0
    height: notice.height

    HMessageLinkText {
        id: notice
        objectName: "notifyText"
        text: HSettings.replacePlainCharToHtml(modelData ? modelData.content : "")
              + (friendRequestLink ? " " + linkHtml(HSettings.addfriendNotifyLink, HTr.sendFriendVerifyRequest) : "")
        onLinkActivated: {
            if (link === HSettings.addfriendNotifyLink)
                hGlobal.showRequestBecomeFriendPopupWindow(currentAccount, currentIcon, currentName, currentUid,
                                                           currentLegalize, currentChampFlag, currentCrowntype,
                                                           currentAuthtype)
        }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            onClicked: {
                if (typeof notificationItemMenu === "undefined" || notificationItemMenu === null)
                    return
                notificationItemMenu.modelId = String(modelData.id)
                notificationItemMenu.openBy(notice, Qt.rect(mouse.x, mouse.y, 0, 0), HPopupSide.Below)
            }
        }
    }
}
