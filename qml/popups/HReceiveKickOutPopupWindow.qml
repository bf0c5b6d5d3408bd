import QtQuick 2.9
import HGlobal 1.0
import "../commons"
import "../translator"

// Tells the user this device was signed out (by another device or by an
// administrator). However it closes, the program goes back to the login.
HDialog {
    id: popupWindow

    property string kickOutTime: ""
    property int kickOutReason: HEvent.KICKOUT
    property string kickOutMsg: ""
    property string messageText: kickOutReason === HEvent.KICKOUT
                                 ? HTr.kickOut(kickOutTime) : (kickOutMsg !== "" ? kickOutMsg : HTr.kickOutByAdmin)

    function openForReason(reason, msg) {
        kickOutTime = Qt.formatTime(new Date(), "hh:mm")
        kickOutReason = reason
        kickOutMsg = msg
        show()
    }

    width: 430
    height: Math.max(140, messageLabel.height + 96)
    windowTitle: HTr.tips
    windowTitleVisible: false

    onClosed: {
        kickOutMsg = ""
        hGlobal.kickOutToLogin()
    }

    HImageBase {
        id: logo
        x: 28
        y: 16
        width: 60
        height: 60
        source: "qrc:/images/index_page/kick_out_logo.png"
    }

    Text {
        id: productName
        anchors.left: logo.right
        anchors.leftMargin: 12
        anchors.top: logo.top
        anchors.topMargin: 6
        text: HTr.vordaChat
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: "#333333"
    }

    Text {
        id: messageLabel
        objectName: "kickOutMessage"
        anchors.left: productName.left
        anchors.top: productName.bottom
        anchors.topMargin: 8
        anchors.right: parent.right
        anchors.rightMargin: 44
        text: popupWindow.messageText
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: "#333333"
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
    }

    MouseArea {
        id: okButton
        objectName: "kickOutOkButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        width: 80
        height: 22
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: popupWindow.close()

        Rectangle {
            anchors.fill: parent
            radius: 2
            color: okButton.containsMouse ? "#F1DA08" : "#FAE100"
        }

        Text {
            anchors.centerIn: parent
            text: HTr.ok
            font.pixelSize: 14
            font.weight: Font.Medium
        }
    }
}
