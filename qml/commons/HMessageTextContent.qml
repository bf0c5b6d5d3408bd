import QtQuick 2.9

Item {
    property var isSend: null
    property var text: null
    property var content: null
    property bool isTranslation: false
}
