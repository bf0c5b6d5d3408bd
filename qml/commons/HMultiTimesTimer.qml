import QtQuick 2.9

// Fires multiTriggered() startTimes times, one interval apart, then stops.
Timer {
    id: multiTimesTimer

    property int startTimes: 5
    property int remainingTimes: startTimes

    signal multiTriggered()

    repeat: false
    onTriggered: {
        if (remainingTimes > 0) {
            multiTriggered()
            --remainingTimes
        }
        if (remainingTimes > 0) {
            start()
        } else {
            remainingTimes = startTimes
            stop()
        }
    }
}
