import QtQuick 2.9
import QtQuick.Controls 2.2

Menu {
    readonly property var avoidDoubleClickTimerNotRunning: null
    function updateWidth(newWidth) {
    }
    function restartAvoidDoubleClickMenuItemTimer() {
    }
    function updateHeight() {
    }
}
