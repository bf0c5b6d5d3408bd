import QtQuick 2.9

Item {
    property bool hasAtMe: false
    property int atMeIndex: -1
    signal gotoAtMe()
    function show(index) {
    }
    function hide() {
    }
}
