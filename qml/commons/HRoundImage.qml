import QtQuick 2.9

Item {
    property string defaultSource: "qrc:/images/default_portrait.png"
    property string source: ""
    property bool asynchronous: true
    property bool autoTransform: false
    property bool cache: false
    readonly property var status: null
    property int champflag: 0
    property int crowntype: 0
    property int authtype: 0
    property bool vLogoVisible: true
    property bool callCacheVisible: true
    property var imageItem: null
}
