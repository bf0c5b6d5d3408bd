import QtQuick 2.9
import HGlobal 1.0
import "../translator"

// A shared agency card.
HMessageShareCard {
    objectName: "HMessageShareAgency"
    kind: "agency"
    fromText: HTr.investmentAgency
    fromIcon: "qrc:/images/share_message/agency_from.png"
    onLeftClicked: hGlobal.showShareNewsPopupWindow(urlBeforeQuery(), HShareType.Agency)
}
