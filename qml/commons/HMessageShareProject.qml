import QtQuick 2.9
import HGlobal 1.0
import "../translator"

// A shared project: name, summary, tags, price and change, and six figures,
// each shown only when the card has it.
HMessageShareCard {
    id: project
    objectName: "HMessageShareProject"
    kind: "project"
    width: 280
    height: 193
    fromText: HTr.project
    fromIcon: "qrc:/images/share_message/project_from.png"
    titleText.text: field("title") + (field("cnName") !== "" ? " (" + field("cnName") + ")" : "")
    titleText.font.pixelSize: 16
    titleText.font.weight: Font.Medium
    titleText.maximumLineCount: 1
    summaryText.font.pixelSize: 10
    readonly property bool falling: Number(field("increasePercent")) < 0
    onLeftClicked: hGlobal.showShareNewsPopupWindow(urlBeforeQuery(), HShareType.Project)

    Row {
        x: 10
        y: 80
        spacing: 10
        Repeater {
            model: share.tags instanceof Array ? share.tags : []
            Rectangle {
                height: 16
                width: tagText.implicitWidth + 8
                radius: 2
                color: "transparent"
                border.color: "#C5C5C5"
                Text {
                    id: tagText
                    anchors.centerIn: parent
                    font.pixelSize: 9
                    color: "#999999"
                    textFormat: Text.PlainText
                    text: modelData
                }
            }
        }
    }
    Row {
        x: 10
        y: 100
        spacing: 8
        Text {
            font.pixelSize: 10
            color: "#999999"
            text: HTr.price
            anchors.baseline: price.baseline
        }
        Text {
            id: price
            font.pixelSize: 16
            textFormat: Text.PlainText
            color: project.falling ? "#F7334B" : "#00D089"
            text: field("currentPrice")
        }
        Text {
            objectName: "projectChange"
            anchors.baseline: price.baseline
            font.pixelSize: 10
            textFormat: Text.PlainText
            color: project.falling ? "#F7334B" : "#00D089"
            text: (field("increase") === "-" ? "" : field("increase") + " ") + field("increasePercent") + "%"
        }
    }
    Grid {
        objectName: "projectDetails"
        x: 10
        y: 125
        columns: 4
        columnSpacing: 6
        rowSpacing: 4
        HMessageShareProjectItemDetails {
            label: HTr.todayHighPrice
            value: field("todayHigh")
        }
        HMessageShareProjectItemDetails {
            label: HTr.todayLowPrice
            value: field("todayLow")
        }
        HMessageShareProjectItemDetails {
            label: HTr.total24h
            value: field("total24h")
        }
        HMessageShareProjectItemDetails {
            label: HTr.tradePercent
            value: field("tradePercent")
        }
        // The value and its rank close the second line at the card's right.
        Item {
            width: 60
            height: 1
        }
        Item {
            width: 60
            height: 1
        }
        HMessageShareProjectItemDetails {
            label: HTr.value
            value: field("value")
            horizontalAlignment: Text.AlignRight
        }
        HMessageShareProjectItemDetails {
            label: HTr.valueRank
            value: field("valueRank")
            horizontalAlignment: Text.AlignRight
        }
    }
}
