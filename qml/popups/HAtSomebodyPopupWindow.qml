import QtQuick 2.9

MouseArea {
    property bool canAtAll: false
    property bool atAllEnabled: true
    readonly property int codeItemHeight: 35
    property int codeFontPixelSize: 14
    signal acceptCurrentIndex()
    function show(posX, posY) {
    }
    function close() {
    }
    function indexUp() {
    }
    function indexDown() {
    }
}
