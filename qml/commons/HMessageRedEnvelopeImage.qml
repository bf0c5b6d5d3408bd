import QtQuick 2.9
import HTranslator 1.0
import "../settings"
import "../translator"

// A red envelope: the sender's wish, or the default one.
HMessageMoneyCard {
    objectName: "HMessageRedEnvelopeImage"
    kind: "red_envelope"
    icon: "qrc:/images/share_message/red_envelope_icon.png"

    readonly property string wish: {
        var link = decodeURIComponent(modelData ? String(modelData.content) : "")
        var encoded = HSettings.getUrlParamValue(link, "content", "")
        var decoded = encoded !== "" ? hGlobal.fromBase64(decodeURIComponent(encoded)) : ""
        return decoded !== "" ? decoded : HTr.bestWishesForYou
    }
    firstLine: wish
    secondLine: HTr.checkRedEnvelopeDetails
    fromText: HTr.vordaPay + (hTranslator.language === HLanguage.ZH_CN ? " 红包" : "")
    onLeftClicked: warning(HTr.checkRedEnvelopeDetails)
}
