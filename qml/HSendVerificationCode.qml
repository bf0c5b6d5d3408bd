import QtQuick 2.9
import "./translator"

// The get-code button with its 60-second countdown. The start of the
// countdown is stored, so a new login window resumes one under way.
MouseArea {
    id: backgroundMouseArea

    readonly property int seconds: 60
    readonly property string lastStartSendVerificationCodeTime: "lastStartSendVerificationCodeTime"
    property int remaining: -1
    readonly property bool counting: countdown.running

    function stopTimer() {
        countdown.stop()
    }

    function startCountdown(count) {
        remaining = count
        countdown.start()
    }

    // A new 60-second countdown, stored so a new window resumes it.
    function startCountdownNow() {
        hConfig.setValue(lastStartSendVerificationCodeTime, Date.now())
        startCountdown(seconds)
    }

    // Ends the countdown and its stored start: the button takes clicks again.
    function forgetCountdown() {
        hConfig.setValue(lastStartSendVerificationCodeTime, 0)
        countdown.stop()
    }

    function finishCountdown() {
        label.text = HTr.resend
        countdown.stop()
    }

    width: 70
    height: 28
    // Disabled while the countdown runs.
    enabled: !counting
    cursorShape: Qt.PointingHandCursor


    Component.onCompleted: {
        var started = Number(hConfig.value(lastStartSendVerificationCodeTime))
        var elapsed = (Date.now() - started) / 1000
        if (started > 0 && elapsed > 0 && elapsed < seconds)
            startCountdown(seconds - Math.floor(elapsed))
    }

    Text {
        id: label
        objectName: "verificationCodeLabel"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: 1
        text: HTr.getVerifyCode
        font.pixelSize: 12
        color: backgroundMouseArea.pressed || !backgroundMouseArea.enabled ? "#C5C5C5" : "#333333"
    }

    Timer {
        id: countdown
        interval: 1000
        repeat: true
        triggeredOnStart: true
        onTriggered: {
            backgroundMouseArea.remaining -= 1
            label.text = backgroundMouseArea.remaining + "s"
            if (backgroundMouseArea.remaining <= 0)
                backgroundMouseArea.finishCountdown()
        }
        onRunningChanged: {
            if (!running && backgroundMouseArea.remaining > 0) {
                backgroundMouseArea.remaining = -1
                backgroundMouseArea.finishCountdown()
            }
        }
    }
}
