import QtQuick 2.9
import "../commons"
import "../settings"
import "../translator"

// The file button of the input's tool bar: files, or only pictures where
// sending files is switched off. The page opens the file dialog on its click.
Item {
    id: sendFile

    signal clicked()

    width: 17
    height: 17
    enabled: !hGlobal.dialogShowing

    HImageBase {
        anchors.fill: parent
        sourceSize: Qt.size(34, 34)
        source: HSettings.sendFileIsAllowed
                ? (fileArea.containsMouse ? "qrc:/images/session_page/file_highlight.png" : "qrc:/images/session_page/file.png")
                : (fileArea.containsMouse ? "qrc:/images/session_page/send_picture_highlight.png"
                                          : "qrc:/images/session_page/send_picture_normal.png")
    }

    MouseArea {
        id: fileArea
        objectName: "fileArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: sendFile.clicked()
    }

    HToolTip {
        text: HSettings.sendFileIsAllowed ? HTr.sendFileTip : HTr.sendPictureTip
        visible: fileArea.containsMouse
    }
}
