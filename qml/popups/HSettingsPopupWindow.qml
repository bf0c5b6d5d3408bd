import QtQuick 2.9
import "../commons"

HPopupWindow {
    signal editUserInfoClicked()
    signal systemSettingsClicked()
    signal checkUpdateClicked()
}
