import QtQuick 2.9

Item {
    property bool editable: false
    signal enteredTooLong(bool isTooLong)
    signal published(string text)
}
