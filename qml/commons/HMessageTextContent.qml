import QtQuick 2.9
import QtQuick.Window 2.2
import "../settings"

// The selectable rich text of a text bubble. The message is plain text from
// its sender: HSettings escapes it before links and emoji are added.
Item {
    id: textContent

    property bool isSend: true
    property string text: typeof modelData !== "undefined" && modelData ? modelData.content : ""
    property bool isTranslation: false
    readonly property alias edit: edit
    // Only one text of the list keeps a selection: the menu names the text
    // (row id and part) whose selection started last and tells the others.
    // The message menu's holder (the menu is made on first use) and the menu.
    readonly property var menuHolder: typeof chatItemMenu !== "undefined" ? chatItemMenu : null
    readonly property var menu: menuHolder !== null ? menuHolder.object : null
    readonly property string selectionKey: (typeof modelData !== "undefined" && modelData ? modelData.id : "")
                                           + (isTranslation ? HSettings.translation : HSettings.none)
    readonly property real maximumWidth: Math.min((typeof listWidth !== "undefined" ? listWidth : Screen.width) * 0.7 - 20,
                                                  Screen.width / 2 - 20)

    implicitWidth: Math.min(measure.implicitWidth, maximumWidth)
    implicitHeight: edit.contentHeight
    width: implicitWidth
    height: implicitHeight

    function html(hoveredObject) {
        return HSettings.plainTextToHtmlText(hoveredObject, textContent.text, isSend)
    }
    function copyText() {
        return edit.selectedText !== "" ? edit.selectedText : textContent.text
    }

    Text {
        id: measure
        visible: false
        font.pixelSize: 14
        textFormat: Text.RichText
        text: textContent.html(null)
    }

    TextEdit {
        id: edit
        objectName: isTranslation ? "translationText" : "messageText"
        width: textContent.width
        readOnly: true
        selectByMouse: true
        persistentSelection: false
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.RichText
        font.pixelSize: 14
        color: isSend ? "#FFFFFF" : "#333333"
        selectionColor: "#FCF07F"
        selectedTextColor: "#333333"
        text: textContent.html(edit)
        onLinkActivated: {
            if (typeof globalQMLMediaPlayer !== "undefined")
                globalQMLMediaPlayer.doOpenWebUrl(link)
        }
        onSelectedTextChanged: {
            if (selectedText === "")
                return
            if (typeof selectionText !== "undefined")
                selectionText = edit
            var selectionMenu = menuHolder !== null ? menuHolder.get() : null
            if (selectionMenu !== null && selectionMenu.modelIdForText !== selectionKey) {
                selectionMenu.modelIdForText = selectionKey
                selectionMenu.diffModelId()
            }
        }
        onActiveFocusChanged: {
            if (!activeFocus)
                deselect()
        }
        Keys.onPressed: {
            if (event.matches(StandardKey.Copy) && selectedText !== "") {
                hClipboard.setText(selectedText)
                event.accepted = true
            }
        }

        Connections {
            target: textContent.menu
            ignoreUnknownSignals: true
            function onDiffModelId() {
                if (textContent.menu.modelIdForText !== selectionKey)
                    edit.deselect()
            }
        }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            cursorShape: edit.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor
            onClicked: {
                var at = mapToGlobal(mouse.x, mouse.y)
                if (isTranslation)
                    translationRightClicked(at.x, at.y, textContent.copyText())
                else
                    rightClicked(at.x, at.y, textContent.copyText())
            }
        }
    }
}
