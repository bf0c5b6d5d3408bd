import QtQuick 2.9

Item {
    property var text: null
    property var source: null
}
