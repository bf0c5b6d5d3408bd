import QtQuick 2.9

// Save, cancel and confirm under the selection, or inside it when the
// selection's bottom edge is within 55 px of the screen's bottom.
Item {
    id: settingsBar

    property Item captureItem: null
    readonly property bool shown: captureItem !== null && captureItem.visible
                                  && captureItem.width > 0 && captureItem.height > 0
    readonly property real screenHeight: captureItem && captureItem.parent ? captureItem.parent.height : 0
    readonly property bool inside: shown && captureItem.y + captureItem.height >= screenHeight - 55

    signal saveClicked()
    signal cancelClicked()
    signal confirmClicked()

    opacity: shown ? 1 : 0
    enabled: shown
    width: 140
    height: 40
    x: !shown ? 0 : inside ? captureItem.x + captureItem.width - 153 : captureItem.x + captureItem.width - width
    y: !shown ? 0 : inside ? captureItem.y + captureItem.height - 53 : captureItem.y + captureItem.height + 13

    Rectangle {
        anchors.fill: parent
        radius: 3
        color: "#333333"
        border.color: "#000000"
    }

    Repeater {
        model: [
            { name: "saveButton", source: "qrc:/images/screenshot/save.png", x: 20 },
            { name: "cancelButton", source: "qrc:/images/screenshot/cancel.png", x: 60 },
            { name: "confirmButton", source: "qrc:/images/screenshot/comfirm.png", x: 100 }
        ]
        delegate: Image {
            objectName: modelData.name
            x: modelData.x
            width: 20
            height: 20
            anchors.verticalCenter: parent.verticalCenter
            sourceSize: Qt.size(20, 20)
            source: modelData.source
            opacity: iconArea.pressed ? 0.5 : 1

            MouseArea {
                id: iconArea
                anchors.fill: parent
                anchors.margins: -5
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    if (index === 0)
                        settingsBar.saveClicked()
                    else if (index === 1)
                        settingsBar.cancelClicked()
                    else
                        settingsBar.confirmClicked()
                }
            }
        }
    }
}
