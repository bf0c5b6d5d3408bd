import QtQuick 2.9
import "../commons"
import "../translator"

// The friend request form: who is asked, and a note of at most 50
// characters. A blacklisted person is first offered to be taken off the
// black list; the form shows only once the user agrees.
HDialog {
    id: requestWindow
    objectName: "requestBecomeFriendWindow"

    property var currentAccount: ""
    property var currentIcon: ""
    property var currentName: ""
    property var currentUid: ""
    property var currentLegalize: ""
    property var currentChampflag: 0
    property var currentCrowntype: -1
    property var currentAuthtype: -1
    readonly property int maximumLength: 50
    readonly property bool isRelogin: imLoginManager.isRelogin

    function showByParams(account, icon, name, uid, legalize, champflag, crowntype, authtype) {
        currentAccount = account
        currentIcon = icon
        currentName = name
        currentUid = uid
        currentLegalize = legalize
        currentChampflag = champflag
        currentCrowntype = crowntype
        currentAuthtype = authtype
        messageArea.text = HTr.addFriendSayHello(hConfig.currentUserName).substring(0, maximumLength)
        if (contactsManager.inBlackList(account)) {
            hGlobal.showRequestRemoveBlacklistBeforeAddFriendPopupWindow(account, "")
            return
        }
        show()
    }

    function send() {
        var text = messageArea.text
        if (text === "" || isRelogin)
            return
        if (contactsManager.inBlackList(currentAccount))
            hGlobal.showRequestRemoveBlacklistBeforeAddFriendPopupWindow(currentAccount, text)
        else
            contactsManager.addFriend(currentAccount, text)
        close()
    }

    width: 460
    height: 368
    windowTitle: HTr.friendVerification

    onVisibleChanged: {
        if (!visible && !hiddenForAlert && !reshowAfterAlert) {
            currentAccount = ""
            currentIcon = ""
            currentName = ""
            currentUid = ""
            currentLegalize = ""
            currentChampflag = 0
            currentCrowntype = -1
            currentAuthtype = -1
        }
    }

    Connections {
        target: hGlobal
        function onAcceptRemoveBlacklistBeforeAddFriend(account) {
            if (account === requestWindow.currentAccount && !requestWindow.visible)
                requestWindow.show()
        }
        function onCanceledRemoveBlacklistBeforeAddFriend(account) {
            if (account === requestWindow.currentAccount)
                requestWindow.close()
        }
    }

    Item {
        anchors.fill: parent
        anchors.margins: containerMargins + 20
        anchors.topMargin: containerMargins + windowTitleHeight + 20

        HRoundImage {
            id: avatar
            width: 60
            height: 60
            source: requestWindow.currentIcon ? String(requestWindow.currentIcon) : ""
            champflag: Number(requestWindow.currentChampflag) || 0
            crowntype: Number(requestWindow.currentCrowntype)
            authtype: Number(requestWindow.currentAuthtype)
        }

        Column {
            anchors.left: avatar.right
            anchors.leftMargin: 14
            anchors.right: parent.right
            anchors.verticalCenter: avatar.verticalCenter
            spacing: 4
            HText {
                objectName: "requestFormName"
                width: parent.width
                elide: Text.ElideRight
                textFormat: Text.PlainText
                font.pixelSize: 16
                color: "#333333"
                text: requestWindow.currentName ? String(requestWindow.currentName) : ""
            }
            HText {
                visible: String(requestWindow.currentLegalize || "") !== ""
                width: parent.width
                elide: Text.ElideRight
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: "#8E8E93"
                text: HTr.legalize + " " + String(requestWindow.currentLegalize || "")
            }
            HText {
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: "#8E8E93"
                text: HTr.uid + ": " + String(requestWindow.currentUid || "")
            }
        }

        HText {
            id: prompt
            anchors.top: avatar.bottom
            anchors.topMargin: 20
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: "#333333"
            text: HTr.enterRequestBecomeFriendInfo + ":"
        }

        Rectangle {
            id: messageBox
            anchors.top: prompt.bottom
            anchors.topMargin: 8
            width: parent.width
            height: 83
            radius: 5
            color: "#F5F6F7"

            HTextArea {
                id: messageArea
                objectName: "requestMessageArea"
                anchors.fill: parent
                anchors.bottomMargin: 18
                maximumLength: requestWindow.maximumLength
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                // The input cuts what goes past its maximum itself and says so.
                onEnteredTooLong: {
                    if (isTooLong)
                        warningTip.text = HTr.enteredTooLong
                }
            }

            Text {
                objectName: "requestMessageCounter"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 4
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: messageArea.length >= requestWindow.maximumLength ? "#EB5F48" : "#B8B9BA"
                text: messageArea.length + "/" + requestWindow.maximumLength
            }
        }

        Row {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            spacing: 12
            HButton {
                objectName: "requestCancelButton"
                width: 90
                height: 34
                text: HTr.cancel
                onClicked: requestWindow.close()
            }
            HButton {
                objectName: "requestSendButton"
                width: 90
                height: 34
                text: HTr.send
                visible: messageArea.text !== "" && !requestWindow.isRelogin
                onClicked: requestWindow.send()
            }
        }
    }

    HWarningTip {
        id: warningTip
        objectName: "requestWarningTip"
    }
}
