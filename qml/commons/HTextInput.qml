import QtQuick 2.9

TextInput {
    maximumLength: 10
    property var placeholderText: null
    signal returnPressed()
    signal downPressed()
    signal upPressed()
    signal enteredTooLong(bool isTooLong)
    function checkTooLong() {
    }
}
