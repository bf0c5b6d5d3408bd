import QtQuick 2.9
import HGlobal 1.0
import HTranslator 1.0
import "../settings"
import "../translator"

// A transfer: amount and coin, and its state. The newest state of a
// transfer is kept by the global helper, so a rebuilt row shows it; a
// transfer turning received tells every bubble of the same transfer.
HMessageMoneyCard {
    id: transfer
    objectName: "HMessageTransfer"
    kind: "transfer"
    icon: "qrc:/images/share_message/transfer_icon.png"

    readonly property var remarkJson: modelData && HSettings.isJson(modelData.remark) ? JSON.parse(modelData.remark) : ({})
    readonly property string link: remarkJson.transferurl ? decodeURIComponent(remarkJson.transferurl) : ""
    readonly property string transferId: HSettings.getUrlParamValue(link, "id", "-1")
    readonly property bool own: modelData !== null && modelData.sendflag === HSendflag.Send
    readonly property string partnerName: typeof currentName !== "undefined" ? currentName : ""
    property int currentState: 0
    property bool started: false

    function stateText(state) {
        return { 1: HTr.received, 2: HTr.timedOut, 3: HTr.hasBeenSendBack }[state] || ""
    }
    function secondLineText() {
        if (stateText(currentState) !== "")
            return stateText(currentState)
        var content = HSettings.getUrlParamValue(link, "content", "")
        if (content !== "")
            return hGlobal.fromBase64(decodeURIComponent(content))
        var linkState = HSettings.getUrlParamValue(link, "state", "")
        if (linkState !== "" && stateText(Number(linkState)) !== "") {
            currentState = Number(linkState)
            return stateText(currentState)
        }
        return own ? HTr.transferTo + wordGap + partnerName : HTr.receivedTransfer(partnerName)
    }

    background.opacity: currentState === 0 ? 1 : 0.8
    firstLine: HSettings.getUrlParamValue(link, "total", "") + " "
               + decodeURIComponent(HSettings.getUrlParamValue(link, "moneyname", ""))
    fromText: HTr.vordaPay + (hTranslator.language === HLanguage.ZH_CN ? " 转账" : "")
    onLeftClicked: warning(HTr.checkTransferDetails)

    onCurrentStateChanged: {
        if (!started)
            return
        hGlobal.updateTransferState(transferId, currentState)
        if (currentState === 1)
            hGlobal.transferReceivedSignal(hConfig.currentAccount, transferId)
        secondLine = secondLineText()
    }
    Component.onCompleted: {
        currentState = hGlobal.transferState(transferId)
        started = true
        secondLine = secondLineText()
    }
    Connections {
        target: hGlobal
        function onTransferReceivedSignal(account, itemId) {
            if (itemId === transfer.transferId && transfer.currentState !== 1)
                transfer.currentState = 1
        }
    }
}
