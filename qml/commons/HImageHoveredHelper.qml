import QtQuick 2.9

// Hover and press feedback for a picture: dims its parent.
MouseArea {
    property bool hoverEntered: false

    function setParentOpacity(value) {
        if (parent)
            parent.opacity = value
    }

    hoverEnabled: true
    cursorShape: Qt.PointingHandCursor
    Component.onCompleted: setParentOpacity(0.9)
    onEntered: {
        hoverEntered = hoverEnabled
        setParentOpacity(1)
    }
    onExited: {
        hoverEntered = false
        setParentOpacity(0.9)
    }
    onCanceled: {
        hoverEntered = false
        setParentOpacity(0.9)
    }
    onReleased: setParentOpacity(0.9)
    onPressed: setParentOpacity(0.5)
}
