import QtQuick 2.9

Item {
    property bool isCheckHistories: false
    readonly property var optionButtonEnabled: null
}
