import QtQuick 2.9
import HGlobal 1.0
import "../translator"

// A shared external card.
HMessageShareCard {
    objectName: "HMessageShareExternal"
    kind: "external"
    defaultPicture: "qrc:/images/share_message/external_default.png"
    fromText: HTr.externalShare
    fromIcon: "qrc:/images/share_message/news_from.png"
    onLeftClicked: hGlobal.showShareNewsPopupWindow(field("url"), HShareType.External)
}
