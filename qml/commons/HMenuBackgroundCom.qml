import QtQuick 2.9

Item {
    property var backgroundColor: null
}
