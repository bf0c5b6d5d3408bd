import QtQuick 2.9
import "../commons"
import "../translator"

// The pill that says someone mentioned the user; a click hides it and asks
// the page to show that message. It slides in from the right edge.
Rectangle {
    id: someoneAtMe

    property bool hasAtMe: false
    property int atMeIndex: -1

    signal gotoAtMe()

    function show(index) {
        atMeIndex = index
        hasAtMe = true
    }

    function hide() {
        hasAtMe = false
        atMeIndex = -1
    }

    height: 36
    width: row.implicitWidth + 30
    radius: 18
    color: "#333333"
    visible: hasAtMe || slide.running
    anchors.rightMargin: hasAtMe ? 0 : -(width + 5)

    Behavior on anchors.rightMargin {
        NumberAnimation { id: slide; duration: 100 }
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6

        HImageBase {
            width: 9
            height: 10
            anchors.verticalCenter: parent.verticalCenter
            sourceSize: Qt.size(18, 20)
            source: "qrc:/images/session_page/goto_at_me.png"
        }
        HText {
            anchors.verticalCenter: parent.verticalCenter
            text: HTr.someoneAtMe
            font.pixelSize: 13
            color: "#FAE100"
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            someoneAtMe.hide()
            someoneAtMe.gotoAtMe()
        }
    }
}
