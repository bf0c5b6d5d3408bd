import QtQuick 2.9
import "../commons"

HPopupWindow {
    readonly property int codeFontPixelSize: 12
    property int codeItemHeight: 25
    property string tag: "HCountryCodeSelectorPopupWindow"
    property string searchInputHolderPlaceText: ""
    property int currentCode: -1
}
