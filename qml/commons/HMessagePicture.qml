import QtQuick 2.9
import HGlobal 1.0
import HShapedImage 1.0

// The frame of picture-like bubbles (pictures, video thumbnails, map
// snapshots): sized by pictureSize(), drawn in the bubble shape over a grey
// ground, with a placeholder until the picture has loaded. The picture is
// read at its drawn size and cut to the bubble's shape there, so both
// renderers draw it alike.
Item {
    id: picture

    property bool isSend: true
    property int pictureWidth: modelData ? modelData.width : 0
    property int pictureHeight: modelData ? modelData.height : 0
    property int bound: 288
    property int minimum: 80
    property int zeroSize: 0
    property bool cropping: true
    property bool available: modelData !== null && modelData.downloadState === HDownloadState.Downloaded
    property string localPath: modelData ? modelData.localpath : ""
    readonly property var shownSize: pictureSize(pictureWidth, pictureHeight, bound, minimum, zeroSize)
    property bool stillPicture: true
    property bool ready: image.status === Image.Ready
    default property alias overlay: overlayItem.data
    signal leftClicked()

    // Width, height and whether the picture is cropped, for a picture of
    // w x h drawn within bound (the long side) and no shorter than minimum
    // (0: no minimum); zeroSize replaces a missing dimension.
    function pictureSize(w, h, boundSize, minimumSize, zeroSide) {
        if (zeroSide > 0) {
            if (w <= 0)
                w = zeroSide
            if (h <= 0)
                h = zeroSide
        }
        if (Math.max(w, h) <= boundSize)
            return { width: w, height: h, crop: false }
        var landscape = w >= h
        var longSide = boundSize
        var shortSide = (landscape ? h : w) * boundSize / (landscape ? w : h)
        var crop = minimumSize > 0 && shortSide < minimumSize
        if (crop)
            shortSide = minimumSize
        return landscape ? { width: longSide, height: shortSide, crop: crop }
                         : { width: shortSide, height: longSide, crop: crop }
    }

    width: Math.max(shownSize.width, 1)
    height: Math.max(shownSize.height, 1)

    HMessageBubble {
        id: ground
        anchors.fill: parent
        isSend: picture.isSend
        color: "#E4E3E3"
    }
    HShapedImage {
        id: image
        objectName: "picture"
        anchors.fill: parent
        asynchronous: true
        autoTransform: true
        crop: shownSize.crop
        radius: ground.radius
        squareCorner: picture.isSend ? HShapedImage.TopRight : HShapedImage.TopLeft
        visible: stillPicture
        source: stillPicture && available && localPath !== "" ? hGlobal.localPathToUrl(localPath) : ""
    }
    Item {
        anchors.fill: parent
        clip: true
        Image {
            objectName: "placeholder"
            anchors.centerIn: parent
            width: 50
            height: 35
            visible: !picture.ready
            source: "qrc:/images/session_page/image_load_default.png"
            sourceSize: Qt.size(50, 35)
        }
    }
    Item {
        id: overlayItem
        anchors.fill: parent
    }
    HMessageContentMouseArea {
        onLeftButtonClicked: picture.leftClicked()
    }
}
