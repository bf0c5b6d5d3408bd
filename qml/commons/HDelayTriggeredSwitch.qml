import QtQuick 2.9

// A settings row with a switch at its right, inside the row's right
// padding as its text is inside the left one. Clicks flip it at once; the
// owner acts on delayTriggered(), 1000 ms after the last click, so quick
// clicking sends one change, or at once when the row is disabled first.
Text {
    id: switchRow

    property bool switchEnabled: true
    property alias checked: hSwitch.checked
    property alias hoverEntered: mouseArea.hoverEntered

    signal clicked()
    signal delayTriggered()
    signal entered()
    signal exited()

    height: 48
    color: "#333333"
    font.pixelSize: 13
    verticalAlignment: Text.AlignVCenter

    HSwitch {
        id: hSwitch
        width: 45
        height: 25
        anchors.right: switchRow.right
        anchors.rightMargin: switchRow.rightPadding
        anchors.verticalCenter: switchRow.verticalCenter
        enabled: false
    }

    MouseArea {
        id: mouseArea
        property bool hoverEntered: false
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            if (!imLoginManager.isRelogin) {
                if (switchRow.switchEnabled)
                    hSwitch.checked = !hSwitch.checked
                switchRow.clicked()
            }
            delayTimer.restart()
        }
        onEntered: {
            hoverEntered = hoverEnabled
            switchRow.entered()
        }
        onExited: {
            hoverEntered = false
            switchRow.exited()
        }
    }

    Timer {
        id: delayTimer
        interval: 1000
        onTriggered: switchRow.delayTriggered()
    }

    // A change still waiting when the row is disabled (its drawer closes) is
    // acted on at once: the drawer opened again reads the state anew and
    // would otherwise send that back instead.
    onEnabledChanged: {
        if (!enabled && delayTimer !== null && delayTimer.running) {
            delayTimer.stop()
            switchRow.delayTriggered()
        }
    }
}
