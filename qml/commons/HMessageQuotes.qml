import QtQuick 2.9
import "../settings"
import "../translator"

// A quotes card: the coin and four figures rounded to two decimals.
HMessageBubble {
    id: quotes
    objectName: "HMessageQuotes"
    color: "#FFFFFF"

    function figure(name) {
        var value = modelData ? modelData[name] : undefined
        if (value === undefined || value === null || value === "" || isNaN(Number(value)))
            return ""
        return String(Math.round(Number(value) * 100) / 100)
    }

    // The coin's picture comes through the picture cache as a card's does:
    // fetched unasked only from the service's storage, else the stand-in
    // shows until a click on the card fetches it.
    readonly property string coinAddress: modelData && modelData.coinImg ? String(modelData.coinImg) : ""
    property string cachedCoin: ""
    function readCachedCoin() {
        cachedCoin = coinAddress === "" ? "" : hIconImageCacheHelper.cachedPicture(coinAddress)
    }
    onCoinAddressChanged: readCachedCoin()
    Component.onCompleted: readCachedCoin()
    Connections {
        target: hIconImageCacheHelper
        function onCacheFinished(sourceIcon) {
            if (sourceIcon === quotes.coinAddress)
                quotes.readCachedCoin()
        }
    }

    width: Math.max(228, left.width + right.width + 10 + 6 + 37 + 6 + 10)
    height: 12 + coinRow.height + 8 + left.height + 6 + 11

    Row {
        id: coinRow
        x: 10
        y: 12
        spacing: 6
        Image {
            id: coinPicture
            objectName: "coinPicture"
            width: 18
            height: 18
            asynchronous: true
            sourceSize: Qt.size(18, 18)
            source: quotes.cachedCoin
            Image {
                objectName: "coinStandIn"
                anchors.fill: parent
                visible: coinPicture.status !== Image.Ready
                source: "qrc:/images/share_message/transfer_icon.png"
                sourceSize: Qt.size(18, 18)
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: 14
            color: "#333333"
            textFormat: Text.RichText
            text: HSettings.replacePlainCharToHtml(modelData && modelData.coin ? modelData.coin : "")
                  + "<span style=\"font-size:9px\">" + HSettings.quotesUnit + "</span>"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: 10
            color: "#999999"
            text: HTr.quotesTime
        }
    }
    Grid {
        id: left
        x: 10
        anchors.top: coinRow.bottom
        anchors.topMargin: 8
        columns: 2
        columnSpacing: 6
        rowSpacing: 6
        Text { font.pixelSize: 10; color: "#999999"; text: HTr.quitesFinalPrice }
        Text { objectName: "quotesClose"; font.pixelSize: 10; color: "#333333"; text: quotes.figure("close") }
        Text { font.pixelSize: 10; color: "#999999"; text: HTr.quitesVolume }
        Text { font.pixelSize: 10; color: "#333333"; text: quotes.figure("amount") }
    }
    Grid {
        id: right
        anchors.left: left.right
        anchors.leftMargin: 37
        anchors.top: left.top
        columns: 2
        columnSpacing: 6
        rowSpacing: 6
        Text { font.pixelSize: 10; color: "#999999"; text: HTr.quitesHighPrice }
        Text { font.pixelSize: 10; color: "#333333"; text: quotes.figure("high") }
        Text { font.pixelSize: 10; color: "#999999"; text: HTr.quitesLowPrice }
        Text { font.pixelSize: 10; color: "#333333"; text: quotes.figure("low") }
    }
    HMessageContentMouseArea {
        onLeftButtonClicked: {
            if (quotes.coinAddress !== "" && quotes.cachedCoin === "")
                hIconImageCacheHelper.fetchAsked(quotes.coinAddress)
            hGlobal.showQuotesPopupWindow(modelData.content)
        }
    }
}
