import QtQuick 2.9

Rectangle {
    property var text: null
    function closeWarning() {
    }
}
