import QtQuick 2.9
import QtQuick.Controls 2.2
import "./commons"
import "./translator"

// The terms of use over the login panel; the back button leaves them.
Rectangle {
    id: usingTermsContent

    signal goBack(bool agree)

    width: 320
    height: 430
    radius: 5
    color: "#FFFFFF"

    // Square left corners.
    Rectangle {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: parent.radius
        color: parent.color
    }

    MouseArea {
        property point pressPoint: Qt.point(0, 0)

        anchors.fill: parent
        onPressed: pressPoint = Qt.point(mouse.x, mouse.y)
        onPositionChanged: {
            loginPage.x += mouse.x - pressPoint.x
            loginPage.y += mouse.y - pressPoint.y
        }
    }

    MouseArea {
        id: backButton
        objectName: "termsBackButton"
        x: 10
        y: 10
        width: 26
        height: 26
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        opacity: pressed ? 0.5 : (containsMouse ? 1 : 0.8)
        onClicked: usingTermsContent.goBack(false)

        HImageBase {
            anchors.centerIn: parent
            width: 16
            height: 16
            source: "qrc:/images/back.png"
        }
    }

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 30
        text: HTr.terms
        font.pixelSize: 20
        color: "#333333"
    }

    ScrollView {
        anchors.fill: parent
        anchors.topMargin: 76
        anchors.leftMargin: 25
        anchors.rightMargin: 25
        anchors.bottomMargin: 13
        clip: true

        HTextArea {
            objectName: "termsText"
            readOnly: true
            text: HTr.termsContent
            color: "#4E4E4E"
            wrapMode: TextEdit.Wrap
            background: null
        }
    }
}
