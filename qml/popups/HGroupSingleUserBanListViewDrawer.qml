import QtQuick 2.9
import "../commons"

HDialog {
    readonly property int logoSize: 30
    property int logoLeftMargin: 20
    property int sendMessageButtonRightMargin: 20
    property int itemHeight: 50
}
