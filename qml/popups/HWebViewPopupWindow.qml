import QtQuick 2.9
import "../commons"

HPopupWindow {
    property var viewIndex: null
    property int viewNone: 0
    property int viewQuotes: 1
    property int viewShare: 2
    property int viewList: 3
    property int currentFrom: -1
    property var isLeaderboard: null
    property var viewListUrl: null
    property var wantToGoBack: null
    property var containerWidth: null
    property var containerHeight: null
    property var webViewUrl: null
    function showWindow(background, showUrl, currentFrom, vIndex) {
    }
}
