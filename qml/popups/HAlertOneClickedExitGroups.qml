import QtQuick 2.9
import QtQuick.Controls 2.15
import "../commons"
import "../translator"

// The progress of a one-click exit from several groups: the count left so
// far, Cancel while it runs, and the outcome for half a second at the end.
Item {
    id: exitAlert

    property int totalCount: 0
    property int okCount: 0
    property bool finished: false
    property string resultText: ""

    // Cancel: the page stops the exits and reports the counts so far.
    signal canceled()

    function open(total) {
        totalCount = total
        okCount = 0
        finished = false
        resultText = ""
        popup.open()
    }

    function close() {
        closeTimer.stop()
        popup.close()
    }

    Popup {
        id: popup
        objectName: "exitGroupsPopup"
        width: exitAlert.width
        height: exitAlert.height
        modal: true
        focus: true
        dim: false
        closePolicy: Popup.NoAutoClose
        padding: 0
        background: Rectangle {
            color: "#6EDDDDDD"
        }
        enter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 100 }
        }

        HModalKeyboard {
            popup: popup
        }

        Rectangle {
            anchors.centerIn: parent
            width: 220
            height: 141
            radius: 5.5
            color: Qt.rgba(0x33 / 255, 0x33 / 255, 0x33 / 255, 0.8)

            Text {
                objectName: "exitGroupsText"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.topMargin: 24
                anchors.margins: 12
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 14
                text: exitAlert.finished ? exitAlert.resultText
                                         : (exitAlert.okCount > 0 ? HTr.leaveGroupsProgress(exitAlert.okCount, exitAlert.totalCount)
                                                                  : HTr.processing)
            }

            Text {
                id: cancelButton
                objectName: "exitGroupsCancel"
                visible: !exitAlert.finished
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 16
                anchors.horizontalCenter: parent.horizontalCenter
                text: HTr.cancel
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 14
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -8
                    onClicked: exitAlert.canceled()
                }
            }
        }
    }


    Timer {
        id: closeTimer
        interval: 500
        onTriggered: popup.close()
    }

    Connections {
        target: hGlobal
        function onOneClickedExitGroupOkCountChanged(wellCount) {
            exitAlert.okCount = wellCount
        }
        function onOneClickedExitGroupFinished(wellCount, faildCount) {
            if (!popup.visible)
                return
            exitAlert.okCount = wellCount
            exitAlert.resultText = faildCount > 0 ? HTr.leaveGroupsFaild(wellCount, faildCount)
                                                  : HTr.leaveGroupsOk(wellCount)
            exitAlert.finished = true
            closeTimer.restart()
        }
    }
}
