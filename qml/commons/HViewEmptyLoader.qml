import QtQuick 2.9

Loader {
    property var tips: null
}
