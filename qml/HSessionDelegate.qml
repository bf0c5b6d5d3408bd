import QtQuick 2.9

// One message row until the bubbles are built: the message text as plain
// text, the drag that starts a selection of rows, and the click that
// toggles a row while rows are being chosen.
Item {
    id: sessionDelegate

    readonly property var message: model.modelData

    signal loaded()

    width: ListView.view ? ListView.view.width : 0
    height: text.implicitHeight + 16

    Rectangle {
        anchors.fill: parent
        color: "#EDEDED"
        visible: isMultiSelecting && message !== null && message.selected
    }

    Text {
        id: text
        objectName: "messageText"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 20
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: message && message.sendflag === 1 ? Text.AlignRight : Text.AlignLeft
        textFormat: Text.PlainText
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        font.pixelSize: 14
        color: "#333333"
        text: message ? message.content : ""
    }

    MouseArea {
        anchors.fill: parent
        function listPoint(mouse) {
            var view = sessionDelegate.ListView.view
            return mapToItem(view, mouse.x, mouse.y)
        }
        onPressed: {
            var point = listPoint(mouse)
            dragSelectPressed(point.x, point.y, index)
        }
        onPositionChanged: {
            var point = listPoint(mouse)
            dragSelectMoved(point.x, point.y)
        }
        onReleased: dragSelectReleased()
        onClicked: {
            if (!isMultiSelecting)
                return
            message.selected = !message.selected
            selectedMsgCount += message.selected ? 1 : -1
        }
    }

    Component.onCompleted: loaded()
}
