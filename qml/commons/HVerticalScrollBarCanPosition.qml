import QtQuick 2.9
import QtQuick.Controls 2.2
import "../translator"

// A scroll bar with a button beside it that jumps to the end the list was
// last scrolled towards.
HVerticalScrollBar {
    id: scrollBar

    property int lastPosition: 0
    property bool isToDown: true
    readonly property real contentY: flickableItem ? flickableItem.contentY : 0

    function updateVisible() {
        if (active && flickableItem && !flickableItem.atYBeginning && !flickableItem.atYEnd && !jumpButton.visible) {
            jumpButton.visible = true
            hideTimer.restart()
        }
        if (pressed) {
            hideTimer.stop()
            jumpButton.visible = false
        }
    }
    function updateIsToDown() {
        isToDown = (contentY - lastPosition) >= 0
    }

    active: flickableItem !== null && flickableItem.contentHeight > flickableItem.height && (hovered || pressed)
    onActiveChanged: updateVisible()
    onContentYChanged: {
        if (!flickableItem || flickableItem.count === 0)
            return
        updateIsToDown()
        updateVisible()
        lastPosition = contentY
    }

    Timer {
        id: hideTimer
        interval: 1500
        onTriggered: {
            if (jumpMouseArea.hoverEntered || scrollBar.active || (scrollBar.flickableItem && scrollBar.flickableItem.moving))
                restart()
            else
                jumpButton.visible = false
        }
    }

    Rectangle {
        id: jumpButton
        visible: false
        anchors.right: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: 24 + jumpLabel.textWidth + 5
        height: 36
        radius: height / 2
        color: jumpMouseArea.hoverEntered || scrollBar.pressed ? "#333333" : "#C8C8C8"

        // Square on the right.
        Rectangle {
            anchors.right: parent.right
            width: parent.radius
            height: parent.height
            color: parent.color
        }

        HImageBase {
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 9
            height: 10
            source: scrollBar.isToDown ? "qrc:/images/session_page/goto_new_messages.png"
                                       : "qrc:/images/session_page/goto_unread_messages.png"
            sourceSize: Qt.size(18, 20)
        }

        HText {
            id: jumpLabel
            anchors.right: parent.right
            anchors.rightMargin: 5
            anchors.verticalCenter: parent.verticalCenter
            text: scrollBar.isToDown ? HTr.gotoBottom : HTr.gotoTop
            color: "#FAE100"
            font.pixelSize: 14
        }

        HHoveredMouseArea {
            id: jumpMouseArea
            anchors.fill: parent
            opacityChangedEnabled: false
            onDelayTriggered: {
                var list = scrollBar.flickableItem
                if (!list)
                    return
                var topToBottom = list.verticalLayoutDirection !== ListView.BottomToTop
                if (scrollBar.isToDown === topToBottom) {
                    list.positionViewAtIndex(list.count - 1, ListView.Contain)
                    list.positionViewAtEnd()
                } else {
                    list.positionViewAtIndex(0, ListView.Contain)
                    list.positionViewAtBeginning()
                }
            }
        }
    }
}
