import QtQuick 2.9

HImageBase {
    property var loading: null
    property int interval: 50
}
