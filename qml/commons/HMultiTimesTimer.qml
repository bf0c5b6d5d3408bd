import QtQuick 2.9

Timer {
    property int startTimes: 5
    property var remainingTimes: null
    signal multiTriggered()
}
