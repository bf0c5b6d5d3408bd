import QtQuick 2.9

Text {
    property var sendtime: null
}
