import QtQuick 2.9
import "../commons"
import "../translator"

// The "+" menu of the conversation column: add a friend, enter a group by
// its code, create a group.
HMenu {
    id: addButtonMenu

    signal addFriendTriggered()
    signal codeEnterGroupTriggered()
    signal addGroupTriggered()

    HMenuIconItem {
        objectName: "addFriendItem"
        visible: true
        text: HTr.addFriend
        iconSource: "qrc:/images/index_page/add_friend.png"
        onTriggered: hGlobal.showSearchAddFriendPopupWindow()
    }

    HMenuIconItem {
        objectName: "codeEnterGroupItem"
        visible: true
        text: HTr.codeEnterGroup
        iconSource: "qrc:/images/index_page/code_enter_group.png"
        onTriggered: hGlobal.showCodeEnterGroupPopupWindow()
    }

    HMenuIconItem {
        objectName: "addGroupItem"
        visible: true
        text: HTr.addGroupTip
        iconSource: "qrc:/images/index_page/add_group.png"
        onTriggered: hGlobal.createGroupChat()
    }
}
