import QtQuick 2.9
import "../commons"
import "../translator"

// The menu of a notice row: delete it.
HMenu {
    id: notificationItemMenu
    objectName: "HNotificationItemMenu"

    property string modelId: ""
    signal delNotificationTriggered()

    onClosed: modelId = ""

    HMenuItem {
        objectName: "menuDelNotification"
        visible: true
        text: HTr.delNotification
        height: 32
        onTriggered: {
            var id = notificationItemMenu.modelId
            notificationItemMenu.close()
            sessionManager.removeMsg(id)
            delNotificationTriggered()
        }
    }
}
