import QtQuick 2.9

// Every label. Plain text unless the owner asks for rich text (names and
// messages come from other people). textWidth and textHeight are the
// measured size of the text, 0 for an empty text; a label whose owner
// sets no size takes them as its size.
Text {
    id: o_text

    property alias textWidth: measured.textWidth
    property alias textHeight: measured.textHeight

    function firstPositive(values) {
        for (var i = 0; i < values.length; ++i) {
            if (values[i] > 0)
                return values[i]
        }
        return 0
    }
    function updateSize() {
        if (text === "") {
            measured.textWidth = 0
            measured.textHeight = 0
            return
        }
        measured.textWidth = firstPositive([paintedWidth, contentWidth, metrics.advanceWidth,
                                            metrics.boundingRect.width, metrics.tightBoundingRect.width])
        measured.textHeight = firstPositive([paintedHeight, contentHeight, metrics.boundingRect.height,
                                             metrics.tightBoundingRect.height])
    }

    textFormat: Text.PlainText
    onTextChanged: updateSize()
    onPaintedWidthChanged: updateSize()
    onPaintedHeightChanged: updateSize()
    Component.onCompleted: {
        updateSize()
        // A size the owner set or anchored is kept.
        if (width === implicitWidth)
            width = Qt.binding(function() { return measured.textWidth })
        if (height === implicitHeight)
            height = Qt.binding(function() { return measured.textHeight })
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
