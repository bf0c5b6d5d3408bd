import QtQuick 2.9

Item {
    property var coverItem: null
    property var searchText: null
    property var searchMoreIndex: null
    property var currentIndex: null
    property var currentAccount: null
    property var isGroup: null
    property var currentChatName: null
    signal needClearText()
    function show(text, posX, posY, item) {
    }
    function close() {
    }
    function returnPressed() {
    }
    function downPressed() {
    }
    function upPressed() {
    }
    function coloredName(sourceString) {
    }
}
