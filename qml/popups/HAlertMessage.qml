import QtQuick 2.9
import QtQuick.Controls 2.2

Popup {
    property var title: null
    property var message: null
    property var leftButtonText: null
    property var rightButtonText: null
    property var checkedLabelText: null
    property bool isSingleButton: true
    property var twoButtonsReason: null
    property var oneButtonsReason: null
    property var params_array: null
}
