import QtQuick 2.9
import "../commons"

// One row of the official-notification account: the time line, then a white
// card with the title, its time and the detail.
Item {
    id: row
    objectName: "officialNotifyRow"

    readonly property var modelData: typeof model !== "undefined" && model ? model.modelData : null
    readonly property var remark: parseRemark(modelData ? modelData.remark : "")
    readonly property bool showTime: (typeof index !== "undefined" && index === 0) || (modelData && modelData.showTime === true)

    signal rightClicked(int posX, int posY)

    function parseRemark(text) {
        if (text === undefined || text === null || text === "")
            return null
        try {
            return JSON.parse(text)
        } catch (e) {
            return null
        }
    }

    width: ListView.view ? ListView.view.width : 0
    height: (showTime ? 36 : 0) + card.height + 20

    HTimeMsgCom {
        id: timeLine
        width: parent.width
        height: row.showTime ? 36 : 0
        visible: row.showTime
        sendtime: row.modelData ? row.modelData.sendtime : ""
    }

    Rectangle {
        id: card
        objectName: "officialCard"
        anchors.top: timeLine.bottom
        anchors.topMargin: 10
        x: 20
        width: row.width - 40
        height: cardColumn.height + 30
        radius: 5
        color: "#FFFFFF"
        border.width: 1
        border.color: "#F0F0F0"

        Column {
            id: cardColumn
            x: 15
            y: 15
            width: card.width - 30
            spacing: 6

            HText {
                objectName: "officialTitle"
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                font.pixelSize: 18
                font.weight: Font.Medium
                color: "#333333"
                text: row.modelData ? row.modelData.content : ""
            }
            HText {
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: "#8E8E93"
                text: row.modelData ? row.modelData.sendtime : ""
            }
            HText {
                objectName: "officialDetail"
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                font.pixelSize: 14
                color: "#4E4E4E"
                text: row.remark && row.remark.detail !== undefined ? String(row.remark.detail) : ""
            }
        }

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            onClicked: {
                var point = mapToItem(null, mouse.x, mouse.y)
                row.rightClicked(point.x, point.y)
                if (typeof notificationItemMenu !== "undefined" && notificationItemMenu && row.modelData) {
                    notificationItemMenu.modelId = row.modelData.id
                    notificationItemMenu.popup()
                }
            }
        }
    }
}
