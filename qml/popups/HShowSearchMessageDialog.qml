import QtQuick 2.9
import HTranslator 1.0
import "../commons"
import "../settings"
import "../translator"

// One found message in full: the conversation's name in the title, the
// text (escaped, links made clickable) in a read-only area.
HInnerDialog {
    id: showSearchMessageDialog
    objectName: "showSearchMessageDialog"

    property var text: ""

    function showMessage(name, msg) {
        var chinese = hTranslator.language === HLanguage.ZH_CN || hTranslator.language === HLanguage.ZH_TW
        windowTitle = (chinese ? "\u201C" + name + "\u201D" : name) + HTr.someoneHistories
        text = msg
        show()
    }

    containerWidth: 360
    containerHeight: 320

    Flickable {
        id: flickable
        x: 20
        y: showSearchMessageDialog.windowTitleHeight + containerMargins + 10
        width: parent.width - 40
        height: parent.height - y - 20
        clip: true
        contentHeight: area.contentHeight
        boundsBehavior: Flickable.StopAtBounds

        TextEdit {
            id: area
            objectName: "searchMessageArea"
            width: flickable.width
            readOnly: true
            selectByMouse: true
            textFormat: TextEdit.RichText
            wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
            horizontalAlignment: TextEdit.AlignHCenter
            font.pixelSize: 14
            color: "#333333"
            selectionColor: "#FCF07F"
            text: HSettings.plainTextToHtmlText(area, showSearchMessageDialog.text, false)
            onLinkActivated: hGlobal.openLink(link)
            Keys.onPressed: {
                if (event.matches(StandardKey.Copy)) {
                    hClipboard.setText(HSettings.htmlTextToPlainText(area.getFormattedText(area.selectionStart,
                                                                                            area.selectionEnd)))
                    event.accepted = true
                }
            }
        }
    }
}
