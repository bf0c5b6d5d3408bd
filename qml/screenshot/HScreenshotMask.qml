import QtQuick 2.9

// Darkens the screen above, left of, right of and below the selection.
Item {
    id: mask

    property Item captureItem: null
    property color maskColor: "#7B000000"
    readonly property bool shown: captureItem !== null && captureItem.visible
                                  && captureItem.width > 0 && captureItem.height > 0

    opacity: shown ? 1 : 0

    Rectangle {
        objectName: "maskAbove"
        width: mask.width
        height: mask.shown ? mask.captureItem.y : 0
        color: mask.maskColor
    }
    Rectangle {
        objectName: "maskLeft"
        y: mask.shown ? mask.captureItem.y : 0
        width: mask.shown ? mask.captureItem.x : 0
        height: mask.shown ? mask.captureItem.height : 0
        color: mask.maskColor
    }
    Rectangle {
        objectName: "maskRight"
        x: mask.shown ? mask.captureItem.x + mask.captureItem.width : 0
        y: mask.shown ? mask.captureItem.y : 0
        width: mask.width - x
        height: mask.shown ? mask.captureItem.height : 0
        color: mask.maskColor
    }
    Rectangle {
        objectName: "maskBelow"
        y: mask.shown ? mask.captureItem.y + mask.captureItem.height : 0
        width: mask.width
        height: mask.height - y
        color: mask.maskColor
    }
}
