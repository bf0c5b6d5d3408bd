import QtQuick 2.15
import HTranslator 1.0
import "../commons"
import "../settings"
import "../translator"

// The emoji and sticker picker of the input: five pages that slide
// sideways, chosen by the tab bar under them. Faces and named emoji go into
// the input; stickers are sent at once. Animated stickers leave the picker
// open (and preview on hover); every other pick closes it.
HPopupWindow {
    id: emojiPopup
    objectName: "emojiPopupWindow"

    property int currentTab: 0
    readonly property string gifFolder: ":/images/emoji/vordachat_gif/"
    // The zodiac stickers in the picker's order.
    readonly property var zodiacNames: {
        var names = ["25", "26", "27"]
        for (var i = 1; i <= 24; ++i)
            names.push(HSettings.twoDigitsPadZero(i))
        return names
    }

    // The sticker name of an animated sticker's resource path.
    function gifName(path) {
        return String(path).replace(gifFolder, "").replace(".gif", "")
    }

    function pickEmoji(text) {
        hGlobal.emojiClicked(text)
        close()
    }

    function pickSticker(name, stayOpen) {
        hGlobal.emojiGifClicked(name)
        if (!stayOpen)
            close()
    }

    width: 400
    height: 350

    onClosed: destroy(1)

    Rectangle {
        id: frame
        anchors.fill: parent
        anchors.margins: popMargins
        radius: popRadius
        color: "#FFFFFF"
        border.color: "#E2E2E2"
        clip: true

        Item {
            id: pages
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: line.top
            clip: true

            Row {
                id: pageRow
                x: -emojiPopup.currentTab * pages.width
                Behavior on x {
                    NumberAnimation { duration: 300; easing.type: Easing.OutCubic }
                }

                EmojiPage {
                    objectName: "emojiPage0"
                    cellWidth: 45
                    cellHeight: 45
                    imageWidth: 28
                    imageHeight: 28
                    model: emojiPopup.visible ? 171 : 0
                    source: function(i, row) { return "qrc:/images/emoji/faces/q_" + HSettings.threeDigitsPadZero(i) + ".png" }
                    onPicked: emojiPopup.pickEmoji("[q_" + HSettings.threeDigitsPadZero(index) + "]")
                }
                EmojiPage {
                    objectName: "emojiPage1"
                    cellWidth: 45
                    cellHeight: 45
                    imageWidth: 32
                    imageHeight: 32
                    model: emojiPopup.visible ? HSettings.emojiListModel : null
                    source: function(i, row) { return row ? row.emoji : "" }
                    onPicked: emojiPopup.pickEmoji(String(row.translator).split("&&")[HLanguage.ZH_CN])
                }
                EmojiPage {
                    id: gifPage
                    objectName: "emojiPage2"
                    cellWidth: 90
                    cellHeight: 70
                    imageWidth: 70
                    imageHeight: 60
                    model: emojiPopup.visible ? HSettings.emojiVordaGifNames : null
                    source: function(i, row) {
                        return "qrc:/images/emoji/vordachat_gif_png/" + emojiPopup.gifName(row) + ".png"
                    }
                    onPicked: emojiPopup.pickSticker(emojiPopup.gifName(row), true)
                    onHovered: preview.source = row === null ? "" : "qrc" + row
                }
                EmojiPage {
                    objectName: "emojiPage3"
                    cellWidth: 72
                    cellHeight: 72
                    imageWidth: 64
                    imageHeight: 64
                    model: emojiPopup.visible ? emojiPopup.zodiacNames : null
                    source: function(i, row) { return "qrc:/images/emoji/zodiac/v" + row + ".png" }
                    onPicked: emojiPopup.pickSticker("v" + row, false)
                }
                EmojiPage {
                    objectName: "emojiPage4"
                    cellWidth: 72
                    cellHeight: 72
                    imageWidth: 64
                    imageHeight: 64
                    model: emojiPopup.visible ? 70 : 0
                    source: function(i, row) {
                        return "qrc:/images/emoji/stickers/emotion_gif_" + HSettings.threeDigitsPadZero(i + 1) + ".png"
                    }
                    onPicked: emojiPopup.pickSticker("emotion_gif_" + HSettings.threeDigitsPadZero(index + 1), false)
                }
            }

            HAnimatedImageBase {
                id: preview
                objectName: "gifPreview"
                anchors.centerIn: parent
                width: 280
                height: 240
                visible: source != "" && emojiPopup.currentTab === 2
                fillMode: Image.PreserveAspectFit
            }
        }

        Rectangle {
            id: line
            anchors.bottom: tabBar.top
            width: parent.width
            height: 1
            color: "#E2E2E2"
        }

        Row {
            id: tabBar
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 6
            x: 10
            height: 36
            spacing: 8
            Repeater {
                model: ["emoji01", "emoji00", "emoji04", "emoji03", "emoji02"]
                delegate: Rectangle {
                    objectName: "emojiTab" + index
                    width: 36
                    height: 36
                    radius: 5
                    color: emojiPopup.currentTab === index ? "#F4F4F4" : "transparent"
                    HImageBase {
                        anchors.centerIn: parent
                        width: 24
                        height: 24
                        sourceSize: Qt.size(72, 72)
                        source: "qrc:/images/session_page/" + modelData + ".png"
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: emojiPopup.currentTab = index
                    }
                }
            }
        }
    }

    // One page: a grid of cells, each a picture; a click picks it.
    component EmojiPage: GridView {
        id: page
        property int imageWidth: 28
        property int imageHeight: 28
        property var source: null
        signal picked(int index, var row)
        signal hovered(var row)
        width: pages.width
        height: pages.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        leftMargin: (width - Math.floor(width / cellWidth) * cellWidth) / 2
        delegate: Rectangle {
            id: cell
            readonly property var row: typeof modelData !== "undefined" ? modelData
                                       : (typeof model !== "undefined" ? model : null)
            width: page.cellWidth
            height: page.cellHeight
            radius: 3
            color: cellArea.containsMouse ? "#ECECEC" : "transparent"
            HImageBase {
                anchors.centerIn: parent
                width: page.imageWidth
                height: page.imageHeight
                sourceSize: Qt.size(page.imageWidth * 2, page.imageHeight * 2)
                asynchronous: true
                source: page.source ? page.source(index, cell.row) : ""
            }
            MouseArea {
                id: cellArea
                anchors.fill: parent
                hoverEnabled: true
                onEntered: page.hovered(cell.row)
                onExited: page.hovered(null)
                onClicked: page.picked(index, cell.row)
            }
        }
    }
}
