import QtQuick 2.9

// The round mark of a radio button; the dot swells once when it turns on.
Rectangle {
    id: radioIndicator

    property string normalColor: "#C5C5C5"
    property string checkedColor: "#03C087"
    readonly property string currentColor: checked ? checkedColor : normalColor
    property bool checked: false

    width: 14
    height: width
    radius: width / 2
    color: "transparent"
    border.color: currentColor
    onCheckedChanged: {
        if (checked)
            swell.restart()
    }

    Rectangle {
        id: dot
        property real margin: 4
        anchors.fill: parent
        anchors.margins: margin
        radius: width / 2
        color: radioIndicator.currentColor
        visible: radioIndicator.checked
    }

    SequentialAnimation {
        id: swell
        NumberAnimation { target: dot; property: "margin"; to: -1; duration: 100 }
        NumberAnimation { target: dot; property: "margin"; to: 4; duration: 100 }
    }
}
