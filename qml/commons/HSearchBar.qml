import QtQuick 2.9

Rectangle {
    property var length: null
    property var text: null
    property var placeholderText: null
    property bool functionIsDeveloping: true
    property var validator: null
    property var searchInputActiveFocus: null
    property var readOnly: null
    signal returnPressed()
    signal downPressed()
    signal upPressed()
    signal editingFinished()
    function clear() {
    }
    function clearFocus() {
    }
    function forceActiveFocus() {
    }
}
