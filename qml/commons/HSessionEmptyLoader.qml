import QtQuick 2.9
import "../translator"

// The empty state of a view: a picture above a grey tip; swallows clicks.
Loader {
    id: emptyLoader

    property string tips: HTr.tooDeserted
    property string iconSource: ""
    property int iconSourceSize: 288
    property int currentWidth: 200
    property int iconSpacing: 47
    property size iconSourceSizes: Qt.size(iconSourceSize, iconSourceSize)

    anchors.fill: parent
    asynchronous: true
    sourceComponent: Rectangle {
        color: "transparent"

        MouseArea {
            anchors.fill: parent
        }

        Column {
            anchors.centerIn: parent
            spacing: emptyLoader.iconSpacing

            HImageBase {
                anchors.horizontalCenter: parent.horizontalCenter
                width: emptyLoader.iconSourceSizes.width / 2
                height: emptyLoader.iconSourceSizes.height / 2
                source: emptyLoader.iconSource !== "" ? emptyLoader.iconSource
                                                      : "qrc:/images/session_page/session_empty.png"
                sourceSize: emptyLoader.iconSourceSizes
            }

            HText {
                anchors.horizontalCenter: parent.horizontalCenter
                width: emptyLoader.currentWidth
                text: emptyLoader.tips
                color: "#C5C5C5"
                font.pixelSize: 13
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }
}
