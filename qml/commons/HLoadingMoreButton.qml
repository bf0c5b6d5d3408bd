import QtQuick 2.9

HLoadingMoreButtonBase {
    property int fromid: 0
    property bool loadFinished: false
    property bool hasInit: false
    function reset() {
    }
    function seeMoreOrLess() {
    }
    function collectMoreMembers() {
    }
}
