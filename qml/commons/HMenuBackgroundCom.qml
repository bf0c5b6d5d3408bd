import QtQuick 2.9

// A menu's background: white, rounded, with a soft shadow.
Item {
    // The menu it is the background of.
    property var menu: null
    property alias backgroundColor: box.color

    width: menu ? menu.width : 0
    height: menu ? menu.height : 0

    HRectangularGlow {
        targetObject: box
    }

    Rectangle {
        id: box
        anchors.fill: parent
        radius: 5
        color: "#ffffff"
    }
}
