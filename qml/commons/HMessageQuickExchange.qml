import QtQuick 2.9
import HGlobal 1.0
import HTranslator 1.0
import "../settings"
import "../translator"

// A flash exchange: what is asked for, who launched it and its status.
HMessageMoneyCard {
    objectName: "HMessageQuickExchange"
    kind: "quick_exchange"
    icon: "qrc:/images/share_message/quick_exchange_icon.png"

    readonly property var remarkJson: modelData && HSettings.isJson(modelData.remark) ? JSON.parse(modelData.remark) : ({})
    readonly property bool chinese: hTranslator.language === HLanguage.ZH_CN
    readonly property string statusText: {
        switch (remarkJson.status) {
        case HExchangeStatus.Exchanged: return HTr.exchanged
        case HExchangeStatus.ExchangeCanceled: return HTr.canceled
        case HExchangeStatus.ExchangeExpired: return HTr.expired
        }
        return ""
    }
    function text(value) {
        return value === undefined || value === null ? "" : String(value)
    }

    firstLine: HTr.exchangeQuickTip + wordGap + text(remarkJson.tototal) + " " + text(remarkJson.tomoney)
    secondLine: (modelData ? modelData.name : "") + wordGap + HTr.launchedFlashExchange + wordGap + "(" + HTr.pay
                + wordGap + text(remarkJson.frommoney) + ")"
    fromText: chinese ? HTr.vordaPay + " 闪兑" + (statusText !== "" ? "-" + statusText : "")
                      : HTr.vordaPay + " " + statusText
    onLeftClicked: warning(HTr.checkExchangeDetails)
}
