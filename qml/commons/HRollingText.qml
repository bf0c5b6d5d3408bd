import QtQuick 2.9
import QtQuick.Window 2.2

// A one-line label that scrolls as an endless marquee when its text does
// not fit: two copies, separatorPixel apart, move one pixel per interval,
// while the label and its window are shown.
Item {
    id: rollingText

    property string text: ""
    property int separatorPixel: 50
    property int interval: 50
    property bool running: true
    property alias color: content.color
    property alias font: content.font
    property alias horizontalAlignment: content.horizontalAlignment
    property alias verticalAlignment: content.verticalAlignment
    property alias wrapMode: content.wrapMode
    property alias paintedHeight: content.paintedHeight
    property alias paintedWidth: content.paintedWidth
    property alias textItem: content

    readonly property bool tooWide: content.textWidth > width
    readonly property bool windowShown: Window.visibility !== Window.Hidden && Window.visibility !== Window.Minimized

    signal lineLaidOut(var line)
    signal linkActivated(string link)
    signal linkHovered(string link)

    function doLayout() {
        content.doLayout()
    }
    function linkAt(x, y) {
        return content.linkAt(x, y)
    }
    function update() {
        content.x = 0
        second.x = content.textWidth
        content.moving = visible && tooWide
        if (!visible)
            second.moving = false
    }
    // One tick: each moving copy steps left; when one reaches the point where
    // the gap after it opens, the other enters from the right edge.
    function step() {
        var copies = [content, second]
        var wasMoving = [content.moving, second.moving]
        var restart = Math.round(width - separatorPixel - content.textWidth - 0.5)
        for (var i = 0; i < 2; ++i) {
            var copy = copies[i]
            if (!wasMoving[i])
                continue
            copy.x -= 1
            if (copy.x === restart) {
                var other = copies[1 - i]
                other.x = width
                other.moving = true
            }
            if (copy.x <= -content.textWidth - separatorPixel)
                copy.moving = false
        }
    }

    width: 100
    height: 62
    clip: true
    onTextChanged: content.text = String(text).replace(/\r?\n/, "\t")
    onWidthChanged: update()
    onVisibleChanged: update()

    HText {
        id: content
        property bool moving: false
        anchors.verticalCenter: parent.verticalCenter
        maximumLineCount: 1
        onPaintedWidthChanged: rollingText.update()
        onLineLaidOut: rollingText.lineLaidOut(line)
        onLinkActivated: rollingText.linkActivated(link)
        onLinkHovered: rollingText.linkHovered(link)
    }

    HText {
        id: second
        property bool moving: false
        anchors.verticalCenter: parent.verticalCenter
        visible: rollingText.tooWide
        text: content.text
        color: content.color
        font: content.font
        maximumLineCount: 1
        horizontalAlignment: content.horizontalAlignment
        verticalAlignment: content.verticalAlignment
    }

    Timer {
        objectName: "stepTimer"
        interval: rollingText.interval
        repeat: true
        running: rollingText.running && rollingText.visible && rollingText.windowShown && rollingText.tooWide
        onTriggered: rollingText.step()
    }
}
