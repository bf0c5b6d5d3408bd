import QtQuick 2.9
import HGlobal 1.0
import "../translator"

// A shared quickly card.
HMessageShareCard {
    objectName: "HMessageShareQuickly"
    kind: "quickly"
    fromText: HTr.flashExchange
    fromIcon: "qrc:/images/share_message/quickly_from.png"
    onLeftClicked: warning(HTr.checkExchangeDetails)
}
