import QtQuick 2.9
import "../commons"

HPopupWindow {
    property var containerWidth: null
    property var containerHeight: null
    property var webViewUrl: null
    signal editUserInfoClicked()
    signal systemSettingsClicked()
    signal checkUpdateClicked()
}
