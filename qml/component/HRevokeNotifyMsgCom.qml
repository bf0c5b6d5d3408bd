import QtQuick 2.9
import HGlobal 1.0
import "../commons"
import "../settings"
import "../translator"

// A recalled message: its notice and, for one's own text within the re-edit
// window, the link that puts the whole recalled text back into the input.
Item {
    id: revokeRow
    objectName: "HRevokeNotifyMsgCom"

    readonly property bool own: modelData !== null && modelData.sendflag === HSendflag.Send
                                && !(typeof isCheckHistories !== "undefined" && isCheckHistories)
    readonly property alias noticeText: notice.text

    // Evaluated when built and whenever the hovered link changes; an expired
    // link drops its stored text.
    function evaluate(hoveredLink) {
        var remark = HSettings.replacePlainCharToHtml(modelData ? modelData.remark : "")
        if (!own || !HSettings.recallMapContainsKey(modelData.id))
            return remark
        if (!hGlobal.isRecallMessageEditable(modelData.sendtime)) {
            HSettings.removeFromRecallMap(modelData.id)
            return remark
        }
        return remark + " " + notice.linkHtml(HSettings.recallReeditLink, HTr.reedit)
    }

    width: parent ? parent.width : 0
    height: notice.height

    HMessageLinkText {
        id: notice
        objectName: "revokeText"
        text: revokeRow.evaluate(hoveredLink)
        onLinkActivated: {
            if (link === HSettings.recallReeditLink && HSettings.recallMapContainsKey(modelData.id))
                hGlobal.reeditRecallMessage(HSettings.getValueFromRecallMap(modelData.id))
        }
    }
}
