import QtQuick 2.9

Loader {
    property var tips: null
    property string iconSource: ""
    property int iconSourceSize: 288
    property int currentWidth: 200
    property int iconSpacing: 47
}
