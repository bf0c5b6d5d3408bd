import QtQuick 2.9
import HShapedImage 1.0
import "../settings"

// A round avatar with its crown frame and corner badge. The default
// portrait shows until the picture is ready, so a broken address shows it.
Item {
    id: root

    property string defaultSource: "qrc:/images/default_portrait.png"
    property string source: ""
    property bool asynchronous: true
    property bool autoTransform: false
    property bool cache: false
    readonly property int status: image.status
    property int champflag: 0
    property int crowntype: 0
    property int authtype: 0
    property bool vLogoVisible: true
    property bool callCacheVisible: true
    property alias imageItem: image

    readonly property bool showingDefault: source === "" || status !== Image.Ready
    readonly property real diameter: showingDefault ? 0 : Math.min(width, height)
    // The corner badge's side for the avatar's width.
    readonly property real badgeSide: {
        var w = width
        if (w > 25 && w < 36)
            return 10
        if (w >= 36 && w <= 40)
            return 12
        if (w > 40 && w < 60)
            return 15
        if (w >= 60 && w <= 80)
            return 20
        return w / 4
    }

    // Nothing to load without an address: the default portrait shows. Our
    // own resources load as they are; any other address through the
    // picture cache.
    function imageSource() {
        if (source === "")
            return ""
        return callCacheVisible && !source.startsWith("qrc:/") ? hIconImageCacheHelper.cacheUrl(source) : source
    }

    width: 200
    height: 200

    // Read at its drawn size and cut round there, so both renderers draw
    // it alike.
    HShapedImage {
        id: image
        anchors.centerIn: parent
        width: Math.min(root.width, root.height)
        height: width
        radius: width / 2
        visible: !root.showingDefault
        asynchronous: root.asynchronous
        autoTransform: root.autoTransform
        source: root.imageSource()
    }

    // At its drawn size: the software renderer scales without mipmaps.
    HImageBase {
        width: root.width
        height: root.height
        visible: root.showingDefault
        source: root.defaultSource
        sourceSize: Qt.size(root.width, root.height)
        cache: true
        asynchronous: true
    }

    // A picture that waits for a click (not from the service's storage, or
    // past today's budget of automatic downloads) is fetched when the person
    // presses the avatar. This area lies above whatever a user of the avatar
    // puts in it and declines the press, so the click still does what it
    // does there.
    MouseArea {
        objectName: "fetchOnPress"
        anchors.fill: parent
        z: 1
        enabled: root.callCacheVisible && root.source !== ""
                 && String(image.source) === hIconImageCacheHelper.defaultPortrait
        onPressed: {
            hIconImageCacheHelper.fetchAsked(root.source)
            mouse.accepted = false
        }
    }

    Timer {
        id: reloadTimer
        interval: 200
        onTriggered: image.source = Qt.binding(root.imageSource)
    }

    Connections {
        target: hIconImageCacheHelper
        function onCacheFinished(sourceIcon) {
            if (sourceIcon === root.source)
                reloadTimer.restart()
        }
    }

    // The crown and the corner badge are read from their files only for
    // the avatars that show them: an inactive loader makes nothing.
    Loader {
        objectName: "crownLoader"
        anchors.fill: parent
        anchors.margins: (-10 * root.width / 40) - 2
        active: root.champflag > 0 && (root.champflag & HSettings.initialMember) !== 0
        source: "HOfficialIndicatorInitialMember.qml"
    }

    Loader {
        objectName: "badgeLoader"
        // 2 px beyond the bottom-right corner.
        x: root.width - width + 2
        y: root.height - height + 2
        width: root.badgeSide
        height: root.badgeSide
        active: root.vLogoVisible && root.champflag > 0
                && (root.champflag & (HSettings.groupMember | HSettings.organizationMember)) !== 0
        source: (root.champflag & HSettings.groupMember) !== 0 ? "HOfficialIndicatorGroupMember.qml"
                                                              : "HOfficialIndicatorOrganizationMember.qml"
    }
}
