import QtQuick 2.9

Item {
    property bool infoDialogShowing: false
    property var loadMoreMembersFinished: null
    function loadMoreMembers() {
    }
    function resetData() {
    }
}
