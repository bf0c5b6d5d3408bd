import QtQuick 2.9
import QtQuick.Controls 2.2

Popup {
    readonly property var pos: null
    property var source: null
}
