import QtQuick 2.9
import HGlobal 1.0
import "../translator"

// A shared contact: the live contact data win over the card's copy; a click
// on someone else's card opens their contact card.
HMessageShareCard {
    id: vordaCard
    objectName: "HMessageShareVordaCard"
    kind: "vorda_card"
    fromText: HTr.vordaCard
    fromIcon: "qrc:/images/share_message/vorda_card_from.png"
    pictureShown: false

    readonly property string account: field("account")
    readonly property bool known: account !== "" && typeof contactsManager !== "undefined"
                                  && typeof contactsManager.getName === "function"
    function live(getter, fallback) {
        if (!known)
            return fallback
        var value = contactsManager[getter](account)
        return value === undefined || value === null || value === "" ? fallback : value
    }
    readonly property string userid: known && live("getUserid", 0) !== 0 ? String(live("getUserid", 0)) : field("vordaChatId")

    titleText.text: live("getName", field("name"))
    titleText.maximumLineCount: 1
    titleText.anchors.leftMargin: 8
    summaryText.text: HTr.uid + userid

    HRoundImage {
        x: 10
        y: 10
        width: 45
        height: 45
        source: vordaCard.live("getLogo", vordaCard.field("logo"))
    }
    onLeftClicked: {
        if (account !== "" && account !== hConfig.currentAccount)
            showContactCard(vordaCard, width / 2, height / 2, account, null)
    }
}
