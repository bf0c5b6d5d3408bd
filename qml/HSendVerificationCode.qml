import QtQuick 2.9

MouseArea {
    readonly property int seconds: 60
    readonly property string lastStartSendVerificationCodeTime: "lastStartSendVerificationCodeTime"
    signal clicked()
    function stopTimer() {
    }
}
