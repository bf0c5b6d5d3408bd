import QtQuick 2.9
import "../commons"

HDialog {
    function doOnClosed() {
    }
    function createGroupCodeJoinGroupInfoPopupWindow() {
    }
}
