import QtQuick 2.9
import HGlow 1.0

// A soft shadow around targetObject.
HGlow {
    property QtObject targetObject: null

    anchors.fill: targetObject
    color: "#20000000"
    spread: 0.1
    glowRadius: Qt.platform.os === "windows" ? 3 : 1
    cornerRadius: (targetObject && targetObject.radius !== undefined ? targetObject.radius : 0) + glowRadius
    scale: targetObject ? targetObject.scale : 1
    visible: !hGlobal.isSystemWin7
}
