import QtQuick 2.9
import QtQuick.Window 2.2

Window {
    readonly property var popMargins: null
    property var popRadius: null
    property bool closeOnActiveLost: true
    default property alias content: contentScope.data
    signal closed()
    signal opened()

    FocusScope {
        id: contentScope
        anchors.fill: parent
    }
}
