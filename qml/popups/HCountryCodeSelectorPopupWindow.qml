import QtQuick 2.9
import "../commons"
import "../translator"

// The country code list under the selector: a search field that filters the
// rows and a list whose current row follows the pointer and the arrow keys.
HPopupWindow {
    id: popupWindow

    readonly property int codeFontPixelSize: 12
    readonly property int codeItemHeight: 25
    readonly property string tag: "HCountryCodeSelectorPopupWindow"
    property string searchInputHolderPlaceText: ""
    property int currentCode: -1
    property alias countriesModel: countriesModel
    property alias countryList: countryList

    // The next shown row from `from` in direction `step` (1 or -1); at an
    // end of the list the nearest shown row behind; -1 when every row is
    // hidden.
    function nextShownRow(from, step) {
        for (var i = from + step; i >= 0 && i < countriesModel.count; i += step) {
            if (countriesModel.get(i).show)
                return i
        }
        for (var j = from; j >= 0 && j < countriesModel.count; j -= step) {
            if (countriesModel.get(j).show)
                return j
        }
        return -1
    }

    function moveCurrent(step) {
        var row = nextShownRow(countryList.currentIndex, step)
        if (row >= 0)
            countryList.currentIndex = row
    }

    width: 190
    height: 240

    HCountriesAndRegionsModel {
        id: countriesModel
    }

    HRectangularGlow {
        anchors.fill: background
        targetObject: background
        glowRadius: popMargins
        cornerRadius: background.radius + glowRadius
        color: "#30000000"
    }

    Rectangle {
        id: background
        anchors.fill: parent
        anchors.margins: popMargins
        radius: popRadius
        color: "#FFFFFF"

        Rectangle {
            id: searchField
            anchors.top: parent.top
            anchors.topMargin: 10
            anchors.horizontalCenter: parent.horizontalCenter
            width: 160
            height: 30
            color: "#F2F2F2"
            radius: 5

            HImageBase {
                id: searchIcon
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 14
                source: "qrc:/images/search_country_code.png"
            }

            HTextInput {
                id: searchInput
                objectName: "countrySearchInput"
                anchors.left: searchIcon.right
                anchors.leftMargin: 6
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                maximumLength: 30
                font.pixelSize: 14
                color: "#C5C5C5"
                placeholderText: popupWindow.searchInputHolderPlaceText
                focus: true
                onTextChanged: countriesModel.reshow(text.trim())
                Keys.onDownPressed: countryList.forceActiveFocus()
                Keys.onTabPressed: countryList.forceActiveFocus()
            }
        }

        ListView {
            id: countryList
            objectName: "countryList"
            anchors.top: searchField.bottom
            anchors.topMargin: 10
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 5
            clip: true
            model: countriesModel
            currentIndex: -1
            highlightFollowsCurrentItem: false
            highlight: Rectangle {
                width: countryList.width
                height: popupWindow.codeItemHeight
                color: "#ECECEC"
                y: countryList.currentItem ? countryList.currentItem.y : 0
                Behavior on y {
                    SpringAnimation { spring: 3; damping: 0.2 }
                }
            }
            delegate: MouseArea {
                width: countryList.width
                height: model.show ? popupWindow.codeItemHeight : 0
                visible: model.show
                hoverEnabled: true
                onEntered: countryList.currentIndex = index
                onClicked: popupWindow.currentCode = model.code

                Row {
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10

                    HRollingText {
                        width: 100
                        height: popupWindow.codeItemHeight
                        text: model.translator.split("&&")[hTranslator.language]
                        color: "#4E4E4E"
                        font: Qt.font({ pixelSize: popupWindow.codeFontPixelSize })
                        verticalAlignment: Text.AlignVCenter
                    }

                    Text {
                        width: 50
                        height: popupWindow.codeItemHeight
                        text: "+" + model.code
                        color: "#8E8E93"
                        font.pixelSize: popupWindow.codeFontPixelSize
                        horizontalAlignment: Text.AlignRight
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }

            Keys.onReturnPressed: {
                if (currentIndex >= 0 && countriesModel.get(currentIndex).show)
                    popupWindow.currentCode = countriesModel.get(currentIndex).code
            }
            Keys.onUpPressed: popupWindow.moveCurrent(-1)
            Keys.onDownPressed: popupWindow.moveCurrent(1)
        }
    }
}
