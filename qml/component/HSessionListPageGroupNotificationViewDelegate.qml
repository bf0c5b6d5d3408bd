import QtQuick 2.15
import HGlobal 1.0
import "../commons"
import "../settings"
import "../translator"

// One row of the group-notification account: the group's avatar, the
// request's text and time, and Accept / Reject until it is answered, then
// the answer. Names in it come from other people and show as plain text.
Item {
    id: row
    objectName: "groupNotifyRow"

    readonly property var modelData: typeof model !== "undefined" && model ? model.modelData : null
    readonly property var content: parseContent(modelData ? modelData.content : "")
    property alias returnStatus: statusHolder.status
    readonly property string groupid: content && content.groupid !== undefined ? String(content.groupid) : ""

    signal rightClicked(int posX, int posY)

    function parseContent(text) {
        if (text === undefined || text === null || text === "")
            return null
        try {
            return JSON.parse(text)
        } catch (e) {
            return null
        }
    }

    function statusText(status) {
        if (status === HApproveStatus.Approved)
            return HTr.accepted
        if (status === HApproveStatus.NoApproved)
            return HTr.rejected
        return HTr.expired
    }

    width: ListView.view ? ListView.view.width : 0
    height: 110

    QtObject {
        id: statusHolder
        property int status: row.content && row.content.status !== undefined && !isNaN(parseInt(row.content.status))
                             ? parseInt(row.content.status) : HApproveStatus.NoOperation
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: {
            var point = mapToItem(null, mouse.x, mouse.y)
            row.rightClicked(point.x, point.y)
            if (typeof notificationItemMenu !== "undefined" && notificationItemMenu && modelData) {
                notificationItemMenu.modelId = modelData.id
                notificationItemMenu.popup()
            }
        }
    }

    HRoundImage {
        id: avatar
        objectName: "groupNotifyAvatar"
        x: 20
        anchors.verticalCenter: parent.verticalCenter
        width: 44
        height: 44
        source: row.groupid === "" ? "" : groupManager.getGroupIcon(row.groupid)

        HOfficialIndicatorVorda {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            visible: row.groupid !== "" && groupManager.getTitle(row.groupid) === 1
        }
    }

    Column {
        anchors.left: avatar.right
        anchors.leftMargin: 12
        anchors.right: buttons.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        HText {
            objectName: "groupNotifyText"
            width: parent.width
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideMiddle
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: "#333333"
            text: typeof sessionListPage !== "undefined" ? sessionListPage.groupNotifyJsonParseBase(row.content) : ""
        }
        HText {
            objectName: "groupNotifyTime"
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: "#8E8E93"
            text: row.content && row.content.time !== undefined ? String(row.content.time) : ""
        }
    }

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        NotifyButton {
            objectName: "acceptButton"
            visible: row.returnStatus === HApproveStatus.NoOperation
            filled: true
            text: HTr.accept
            onClicked: groupManager.approve(row.content.id, 1)
        }
        NotifyButton {
            objectName: "rejectButton"
            visible: row.returnStatus === HApproveStatus.NoOperation
            text: HTr.reject
            onClicked: groupManager.approve(row.content.id, 2)
        }
        NotifyButton {
            objectName: "statusButton"
            visible: row.returnStatus !== HApproveStatus.NoOperation
            enabled: false
            text: row.statusText(row.returnStatus)
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.right: parent.right
        height: 1
        color: "#F4F4F4"
    }

    Connections {
        target: groupManager
        ignoreUnknownSignals: true
        function onApproveResult(id, status) {
            if (!row.content || String(id) !== String(row.content.id) || status === row.returnStatus)
                return
            if (row.modelData)
                sessionManager.updateGroupNotifyContentById(row.modelData.id, id)
            row.returnStatus = status
        }
        function onGetGroupInfoResult(result, groupid) {
            if (result === 0 && avatar.source === "" && row.groupid !== "")
                avatar.source = groupManager.getGroupIcon(row.groupid)
        }
    }

    // A button 28 high, its text plus 40 wide.
    component NotifyButton: Rectangle {
        id: button
        property bool filled: false
        property alias text: label.text
        signal clicked()
        width: label.textWidth + 40
        height: 28
        radius: 3
        color: filled ? (area.containsMouse ? "#F1DA08" : "#FAE100") : "#FFFFFF"
        border.width: filled ? 0 : 1
        border.color: "#E4E4E4"
        HText {
            id: label
            anchors.centerIn: parent
            font.pixelSize: 12
            color: button.enabled ? "#333333" : "#8E8E93"
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            enabled: button.enabled
            onClicked: button.clicked()
        }
    }
}
