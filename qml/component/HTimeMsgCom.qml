import QtQuick 2.9
import "../settings"
import "../translator"

// The time line above a message: today only the time, yesterday its word,
// this year month and day, other years the whole date; read again at each
// minute of the pages' clock, so it turns over at midnight.
Text {
    objectName: "HTimeMsgCom"

    property string sendtime: ""

    function label(sendtimeText, nowMs) {
        // "yyyy-MM-dd hh:mm:ss" in local time
        var p = String(sendtimeText).split(/[- :]/)
        var at = new Date(Number(p[0]), Number(p[1]) - 1, Number(p[2]), Number(p[3] || 0), Number(p[4] || 0),
                          Number(p[5] || 0))
        var now = new Date(nowMs)
        var clock = Qt.formatDateTime(at, "hh:mm")
        var sameYear = at.getFullYear() === now.getFullYear()
        var startOfToday = new Date(now.getFullYear(), now.getMonth(), now.getDate())
        var startOfYesterday = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1)
        if (at >= startOfToday)
            return clock
        if (sameYear && at >= startOfYesterday)
            return HTr.yesterday + " " + clock
        if (sameYear)
            return Qt.formatDateTime(at, "MM-dd") + " " + clock
        return Qt.formatDateTime(at, "yyyy-M-d") + " " + clock
    }

    width: parent ? parent.width : implicitWidth
    height: 54
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    font.pixelSize: 12
    color: "#C5C5C5"
    text: sendtime === "" ? "" : label(sendtime, HSettings.nowMs)
}
