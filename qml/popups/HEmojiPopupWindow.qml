import QtQuick 2.9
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

    // The five pages in tab order: their cell and picture sizes.
    readonly property var pageKinds: [
        { name: "faces", cellWidth: 45, cellHeight: 45, imageWidth: 28, imageHeight: 28 },
        { name: "named", cellWidth: 45, cellHeight: 45, imageWidth: 32, imageHeight: 32 },
        { name: "animated", cellWidth: 90, cellHeight: 70, imageWidth: 70, imageHeight: 60 },
        { name: "zodiac", cellWidth: 72, cellHeight: 72, imageWidth: 64, imageHeight: 64 },
        { name: "stickers", cellWidth: 72, cellHeight: 72, imageWidth: 64, imageHeight: 64 }
    ]

    function pageModel(page) {
        switch (page) {
        case 0: return 171
        case 1: return HSettings.emojiListModel
        case 2: return HSettings.emojiVordaGifNames
        case 3: return zodiacNames
        }
        return 70
    }

    function cellSource(kind, index, row) {
        switch (kind) {
        case "faces": return "qrc:/images/emoji/faces/q_" + HSettings.threeDigitsPadZero(index) + ".png"
        case "named": return row ? row.emoji : ""
        case "animated": return "qrc:/images/emoji/vordachat_gif_png/" + gifName(row) + ".png"
        case "zodiac": return "qrc:/images/emoji/zodiac/v" + row + ".png"
        }
        return "qrc:/images/emoji/stickers/emotion_gif_" + HSettings.threeDigitsPadZero(index + 1) + ".png"
    }

    // Faces and named emoji go into the input; stickers are sent, and only
    // an animated one keeps the picker open.
    function pick(kind, index, row) {
        switch (kind) {
        case "faces":
            hGlobal.emojiClicked("[q_" + HSettings.threeDigitsPadZero(index) + "]")
            break
        case "named":
            hGlobal.emojiClicked(String(row.translator).split("&&")[HLanguage.ZH_CN])
            break
        case "animated":
            hGlobal.emojiGifClicked(gifName(row))
            return
        case "zodiac":
            hGlobal.emojiGifClicked("v" + row)
            break
        default:
            hGlobal.emojiGifClicked("emotion_gif_" + HSettings.threeDigitsPadZero(index + 1))
        }
        close()
    }

    width: 400
    height: 350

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

                Repeater {
                    model: emojiPopup.pageKinds
                    delegate: GridView {
                        id: page
                        readonly property var kind: modelData
                        objectName: "emojiPage" + index
                        width: pages.width
                        height: pages.height
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        cellWidth: kind.cellWidth
                        cellHeight: kind.cellHeight
                        leftMargin: (width - Math.floor(width / cellWidth) * cellWidth) / 2
                        model: emojiPopup.visible ? emojiPopup.pageModel(index) : null
                        delegate: cellDelegate
                    }
                }
            }

            Component {
                id: cellDelegate
                Rectangle {
                    id: cell
                    objectName: "emojiCell"
                    readonly property var grid: GridView.view
                    readonly property var row: typeof modelData !== "undefined" ? modelData
                                               : (typeof model !== "undefined" ? model : null)
                    width: grid.cellWidth
                    height: grid.cellHeight
                    radius: 3
                    color: cellArea.containsMouse ? "#ECECEC" : "transparent"
                    HImageBase {
                        anchors.centerIn: parent
                        width: cell.grid.kind.imageWidth
                        height: cell.grid.kind.imageHeight
                        sourceSize: Qt.size(width * 2, height * 2)
                        asynchronous: true
                        source: emojiPopup.cellSource(cell.grid.kind.name, index, cell.row)
                    }
                    MouseArea {
                        id: cellArea
                        anchors.fill: parent
                        hoverEnabled: true
                        onEntered: {
                            if (cell.grid.kind.name === "animated")
                                preview.source = "qrc" + cell.row
                        }
                        onExited: preview.source = ""
                        onClicked: emojiPopup.pick(cell.grid.kind.name, index, cell.row)
                    }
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
}
