import QtQuick 2.9
import QtQuick.Controls 2.2
import QtTest 1.2
import HTranslator 1.0
import "qrc:/qml/commons"
import "qrc:/qml/popups" as Popups
import "qrc:/qml/translator"

// Every basic and text widget in its states, in English and in Chinese,
// grabbed into build/screenshots/widgets/<language>.png for a reviewer.
Rectangle {
    id: gallery
    width: 1200
    height: 740
    color: "#FFFFFF"

    // One labelled cell of the gallery.
    component Cell: Column {
        property string title: ""
        default property alias content: holder.data
        spacing: 4
        HText { text: parent.title; color: "#8E8E93"; font.pixelSize: 11 }
        Item { id: holder; width: childrenRect.width; height: childrenRect.height }
    }

    Flow {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 22

        Cell {
            title: "HButton: normal / hovered / pressed / disabled"
            Row {
                spacing: 8
                HButton { text: HTr.login }
                HButton { text: HTr.login; color: "#F1DA08" }
                HButton { text: HTr.ok; opacity: 0.6 }
                HButton { text: HTr.cancel; enabled: false }
            }
        }
        Cell {
            title: "HCheckBox / HCheckLabel"
            Row {
                spacing: 12
                HCheckBox {}
                HCheckBox { checked: true }
                HCheckBox { added: true }
                HCheckLabel { text: HTr.selectAll; checked: true }
                HCheckLabel { text: HTr.selectAll }
            }
        }
        Cell {
            title: "HRadioButton / HSwitch"
            Row {
                spacing: 12
                HRadioButton { text: HTr.copy }
                HRadioButton { text: HTr.paste; checked: true }
                HSwitch {}
                HSwitch { checked: true }
                HSwitch { enabled: false }
            }
        }
        Cell {
            title: "HDelayTriggeredSwitch"
            HDelayTriggeredSwitch { width: 260; text: HTr.selectAll; checked: true }
        }
        Cell {
            title: "HRoundImage: default, badges 35/36/100, crowns"
            Row {
                spacing: 14
                HRoundImage { width: 35; height: 35; champflag: 2; callCacheVisible: false }
                HRoundImage { width: 36; height: 36; champflag: 4; callCacheVisible: false }
                HRoundImage { width: 60; height: 60; champflag: 5; crowntype: 0; callCacheVisible: false }
                HRoundImage { width: 60; height: 60; champflag: 3; crowntype: 3; authtype: 1; callCacheVisible: false }
                HRoundImage { width: 100; height: 100; champflag: 2; authtype: 4; callCacheVisible: false }
            }
        }
        Cell {
            title: "marks, add, remove, official"
            Row {
                spacing: 14
                HOfficialIndicatorVorda {}
                HOfficialIndicatorGroupMember {}
                Item { width: 20; height: 20; HClickWillPopupWindowIndicator {} }
                Item { width: 40; height: 25; HAddButton {} }
                Item { width: 40; height: 25; HRemoveButton {} }
            }
        }
        Cell {
            title: "HProgressBar 40% / HLoadingGif / HLoadingHistories"
            Row {
                spacing: 14
                HProgressBar { width: 200; value: 0.4; anchors.verticalCenter: parent.verticalCenter }
                Item { width: 80; height: 80; HLoadingGif {} }
                Rectangle { width: 120; height: 90; color: "#F5F6F7"; HLoadingHistories { loading: true } }
            }
        }
        Cell {
            title: "HLoadingMoreButton: more / collect"
            Column {
                width: 220
                spacing: 6
                HLoadingMoreButton { allMemberCount: 450 }
                HLoadingMoreButton { allMemberCount: 5 }
            }
        }
        Cell {
            title: "HTextInput: placeholder / text / too long / disabled"
            Column {
                spacing: 6
                Rectangle {
                    width: 220; height: 30; border.color: "#EEEEEE"
                    HTextInput { anchors.fill: parent; anchors.margins: 4; placeholderText: HTr.search; font.pixelSize: 16 }
                }
                Rectangle {
                    width: 220; height: 30; border.color: "#EEEEEE"
                    HTextInput {
                        anchors.fill: parent; anchors.margins: 4; maximumLength: 40; font.pixelSize: 16
                        text: "138001380001380013800138001380"
                    }
                }
                Rectangle {
                    width: 220; height: 30; border.color: "#EEEEEE"
                    HTextInput { anchors.fill: parent; anchors.margins: 4; text: "只读 read only"; enabled: false; font.pixelSize: 16 }
                }
            }
        }
        Cell {
            title: "HSearchBar: empty / with text"
            Column {
                spacing: 6
                HSearchBar {}
                HSearchBar { functionIsDeveloping: false; text: "Ann" }
            }
        }
        Cell {
            title: "HTextArea (rich, emoji) / HText / HRollingText"
            Column {
                spacing: 6
                Rectangle {
                    width: 260; height: 60; border.color: "#EEEEEE"
                    HTextArea {
                        anchors.fill: parent
                        textFormat: TextEdit.RichText
                        maximumLength: 200
                        text: "<span>你好 Hello </span><img src='qrc:/images/emoji/faces/q_007.png' width='24' height='24'/> <img src='qrc:/images/emoji/emoji_weixiao.png' width='24' height='24'/>"
                    }
                }
                HText { text: "<b>Ann</b> 的名字 stays plain"; color: "#333333"; font.pixelSize: 14 }
                HRollingText {
                    width: 200; height: 20; running: false
                    text: "一条很长的通知 A long notice that scrolls along"
                    color: "#333333"; font.pixelSize: 14
                }
            }
        }
        Cell {
            title: "empty views"
            Row {
                spacing: 8
                Rectangle { width: 180; height: 170; border.color: "#EEEEEE"; HSessionEmptyLoader { asynchronous: false } }
                Rectangle { width: 180; height: 170; border.color: "#EEEEEE"; HViewEmptyLoader { asynchronous: false } }
                Rectangle { width: 180; height: 170; border.color: "#EEEEEE"; HNoSearchResultComponent { asynchronous: false } }
            }
        }
        Cell {
            title: "HHLine / HDragSelectIndictatorArea / scroll bar"
            Row {
                spacing: 12
                HHLine { width: 100; anchors.verticalCenter: parent.verticalCenter }
                HDragSelectIndictatorArea { width: 80; height: 40; visible: true }
                ListView {
                    id: scrolled
                    width: 120; height: 60; clip: true
                    model: 30
                    delegate: HText { text: "row " + index; font.pixelSize: 12 }
                    ScrollBar.vertical: HVerticalScrollBar { active: true; flickableItem: scrolled }
                }
            }
        }
        Cell {
            title: "HMenu: edit menu of the inputs"
            Item {
                id: menuHolder
                width: 120
                height: 240
                Popups.HInputAreaMenu {
                    id: inputMenu
                    closePolicy: Popup.NoAutoClose
                }
            }
        }
    }

    TestCase {
        name: "WidgetGallery"
        when: windowShown

        function test_grab_data() {
            return [
                { tag: "english", language: HLanguage.EN_US },
                { tag: "chinese", language: HLanguage.ZH_CN }
            ]
        }

        function test_grab(data) {
            hTranslator.setCurrentLanguage(data.language)
            inputMenu.undoVisible = true
            inputMenu.copyVisible = true
            inputMenu.pasteVisible = true
            inputMenu.selectAllVisible = true
            inputMenu.open()
            tryCompare(inputMenu, "opened", true)
            inputMenu.updateHeight()
            wait(400)
            var image = grabImage(gallery)
            var path = screenshotDir + "/" + data.tag + ".png"
            image.save(path)
            verify(testSupport.resourceSize(path) > 0, path)
            inputMenu.close()
            hTranslator.setCurrentLanguage(HLanguage.EN_US)
        }
    }
}
