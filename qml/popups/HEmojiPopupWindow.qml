import QtQuick 2.9
import "../commons"

HPopupWindow {
    property int currentTab: 0
}
