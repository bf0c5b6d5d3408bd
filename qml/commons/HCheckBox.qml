import QtQuick 2.9

Rectangle {
    property bool checked: false
    property bool added: false
}
