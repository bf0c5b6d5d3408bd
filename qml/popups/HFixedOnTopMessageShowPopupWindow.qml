import QtQuick 2.9
import "../commons"
import "../settings"
import "../translator"

// A group's pinned message in full: the text, escaped with its links made
// clickable, in a read-only area that grows up to 450 high.
HDialog {
    id: fixedOnTopDialog
    objectName: "fixedOnTopMessageShowPopupWindow"

    property var text: ""

    function updateHeight() {
        flickable.height = Math.min(450, area.contentHeight)
        height = flickable.height + windowTitleHeight + 2 * containerMargins + 40
    }

    width: 360
    height: 200
    windowTitle: HTr.fixedOnTopLabel

    onVisibleChanged: {
        if (visible)
            heightTimer.restart()
        else
            area.deselect()
    }

    Timer {
        id: heightTimer
        interval: 500
        onTriggered: fixedOnTopDialog.updateHeight()
    }

    Flickable {
        id: flickable
        x: (fixedOnTopDialog.width - width) / 2
        y: containerMargins + windowTitleHeight + 20
        width: 318
        height: Math.min(450, area.contentHeight)
        clip: true
        contentHeight: area.contentHeight
        boundsBehavior: Flickable.StopAtBounds

        TextEdit {
            id: area
            objectName: "fixedOnTopArea"
            width: flickable.width
            readOnly: true
            selectByMouse: true
            textFormat: TextEdit.RichText
            wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
            font.pixelSize: 14
            color: "#4E4E4E"
            selectionColor: "#FCF07F"
            text: HSettings.plainTextToHtmlText(area, fixedOnTopDialog.text, false)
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
