import QtQuick 2.9
import QtQuick.Controls 2.2
import HGlobal 1.0
import "../commons"

// The busy overlay of the main window. It opens on alertWaitingShow and
// closes on alertWaitingClose; a disbanding whose result never comes (the
// core down, a lost reply) ends as a failure after resultTimeout.
Popup {
    id: popup

    property int reason: HAlertWaiting.OtherReason
    property int resultTimeout: 60000

    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    focus: true
    dim: false
    padding: 0
    closePolicy: Popup.NoAutoClose

    onClosed: resultTimer.stop()

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 100 }
    }

    background: Rectangle {
        color: "#6EDDDDDD"
    }

    contentItem: Item {
        HModalKeyboard {
            popup: popup
        }

        HLoadingGif {
            anchors.centerIn: parent
            width: 60
            height: 60
        }
    }

    Timer {
        id: resultTimer
        interval: popup.resultTimeout
        onTriggered: {
            popup.close()
            if (popup.reason === HAlertWaiting.DisbandGroup)
                hGlobal.disbandGroupFaild()
        }
    }

    Connections {
        target: hGlobal
        function onAlertWaitingShow(reason) {
            popup.reason = reason
            popup.open()
            resultTimer.restart()
            if (reason === HAlertWaiting.DisbandGroup)
                hGlobal.agreedToDisbandGroup()
        }
        function onAlertWaitingClose() {
            popup.close()
        }
    }
}
