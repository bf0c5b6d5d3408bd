import QtQuick 2.9
import "../settings"
import "../translator"

// Over the right column while no conversation is open, or while a
// notification account has nothing to show: a picture and a greeting by
// the time of day.
Loader {
    id: emptyPage

    readonly property bool isNotifyAccountEmpty: isNotifyAccount && sessionListView.count === 0
    // The time the greeting is chosen by; a test sets it.
    property var now: new Date()

    // The greeting for a time of day, in the order the ranges are tested.
    function greeting(date) {
        var time = HSettings.twoDigitsPadZero(date.getHours()) + ":" + HSettings.twoDigitsPadZero(date.getMinutes())
                + ":" + HSettings.twoDigitsPadZero(date.getSeconds())
        if (time >= "05:00:00" && time <= "07:59:59")
            return HTr.emptyTipMorning
        if (time >= "11:00:00" && time <= "12:59:59")
            return HTr.emptyTipAfternoon
        if (time >= "18:00:00" && time <= "23:59:59")
            return HTr.emptyTipEvening
        if (time >= "00:00:00" && time <= "05:59:59")
            return HTr.emptyTipMiddleNight
        return HTr.welcomeLabel + " " + HTr.vordaChat + "\n" + HTr.welcomeInfo
    }

    active: currentAccount === "" || isNotifyAccountEmpty
    visible: active
    onActiveChanged: {
        if (active)
            now = new Date()
    }

    sourceComponent: Rectangle {
        color: "#F5F6F7"

        MouseArea {
            anchors.fill: parent
        }

        Column {
            anchors.centerIn: parent
            spacing: isNotifyAccountEmpty ? 33 : 47

            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                width: isNotifyAccountEmpty ? 228 : 288
                height: isNotifyAccountEmpty ? 176 : 288
                sourceSize: Qt.size(width, height)
                asynchronous: true
                source: isNotifyAccountEmpty ? "qrc:/images/session_page/empty/group_notify_empty.png"
                                             : "qrc:/images/session_page/session_empty.png"
            }

            Text {
                objectName: "emptyTip"
                anchors.horizontalCenter: parent.horizontalCenter
                horizontalAlignment: Text.AlignHCenter
                text: isNotifyAccountEmpty ? HTr.noPendingGroupNotifications : emptyPage.greeting(emptyPage.now)
                font.pixelSize: 16
                color: "#8E8E93"
            }
        }
    }
}
