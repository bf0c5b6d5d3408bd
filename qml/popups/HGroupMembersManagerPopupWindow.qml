import QtQuick 2.9
import "../commons"

HDialog {
    function createGroup(account) {
    }
    function addMembers() {
    }
    function deleteMembers() {
    }
}
