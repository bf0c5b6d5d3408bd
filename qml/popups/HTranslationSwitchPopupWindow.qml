import QtQuick 2.9
import "../commons"

HPopupWindow {
    property string toTr: ""
    property int modelId: 0
}
