import QtQuick 2.9

Item {
    property var isSend: null
    property var text: null
    property var audioText: null
    property bool isTranslation: false
    property var showing: null
    property var contentWidth: null
    property var contentHeight: null
}
