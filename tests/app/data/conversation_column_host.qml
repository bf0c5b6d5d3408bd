import QtQuick 2.9
import QtQuick.Window 2.2
import HGlobal 1.0
import "qrc:/qml/commons"
import "qrc:/qml/component"
import "qrc:/qml/popups" as Popups

// The conversation column as the chat page and the main window hold it, on
// the real managers: the page's properties and functions it reads, the
// global search view above it, the dialog of a found message, and the
// main window's answer to hGlobal.openChat.
Window {
    id: window

    property string currentAccount: ""
    property string needRemoveAccount: ""
    property int currentTotype: HToType.SingleChat
    property string currentName: " "
    property string currentIcon: " "
    property string willToClearHistoryAccount: ""
    property HMap draftsMap: HMap {
        signal draftsChanged()
    }
    property alias textArea: textArea
    property alias leftContainer: leftContainer

    function setSessionViewToBegin() {
    }
    function closeDrawers() {}
    function getIsNotifyAccount(account) {
        return account === hGlobal.accountGroupNotify || account === hGlobal.accountOfficialNotify
                || account === hGlobal.accountSubscriptionNotify || account === hGlobal.accountVordapayNotify
    }
    function groupNotifyJsonParse(content) {
        return content
    }

    width: 1366
    height: 768
    visible: true
    color: "#FFFFFF"

    Item {
        id: groupSettingsDrawer
        function get() { return groupSettingsDrawer }
        function trigered() {}
    }
    Item {
        id: singleSettingsDrawer
        function get() { return singleSettingsDrawer }
        function trigered() {}
    }
    TextInput {
        id: textArea
        x: leftContainer.width + 20
        y: 20
        width: 10
        height: 10
    }

    HSessionListPageLeftContainer {
        id: leftContainer
        height: parent.height
    }
    Rectangle {
        x: leftContainer.width
        width: 1
        height: parent.height
        color: "#E4E4E4"
    }
    HSearchResultView {
        id: searchResultView
    }
    Item {
        anchors.fill: parent
        Popups.HShowSearchMessageDialog {
            id: messageDialog
            objectName: "showSearchMessageDialog"
        }
    }

    Connections {
        target: hGlobal
        function onOpenChat(account, isGroup) {
            leftContainer.setCurrentAccount(account, isGroup)
        }
        function onShowSearchResultMessage(chatName, message) {
            messageDialog.showMessage(chatName, message)
        }
    }
}
