import QtQuick 2.9

// A toast at the top of its parent that closes 2000 ms after it first showed;
// a new text while it shows replaces the text but not the deadline.
Rectangle {
    id: warningTip

    property alias text: warningText.text
    property bool showing: false

    function closeWarning() {
        if (showing) {
            showing = false
            warningText.text = ""
        }
        closeTimer.stop()
    }

    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.top: parent ? parent.top : undefined
    anchors.topMargin: 50
    width: Math.min(60 + singleLine.implicitWidth, (parent ? parent.width : 0) - 30)
    height: showing ? warningText.implicitHeight + 30 : 0
    visible: height > 0
    color: "#CC333333"
    radius: 5
    clip: true

    Behavior on height {
        NumberAnimation { duration: 500; easing.type: Easing.OutBack }
    }

    onTextChanged: {
        if (text === "") {
            closeWarning()
        } else if (!showing) {
            showing = true
            closeTimer.start()
        }
    }

    Timer {
        id: closeTimer
        interval: 2000
        repeat: true
        onTriggered: warningTip.closeWarning()
    }

    Connections {
        target: hGlobal
        function onCurrentPageIndexChanged() { warningTip.closeWarning() }
    }

    // The width the text would take on one line.
    Text {
        id: singleLine
        visible: false
        text: warningText.text
        textFormat: Text.PlainText
        font: warningText.font
    }

    HImageBase {
        id: icon
        anchors.left: parent.left
        anchors.leftMargin: 15
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        sourceSize: Qt.size(40, 40)
        source: "qrc:images/warning.png"
        opacity: showing ? 1 : 0
    }

    Text {
        id: warningText
        objectName: "warningText"
        anchors.left: icon.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 15
        anchors.verticalCenter: parent.verticalCenter
        color: "white"
        textFormat: Text.PlainText
        font.pixelSize: 16
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
    }
}
