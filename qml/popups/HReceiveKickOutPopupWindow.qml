import QtQuick 2.9
import "../commons"

HDialog {
    property string kickOutTime: ""
    property var kickOutReason: null
    property string kickOutMsg: ""
    function openForReason(reason, msg) {
    }
}
