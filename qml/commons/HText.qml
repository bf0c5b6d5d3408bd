import QtQuick 2.9

// Every label. Plain text unless the owner asks for rich text (names and
// messages come from other people). textWidth and textHeight are the
// measured size of the text, 0 for an empty text; a label whose owner
// sets no size takes them as its size (a wrapped one its lines' height).
Text {
    id: o_text

    property alias textWidth: measured.textWidth
    property alias textHeight: measured.textHeight

    // textWidth and textHeight take the first positive of the label's own
    // sizes and then the metrics' ones, 0 when none is. Each is read only
    // when those before it are not positive: the metrics lay the text out
    // again for every size asked, and a laid-out label needs none of them.
    function updateSize() {
        if (text === "") {
            measured.textWidth = 0
            measured.textHeight = 0
            return
        }
        var w = paintedWidth
        if (!(w > 0))
            w = contentWidth
        if (!(w > 0))
            w = metrics.advanceWidth
        if (!(w > 0))
            w = metrics.boundingRect.width
        if (!(w > 0))
            w = metrics.tightBoundingRect.width
        measured.textWidth = w > 0 ? w : 0
        var h = paintedHeight
        if (!(h > 0))
            h = contentHeight
        if (!(h > 0))
            h = metrics.boundingRect.height
        if (!(h > 0))
            h = metrics.tightBoundingRect.height
        measured.textHeight = h > 0 ? h : 0
    }

    textFormat: Text.PlainText
    onTextChanged: updateSize()
    onPaintedWidthChanged: updateSize()
    onPaintedHeightChanged: updateSize()
    Component.onCompleted: {
        updateSize()
        // A size the owner set or anchored is kept. A wrapped label's
        // height follows its lines (0 while empty): bound to the painted
        // height, an elided one would stay at the lines it had first.
        if (width === implicitWidth)
            width = Qt.binding(function() { return measured.textWidth })
        if (height === implicitHeight)
            height = wrapMode === Text.NoWrap ? Qt.binding(function() { return measured.textHeight })
                                              : Qt.binding(function() { return text === "" ? 0 : implicitHeight })
    }

    QtObject {
        id: measured
        property real textWidth: 0
        property real textHeight: 0
    }

    TextMetrics {
        id: metrics
        font: o_text.font
        text: o_text.text
    }
}
