import QtQuick 2.9

// A title bar with rounded upper corners: an optional back button, a title
// that scrolls when it does not fit, and a close button.
Rectangle {
    id: titleBar

    property int windowTitleHeight: 50
    property color windowTitleBarColor: "#EEEEEE"
    property alias windowTitle: titleText.text
    property alias backButtonVisible: backButtonLoader.active

    signal backClicked()
    signal closeWindow()

    anchors.top: parent ? parent.top : undefined
    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    height: visible ? windowTitleHeight : 0
    color: windowTitleBarColor

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: Math.min(25, parent.height)
        color: parent.color
    }

    Loader {
        id: backButtonLoader
        active: false
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: active ? 32 : 0
        height: 32
        sourceComponent: HHoveredMouseArea {
            width: 32
            height: 32
            onDelayTriggered: titleBar.backClicked()

            HImageBase {
                anchors.centerIn: parent
                width: 16
                height: 16
                sourceSize: Qt.size(32, 32)
                source: "qrc:/images/back.png"
            }
        }
    }

    HRollingText {
        id: titleText
        anchors.left: backButtonLoader.active ? backButtonLoader.right : parent.left
        anchors.leftMargin: backButtonLoader.active ? 6 : 20
        anchors.right: closeButton.left
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        height: parent.height
        color: "#333333"
        font: Qt.font({ pixelSize: 16, weight: Font.Medium })
        verticalAlignment: Text.AlignVCenter
    }

    HHoveredMouseArea {
        id: closeButton
        objectName: "closeButton"
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 24
        height: 24
        onDelayTriggered: titleBar.closeWindow()

        HImageBase {
            anchors.centerIn: parent
            width: 12
            height: 12
            sourceSize: Qt.size(20, 20)
            source: "qrc:/images/close_win_pc.png"
        }
    }
}
