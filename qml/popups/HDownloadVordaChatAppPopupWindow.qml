import QtQuick 2.9
import "../commons"
import "../translator"

// The QR code that leads to the mobile app's download.
HDialog {
    width: 290
    height: 410
    windowTitle: HTr.downloadVordaChatApp

    HImageBase {
        id: picture
        anchors.fill: parent
        anchors.margins: containerMargins
        anchors.topMargin: containerMargins + windowTitleHeight
        sourceSize: Qt.size(640, 860)
        source: "qrc:/images/login_page/download_vordachat_app.png"
    }

    HImageBase {
        id: downloadCode
        objectName: "downloadCode"
        anchors.top: picture.top
        anchors.topMargin: 60
        anchors.horizontalCenter: picture.horizontalCenter
        width: 170
        height: 170
        sourceSize: Qt.size(260, 260)
        smooth: false
        mipmap: false
        source: "qrc:/images/erweima.png"
    }

    Text {
        anchors.top: downloadCode.bottom
        anchors.topMargin: 30
        anchors.horizontalCenter: picture.horizontalCenter
        text: HTr.mobileScanQRCodeDownload
        font.pixelSize: 16
        font.weight: Font.Medium
        color: "#333333"
    }
}
