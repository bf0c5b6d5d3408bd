import QtQuick 2.9
import "../translator"

// The search field of the lists. Until its owner sets functionIsDeveloping
// to false, a click only tells that the search is not ready yet.
Rectangle {
    id: searchBar

    property alias length: input.length
    property alias text: input.text
    property alias placeholderText: input.placeholderText
    property alias functionIsDeveloping: developingArea.enabled
    property alias validator: input.validator
    property alias searchInputActiveFocus: input.activeFocus
    property alias readOnly: input.readOnly

    signal returnPressed()
    signal downPressed()
    signal upPressed()
    signal editingFinished()

    function clear() {
        input.clear()
    }
    function clearFocus() {
        input.focus = false
    }
    function forceActiveFocus() {
        if (!functionIsDeveloping)
            input.forceActiveFocus()
    }

    width: 174
    height: 33
    radius: 5
    color: "#F5F6F7"
    border.color: input.activeFocus ? "#FFE100" : "transparent"

    HImageBase {
        id: searchIcon
        anchors.left: parent.left
        anchors.leftMargin: 11
        anchors.verticalCenter: parent.verticalCenter
        width: 13
        height: 13
        source: "qrc:/images/session_page/search.png"
        sourceSize: Qt.size(26, 26)
    }

    HTextInput {
        id: input
        objectName: "searchInput"
        anchors.left: searchIcon.right
        anchors.leftMargin: 5
        anchors.right: clearIcon.left
        anchors.rightMargin: 5
        anchors.verticalCenter: parent.verticalCenter
        height: parent.height
        maximumLength: 100
        font.pixelSize: 13
        font.weight: Font.Medium
        placeholderText: HTr.search
        onReturnPressed: searchBar.returnPressed()
        onDownPressed: searchBar.downPressed()
        onUpPressed: searchBar.upPressed()
        onEditingFinished: searchBar.editingFinished()

        MouseArea {
            id: developingArea
            objectName: "developingArea"
            anchors.fill: parent
            onClicked: hGlobal.functionIsDeveloping()
        }
    }

    HImageBase {
        id: clearIcon
        objectName: "searchClear"
        anchors.right: parent.right
        anchors.rightMargin: 15
        anchors.verticalCenter: parent.verticalCenter
        width: 14
        height: 14
        visible: input.text !== ""
        source: "qrc:/images/search_bar_clear.png"
        sourceSize: Qt.size(28, 28)

        HImageHoveredHelper {
            anchors.fill: parent
            anchors.margins: -5
            onClicked: input.clear()
        }
    }
}
