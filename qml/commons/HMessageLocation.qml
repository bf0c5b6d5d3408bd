import QtQuick 2.9
import HGlobal 1.0
import "../settings"

// A location message: the map snapshot with the place's names in a white
// strip; opens the map page once the snapshot is there.
HMessagePicture {
    id: location
    objectName: "HMessageLocation"

    readonly property var place: modelData && HSettings.isJson(modelData.remark) ? JSON.parse(modelData.remark) : ({})

    onLeftClicked: {
        if (available)
            globalQMLMediaPlayer.doOpenWebUrl(HSettings.mapWebUri + place.longitude + "," + place.latitude)
        else if (modelData.downloadState !== HDownloadState.Downloading)
            sessionManager.downloadFile(modelData.id, modelData.fileurl, modelData.localpath)
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 52
        color: "#FFFFFF"
        Column {
            anchors.verticalCenter: parent.verticalCenter
            x: 10
            width: parent.width - 20
            Text {
                visible: place.titleName !== undefined && place.titleName !== ""
                width: parent.width
                text: place.titleName || ""
                font.pixelSize: 14
                color: "#333333"
                textFormat: Text.PlainText
                elide: Text.ElideRight
            }
            Text {
                visible: place.title !== undefined && place.title !== ""
                width: parent.width
                text: place.title || ""
                font.pixelSize: 12
                color: "#999999"
                textFormat: Text.PlainText
                elide: Text.ElideRight
            }
        }
    }
}
