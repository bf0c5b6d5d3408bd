import QtQuick 2.9
import HGlobal 1.0
import "../translator"

// A shared author card.
HMessageShareCard {
    objectName: "HMessageShareAuthor"
    kind: "author"
    fromText: HTr.subscription
    fromIcon: "qrc:/images/share_message/author_from.png"
    onLeftClicked: warning(HTr.checkSubscriptionDetails)
}
