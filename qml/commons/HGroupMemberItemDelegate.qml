import QtQuick 2.9

Item {
    property bool clickedOpenChatEnabled: true
    property bool isGroupManager: false
    property var iconContent: null
    property var source: null
    property var name: null
    property var champflag: null
    property var crowntype: null
    property var authtype: null
}
