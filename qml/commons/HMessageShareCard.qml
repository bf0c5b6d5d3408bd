import QtQuick 2.9
import "../translator"

// The common share card: picture, title, summary and source label. Missing
// fields show as empty text; texts are the sharer's, shown as typed.
HMessageCard {
    id: shareCard

    readonly property var share: typeof shareContent !== "undefined" && shareContent ? shareContent : ({})
    // Each kind of card has its picture; the common card has none.
    property string defaultPicture: kind === "" ? "" : "qrc:/images/share_message/" + kind + "_default.png"
    // Off for a card that draws its own picture in that place.
    property bool pictureShown: true
    property alias titleText: title
    property alias summaryText: summary

    function field(name) {
        return share[name] === undefined || share[name] === null ? "" : String(share[name])
    }
    // The picture comes through the picture cache, which fetches only web
    // addresses of pictures and bounds what it reads, and unasked only from
    // the service's storage; the card's own picture shows until the cache
    // has it, and a click on the card fetches one that waits for a click.
    readonly property string pictureAddress: field("imageUrl")
    property string cachedPicture: ""
    function readCachedPicture() {
        cachedPicture = pictureAddress === "" ? "" : hIconImageCacheHelper.cachedPicture(pictureAddress)
    }
    onPictureAddressChanged: readCachedPicture()
    Component.onCompleted: readCachedPicture()
    Connections {
        target: hIconImageCacheHelper
        function onCacheFinished(sourceIcon) {
            if (sourceIcon === shareCard.pictureAddress)
                shareCard.readCachedPicture()
        }
    }
    Connections {
        target: shareCard
        function onLeftClicked() {
            if (shareCard.pictureAddress !== "" && shareCard.cachedPicture === "")
                hIconImageCacheHelper.fetchAsked(shareCard.pictureAddress)
        }
    }

    function urlBeforeQuery() {
        var url = field("url")
        var at = url.indexOf("?")
        return at < 0 ? url : url.substring(0, at)
    }

    Image {
        id: picture
        objectName: "cardPicture"
        visible: pictureShown
        x: 10
        y: 10
        width: 55
        height: 55
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        sourceSize: Qt.size(110, 110)
        source: shareCard.cachedPicture
        Image {
            anchors.fill: parent
            visible: picture.status !== Image.Ready
            source: shareCard.defaultPicture
            sourceSize: Qt.size(110, 110)
        }
    }
    Text {
        id: title
        objectName: "cardTitle"
        anchors.left: picture.right
        anchors.leftMargin: 8
        anchors.right: parent.right
        anchors.rightMargin: 10
        y: 9
        font.pixelSize: 13
        color: "#333333"
        textFormat: Text.PlainText
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        maximumLineCount: 2
        elide: Text.ElideRight
        text: field("title")
    }
    Text {
        id: summary
        anchors.left: title.left
        anchors.right: title.right
        anchors.top: title.bottom
        anchors.topMargin: 3
        font.pixelSize: 12
        color: "#999999"
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        text: field("summary")
    }
}
