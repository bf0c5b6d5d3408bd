import QtQuick 2.9
import "../commons"

HDialog {
    property var currentAccount: null
    property var currentIcon: null
    property var currentName: null
    property var currentUid: null
    property var currentLegalize: null
    property var currentChampflag: null
    property var currentCrowntype: null
    property var currentAuthtype: null
    function showByParams(account, icon, name, uid, legalize, champflag, crowntype, authtype) {
    }
}
