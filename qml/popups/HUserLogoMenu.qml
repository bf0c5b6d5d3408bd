import QtQuick 2.9
import "../commons"

HMenu {
    property var account: null
    property var name: null
    property var baning: null
    property var requestDeleteGroupMembersFlag: null
    property var atAllVisible: null
    property var atVisible: null
    property var banChatVisible: null
    property var chatHistoriesVisible: null
    property var removeThisMemberVisible: null
    function reset() {
    }
}
