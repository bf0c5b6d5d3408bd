import QtQuick 2.9
import "../commons"

// One tab icon of the left bar: "<iconName>_pressed.png" while its tab is
// current, else "<iconName>_normal.png", with a tip to the right.
HHoveredMouseArea {
    id: tabIcon

    property string iconName: ""
    property bool current: false
    property string toolTipText: ""
    property bool toolTipAllowed: true

    width: 50
    height: 44

    HImageBase {
        anchors.centerIn: parent
        width: 22
        height: 22
        sourceSize: Qt.size(44, 44)
        source: iconName === "" ? "" : "qrc:/images/index_page/" + iconName + (current ? "_pressed.png" : "_normal.png")
    }

    HToolTip {
        text: tabIcon.toolTipText
        currentPos: posRight
        visible: tabIcon.containsMouse && tabIcon.toolTipAllowed
    }
}
