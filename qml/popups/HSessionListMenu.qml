import QtQuick 2.9
import "../commons"

HMenu {
    property var currentAccount: null
    property var canTop: null
    property var topFlag: null
    property var totype: null
    property var donotDisturb: null
    property var markedAsReadVisible: null
    readonly property bool fixedTopEnabled: true
}
