import QtQuick 2.9
import "../commons"

HPopupWindow {
    property var currentAccount: null
    property var currentIcon: null
    property var currentName: null
    property int currentChampflag: 0
    property int currentCrowntype: -1
    property int currentAuthtype: -1
    property bool singleChactEnabled: true
    property var isFriend: null
    property var isGetDetailResultFinished: null
    function showFromChat(icon, name, champflag, crowntype, authtype) {
    }
}
