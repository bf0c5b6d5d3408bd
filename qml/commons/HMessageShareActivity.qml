import QtQuick 2.9
import HGlobal 1.0
import "../translator"

// A shared activity card.
HMessageShareCard {
    objectName: "HMessageShareActivity"
    kind: "activity"
    fromText: HTr.activity
    fromIcon: "qrc:/images/share_message/activity_from.png"
    onLeftClicked: hGlobal.showShareNewsPopupWindow(field("url"), HShareType.Activity)
}
