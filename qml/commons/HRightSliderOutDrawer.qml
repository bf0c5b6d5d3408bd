import QtQuick 2.9

Item {
    readonly property var isShowing: null
    property int animationDuration: 300
    property int animationImmediateDuration: 10
    property bool closeOnFocusLost: true
    property var currentAnimationDuration: null
    default property alias content: contentScope.data
    signal aboutToOpen()
    signal opened()
    signal aboutToClose()
    signal closed()
    signal waring(string waringInfo)
    signal clicked()
    function open() {
    }
    function close() {
    }
    function closeImmediate() {
    }
    function trigered() {
    }

    FocusScope {
        id: contentScope
        anchors.fill: parent
    }
}
