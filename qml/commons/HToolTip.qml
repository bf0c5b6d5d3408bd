import QtQuick 2.9
import QtQuick.Controls 2.2

// A hover tip: above its parent in the white theme, or to its right in the
// black theme.
Popup {
    id: vordaChatMenu

    property point pos: parent ? parent.mapToGlobal(0, 0) : Qt.point(0, 0)
    property string text: ""
    property int currentPos: posTop
    property int currentTheme: currentPos === posTop ? themeWhite : themeBlack
    readonly property int posTop: 0
    readonly property int posRight: 1
    readonly property int themeWhite: 0
    readonly property int themeBlack: 1
    property alias hoverEntered: hoverArea.hoverEntered

    readonly property real parentWidth: parent ? parent.width : 0
    readonly property real parentHeight: parent ? parent.height : 0

    width: tipText.implicitWidth + 30
    height: tipText.implicitHeight + 16
    padding: 0
    x: currentPos === posTop ? -(width - parentWidth) / 2 : parentWidth
    y: currentPos === posTop ? -height : -(height - parentHeight) / 2

    background: HMenuBackgroundCom {
        backgroundColor: currentTheme === themeWhite ? "#ffffff" : "#333333"
    }

    contentItem: Item {
        Text {
            id: tipText
            objectName: "toolTipText"
            anchors.centerIn: parent
            text: vordaChatMenu.text
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: currentTheme === themeWhite ? "#333333" : "#ffffff"
        }

        HHoveredMouseArea {
            id: hoverArea
            anchors.fill: parent
            opacityChangedEnabled: false
        }
    }
}
