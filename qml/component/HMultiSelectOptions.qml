import QtQuick 2.9
import "../commons"
import "../translator"

// The bar that replaces the input while messages are being chosen: forward
// one by one, recall (managers only) and delete, and a cross that leaves.
// In the someone-histories window it works on that window's model.
Rectangle {
    id: multiSelectOptions

    property bool isCheckHistories: false
    readonly property bool optionButtonEnabled: selectedMsgCount > 0
    readonly property var model: isCheckHistories ? historyManager : sessionManager

    function leave() {
        isMultiSelecting = false
    }

    color: "#F5F6F7"

    MouseArea {
        anchors.fill: parent
    }

    Row {
        anchors.centerIn: parent
        spacing: 60

        HMultiSelectOptionsItem {
            objectName: "forwardOption"
            text: HTr.forwardOneByOne
            source: "qrc:/images/session_page/multi_select_forward.png"
            enabled: optionButtonEnabled
            onClicked: {
                if (!checkBan())
                    hGlobal.forwardMessage(0, true)
            }
        }

        HMultiSelectOptionsItem {
            objectName: "recallOption"
            text: HTr.recall
            source: "qrc:/images/session_page/multi_select_recall.png"
            enabled: optionButtonEnabled
            visible: isCurrentGroupManager
            onClicked: {
                multiSelectOptions.model.recallSelectedMsg()
                multiSelectOptions.leave()
            }
        }

        HMultiSelectOptionsItem {
            objectName: "deleteOption"
            text: HTr.del
            source: "qrc:/images/session_page/multi_select_del.png"
            enabled: optionButtonEnabled
            onClicked: {
                multiSelectOptions.model.removeSelectedMsg()
                multiSelectOptions.leave()
            }
        }
    }

    HImageBase {
        id: closeCross
        objectName: "closeOption"
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        anchors.rightMargin: 30
        width: 20
        height: 20
        sourceSize: Qt.size(40, 40)
        source: "qrc:/images/session_page/multi_select_close.png"
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                multiSelectOptions.leave()
                multiSelectOptions.model.reselect()
            }
        }
    }
}
