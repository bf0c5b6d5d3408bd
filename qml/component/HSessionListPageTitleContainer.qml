import QtQuick 2.9

Item {
    property bool openReportPopupWindow: false
}
