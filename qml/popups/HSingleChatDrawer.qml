import QtQuick 2.9
import "../commons"

HRightSliderOutDrawer {
    property var remark: null
    property var groupsInCommonCount: null
    property bool openReportPopupWindow: false
}
