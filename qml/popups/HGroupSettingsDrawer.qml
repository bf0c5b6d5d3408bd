import QtQuick 2.9
import "../commons"

HRightSliderOutDrawer {
    function reset() {
    }
    function updateGroupInfo() {
    }
    function updateGroupInfoBase(runAnimation, groupId) {
    }
    function resetText() {
    }
    function enteredTooLongWaring(isTooLong) {
    }
}
