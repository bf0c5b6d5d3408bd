import QtQuick 2.9

Item {
    property int containerMargins: 5
    property var closeOnActiveLost: null
    default property alias content: contentScope.data
    signal windowBackClicked()
    signal windowCloseClicked()
    signal closed()
    signal opened()
    function open() {
    }
    function show() {
    }
    function close() {
    }
    function hide() {
    }

    FocusScope {
        id: contentScope
        anchors.fill: parent
    }
}
