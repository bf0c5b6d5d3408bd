import QtQuick 2.9
import HGlobal 1.0

// The "+" of the main window's lists: opens the add menu below itself.
HImageBase {
    id: addButton

    width: 27
    height: 22
    anchors.right: parent ? parent.right : undefined
    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    source: "qrc:/images/session_page/add_session.png"
    sourceSize: Qt.size(54, 44)

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onEntered: addButton.opacity = 0.9
        onPressed: addButton.opacity = 0.5
        onReleased: addButton.opacity = 0.9
        onExited: addButton.opacity = 1
        onCanceled: addButton.opacity = 1
        onClicked: {
            addButtonMenu.get().openBy(addButton, Qt.rect(0, 0, addButton.width, addButton.height),
                                       HPopupSide.Below)
        }
    }
}
