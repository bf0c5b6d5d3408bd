import QtQuick 2.9
import HGlobal 1.0
import "./translator"

// The country code of the login form; a click opens the code list under it.
Item {
    id: countryCodeSelector

    property var popup: null
    property string searchInputHolderPlaceText: HTr.search
    property alias countryCodeText: codeText.text

    function togglePopup() {
        if (popup) {
            var shown = popup
            popup = null
            shown.close()
            shown.destroy()
            return
        }
        var component = Qt.createComponent("./popups/HCountryCodeSelectorPopupWindow.qml")
        if (component.status !== Component.Ready)
            return
        var window = component.createObject(countryCodeSelector)
        if (window === null)
            return
        popup = window
        window.currentCodeChanged.connect(currentCodeChanged)
        window.searchInputHolderPlaceText = searchInputHolderPlaceText
        window.closed.connect(function() {
            if (countryCodeSelector.popup === window) {
                countryCodeSelector.popup = null
                window.destroy()
            }
        })
        window.showBy(countryCodeSelector, Qt.rect(0, 0, countryCodeSelector.width, countryCodeSelector.height),
                      HPopupSide.Below)
    }

    function currentCodeChanged() {
        if (!popup)
            return
        countryCodeText = "+" + popup.currentCode
        popup.close()
    }

    width: codeText.width + 10 + arrow.width
    height: 30

    Text {
        id: codeText
        objectName: "countryCodeText"
        anchors.verticalCenter: parent.verticalCenter
        text: "+86"
        font.pixelSize: 16
        opacity: mouseArea.pressed ? 0.5 : 1
    }

    Image {
        id: arrow
        anchors.left: codeText.right
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 7
        height: 5
        source: "qrc:/images/down_arrow.png"
        opacity: mouseArea.pressed ? 0.5 : 1
    }

    MouseArea {
        id: mouseArea
        objectName: "countryCodeArea"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: countryCodeSelector.togglePopup()
    }
}
