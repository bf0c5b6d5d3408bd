import QtQuick 2.9
import HGlobal 1.0
import "../translator"

// A shared circle card.
HMessageShareCard {
    objectName: "HMessageShareCircle"
    kind: "circle"
    fromText: HTr.circle
    fromIcon: "qrc:/images/share_message/circle_from.png"
    onLeftClicked: hGlobal.showShareNewsPopupWindow(field("url"), HShareType.Circle)
}
