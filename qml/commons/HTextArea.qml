import QtQuick 2.9
import QtQuick.Controls 2.2

TextArea {
    property int maximumLength: 60
    property bool canPasteImage: false
    property bool canAtSomebody: false
    signal returnAndControlPressed()
    signal returnPressed()
    signal downPressed()
    signal upPressed()
    signal enteredTooLong(bool isTooLong)
    signal needAtSomebody(string somebody)
    signal closeAtSomebody()
    signal showAtSomebody()
    function pasteText() {
    }
    function dropText(txt) {
    }
    function pasteHtml() {
    }
    function pasteUrls() {
    }
    function pasteImage() {
    }
    function insertPicture(fileName) {
    }
    function removeAtAndSearchString() {
    }
    function doCopy() {
    }
    function doPaste() {
    }
    function checkTooLong() {
    }
}
