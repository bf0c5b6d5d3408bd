import QtQuick 2.9

Loader {
    readonly property var isNotifyAccountEmpty: null
}
