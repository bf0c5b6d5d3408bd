import QtQuick 2.9
import HGlobal 1.0
import "../commons"
import "../translator"

// The menu of a conversation row, filled anew by each right click: mark as
// read, pin or unpin, notifications, settings, delete, clear history. It
// lives in the conversation column and calls its functions (leftContainer).
HMenu {
    id: sessionListMenu
    objectName: "sessionListMenu"

    property var currentAccount: ""
    property var canTop: false
    property var topFlag: false
    property var totype: -1
    property var donotDisturb: false
    property alias markedAsReadVisible: markedAsReadItem.visible
    readonly property bool fixedTopEnabled: true
    readonly property bool isGroup: totype === HToType.GroupChat

    onClosed: {
        currentAccount = ""
        totype = -1
    }

    HMenuItem {
        id: markedAsReadItem
        objectName: "menuMarkedAsRead"
        text: HTr.markedAsRead
        onTriggered: sessionListManager.resetUnReadMsgCount(sessionListMenu.currentAccount)
    }

    HMenuItem {
        objectName: "menuTop"
        visible: fixedTopEnabled && (sessionListMenu.topFlag || sessionListMenu.canTop)
        text: sessionListMenu.topFlag ? HTr.unpinSession : HTr.topSession
        onTriggered: {
            if (sessionListMenu.topFlag)
                sessionListManager.cancelTop(sessionListMenu.currentAccount)
            else
                sessionListManager.setTop(sessionListMenu.currentAccount)
        }
    }

    HMenuItem {
        objectName: "menuNotifications"
        visible: true
        text: sessionListMenu.donotDisturb ? HTr.allowMessageNotification : HTr.donotDisturb
        onTriggered: {
            if (sessionListMenu.isGroup)
                groupManager.muteNotifications(sessionListMenu.currentAccount, !sessionListMenu.donotDisturb)
            else
                contactsManager.muteNotifications(sessionListMenu.currentAccount, !sessionListMenu.donotDisturb)
        }
    }

    HMenuItem {
        objectName: "menuSettings"
        visible: true
        text: sessionListMenu.isGroup ? HTr.groupSettings : HTr.userInfo
        onTriggered: leftContainer.setCurrentAccountAndDelayOpenSettings(sessionListMenu.currentAccount,
                                                                           sessionListMenu.isGroup)
    }

    HMenuItem {
        objectName: "menuDelete"
        visible: true
        text: HTr.delChat
        onTriggered: leftContainer.doRemoveSession(sessionListMenu.currentAccount)
    }

    HMenuItem {
        objectName: "menuClearHistory"
        visible: true
        text: HTr.clearHistory
        onTriggered: {
            willToClearHistoryAccount = sessionListMenu.currentAccount
            hGlobal.requestClearHistory()
        }
    }
}
