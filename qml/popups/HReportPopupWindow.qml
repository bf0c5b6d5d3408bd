import QtQuick 2.9
import "../commons"

HDialog {
    property var webViewUrl: null
    function open(toId, toName, type, ticket) {
    }
}
