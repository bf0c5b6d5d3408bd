import QtQuick 2.9
import QtQuick.Controls 2.2
import "../settings"

// Every multi-line input, above all the chat input: rich text with emoji
// and pasted pictures, @-mentions, Enter to send, the edit menu and a
// length check. Whatever comes from the clipboard enters a rich area as
// text; only pictures this input inserted itself (insertPicture) become
// pictures, so a paste can never make a send pick up another file.
TextArea {
    id: textArea

    property int maximumLength: 60
    property bool canPasteImage: false
    property bool canAtSomebody: false
    readonly property bool richText: textFormat === TextEdit.RichText
    // Characters the last length check cut (valid in enteredTooLong(true)).
    readonly property alias lastCut: menuArea.lastCut

    signal returnAndControlPressed()
    signal returnPressed()
    signal downPressed()
    signal upPressed()
    signal enteredTooLong(bool isTooLong)
    signal needAtSomebody(string somebody)
    signal closeAtSomebody()
    signal showAtSomebody()

    // A plain text as rich text at the cursor: escaped, emoji names as
    // pictures.
    function insertAsText(plainText) {
        if (plainText !== "")
            insert(cursorPosition, HSettings.plainTextToHtmlTextBase(textArea, plainText, false, false))
    }
    function pasteText() {
        insertAsText(hClipboard.text())
    }
    function dropText(txt) {
        if (selectedText !== "")
            remove(selectionStart, selectionEnd)
        if (richText)
            insertAsText(txt)
        else
            insert(cursorPosition, txt)
    }
    // HTML enters as its text. A picture in it stays a picture only when this
    // input inserted that file before (a copy from the chat input itself).
    function pasteHtml() {
        var html = String(hClipboard.html())
        var pictures = /<img\b[^>]*?\bsrc\s*=\s*(["'])(.*?)\1[^>]*>/gi
        var last = 0
        var match
        while ((match = pictures.exec(html)) !== null) {
            insertAsText(hGlobal.getPlainText(html.substring(last, match.index)))
            var source = match[2].replace(/&amp;/g, "&")
            if (canPasteImage && HSettings.__insertedPictures.containsKey(source))
                insertPicture(source)
            last = pictures.lastIndex
        }
        insertAsText(hGlobal.getPlainText(html.substring(last)))
    }
    function pasteUrls() {
        var urls = hClipboard.urls()
        for (var i = 0; i < urls.length; ++i) {
            var url = String(urls[i])
            if (hGlobal.mimeTypeIsImage(url))
                insertPicture(url)
            else
                hGlobal.sendFileOnly(url)
        }
    }
    function pasteImage() {
        if (canPasteImage)
            insertPicture(hClipboard.saveClipboardImageToTempDir())
    }
    function insertPicture(fileName) {
        if (!canPasteImage || fileName === "")
            return
        insert(cursorPosition, HSettings.getInsertPictureHtmlText(fileName))
        forceActiveFocus()
    }
    // Removes the "@" of the mention being typed and the text after it.
    function removeAtAndSearchString() {
        var start = menuArea.needAtSomebodyPosition
        if (start > 0)
            remove(start - 1, cursorPosition)
    }
    function doCopy() {
        if (!richText) {
            copy()
            return
        }
        if (selectedText === "")
            return
        var html = HSettings.htmlTextToPlainTextBase(getFormattedText(selectionStart, selectionEnd), false)
        hClipboard.setText(hGlobal.htmlTextToPlainText(html))
        hClipboard.setHtml(html)
    }
    function doPaste() {
        if (!richText) {
            paste()
        } else {
            if (selectedText !== "")
                remove(selectionStart, selectionEnd)
            if (hClipboard.hasHtml())
                pasteHtml()
            else if (hClipboard.hasUrls())
                pasteUrls()
            else if (hClipboard.hasText())
                pasteText()
            else if (hClipboard.hasImage())
                pasteImage()
        }
        checkTooLong()
    }
    function checkTooLong() {
        menuArea.checkTooLong(maximumLength)
    }
    // Which entries the edit menu shows.
    function contextMenuEntries() {
        var selected = selectedText !== ""
        var pasteable = richText
                ? hClipboard.hasHtml() || hClipboard.hasUrls() || hClipboard.hasText() || hClipboard.hasImage()
                : hClipboard.hasText()
        return { undo: canUndo && !readOnly, redo: canRedo && !readOnly, cut: selected && !readOnly, copy: selected,
                 paste: !readOnly && pasteable, del: selected && !readOnly,
                 selectAll: length > 0 && selectedText.length < length }
    }
    function setMentionStart(position) {
        menuArea.needAtSomebodyPosition = position
    }
    // Follows the cursor through an @-mention being typed.
    function followMention() {
        if (!canAtSomebody)
            return
        var cursor = cursorPosition
        var before = cursor > 0 ? getText(cursor - 1, cursor) : ""
        var start = menuArea.needAtSomebodyPosition
        if (cursor === 0 || before === " " || before === "\u00a0") {
            setMentionStart(0)
        } else if (before === "@") {
            showAtSomebody()
            setMentionStart(cursor)
        } else if (start > 0) {
            if (cursor < start || getText(start - 1, start) !== "@")
                setMentionStart(0)
            else
                needAtSomebody(getText(start, cursor))
        }
    }
    // Backspace after a mention and its space removes the whole mention.
    function removeMention() {
        var cursor = cursorPosition
        var before = getText(0, cursor)
        var last = before.charAt(before.length - 1)
        if (last !== " " && last !== "\u00a0")
            return false
        var at = before.lastIndexOf("@")
        if (at < 0 || !hGlobal.atNameContains(before.substring(at + 1, cursor - 1)))
            return false
        remove(at, cursor)
        return true
    }

    background: null
    wrapMode: TextEdit.Wrap
    focus: true
    verticalAlignment: TextEdit.AlignTop
    color: "#333333"
    font.pixelSize: 14
    selectionColor: "#FCF07F"
    selectedTextColor: "#333333"
    selectByMouse: true
    onLengthChanged: checkTooLong()
    onCursorPositionChanged: followMention()
    onActiveFocusChanged: {
        if (!activeFocus)
            setMentionStart(0)
    }
    Keys.onPressed: {
        var control = (event.modifiers & Qt.ControlModifier) !== 0
        if (event.matches(StandardKey.Paste)) {
            if (!readOnly)
                doPaste()
            event.accepted = true
        } else if (event.matches(StandardKey.Copy) && richText && selectedText !== "") {
            doCopy()
            event.accepted = true
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            if (control) {
                // The editor itself ignores Enter with Control.
                if (!readOnly) {
                    returnAndControlPressed()
                    insert(cursorPosition, richText ? "<br>" : "\n")
                }
                event.accepted = true
            } else {
                if (!readOnly)
                    returnPressed()
                event.accepted = true
            }
        } else if (event.key === Qt.Key_Up) {
            upPressed()
            event.accepted = canAtSomebody
        } else if (event.key === Qt.Key_Down) {
            downPressed()
            event.accepted = canAtSomebody
        } else if (event.key === Qt.Key_Backspace && canAtSomebody) {
            event.accepted = removeMention()
        }
    }

    HInputMenuMouseArea {
        id: menuArea
        objectName: "inputMenuArea"
        acceptedButtons: Qt.RightButton | Qt.MiddleButton
        onNeedAtSomebodyPositionChanged: {
            if (needAtSomebodyPosition === 0)
                textArea.closeAtSomebody()
        }
        onCopyTriggered: textArea.doCopy()
        onPasteTriggered: {
            textArea.doPaste()
            textArea.forceActiveFocus()
        }
        // The selection clipboard's default paste would take its HTML as is.
        onMiddleClicked: {
            if (!textArea.readOnly) {
                textArea.forceActiveFocus()
                textArea.doPaste()
            }
        }
    }

    // Drops enter as text too.
    DropArea {
        anchors.fill: parent
        enabled: textArea.richText && !textArea.readOnly
        onEntered: drag.accepted = drag.hasText || drag.hasHtml
        onDropped: {
            if (drop.hasText) {
                textArea.dropText(drop.text)
                drop.acceptProposedAction()
            }
        }
    }

    Connections {
        target: hGlobal
        function onAtSomebodyAccount(account, atName) {
            if (!textArea.canAtSomebody)
                return
            textArea.forceActiveFocus()
            textArea.removeAtAndSearchString()
            textArea.setMentionStart(0)
            var mention = "@" + atName + " "
            textArea.insert(textArea.cursorPosition, textArea.richText
                            ? HSettings.replacePlainCharToHtml(mention.replace(/ /g, "\u00a0")) : mention)
        }
    }
}
