import QtQuick 2.15
import "../settings"
import "../translator"

// The body of a picker of friends and groups: two tabs with a sliding
// indicator over two sliding pages, each a search bar (every match, with
// the page's own filter state), a list of rows with check boxes and the
// no-result view. The window around it decides what a click on a row does
// (toggled) and which flag of a row the check box shows. Parts are named
// after namePrefix: <prefix>Tab<n>, <prefix>ContactsPage, <prefix>GroupsPage,
// <prefix>SearchBar, <prefix>List, <prefix>Row_<account or group id>.
Item {
    id: picker

    property int currentTabIndex: 0
    property string namePrefix: ""
    // The flag of a row that its check box shows ("selected", "isSync").
    property string checkedRole: "selected"
    // A group that bans the user shows the ban mark and takes no clicks.
    property bool bannedGroupsRefused: false
    // The lists hold their models only while bound.
    property bool bound: false
    // The pages and the indicator slide only once the user switched tabs,
    // not while the window lays itself out.
    property bool tabSwitched: false
    // The search of the page shown.
    readonly property Item searchField: currentTabIndex === 0 ? contactsPage.searchField : groupsPage.searchField

    signal toggled(var row, bool isGroup)

    function clear() {
        contactsPage.clear()
        groupsPage.clear()
    }

    Row {
        id: tabs
        anchors.horizontalCenter: parent.horizontalCenter
        height: 40
        spacing: 60
        Repeater {
            model: [HTr.contacts, HTr.group]
            delegate: HText {
                objectName: picker.namePrefix + "Tab" + index
                height: 40
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 14
                color: picker.currentTabIndex === index ? "#333333" : "#8E8E93"
                text: modelData
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        picker.tabSwitched = true
                        picker.currentTabIndex = index
                    }
                }
            }
        }
    }

    Rectangle {
        y: tabs.height - 2
        height: 2
        width: 28
        color: HSettings.indicatorColor
        x: tabs.x + (picker.currentTabIndex === 0 ? 0 : tabs.width - width)
        Behavior on x {
            enabled: picker.tabSwitched
            NumberAnimation { duration: 300; easing.type: Easing.OutCubic }
        }
    }

    Item {
        anchors.top: tabs.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true

        PickerPage {
            id: contactsPage
            objectName: picker.namePrefix + "ContactsPage"
            x: picker.currentTabIndex === 0 ? 0 : -width
            // Only the shown page takes clicks: the other one may still be
            // sliding over it.
            enabled: picker.currentTabIndex === 0
            proxy: contactsManagerproxy
            isGroup: false
        }

        PickerPage {
            id: groupsPage
            objectName: picker.namePrefix + "GroupsPage"
            x: picker.currentTabIndex === 1 ? 0 : width
            enabled: picker.currentTabIndex === 1
            proxy: groupManagerproxy
            isGroup: true
        }
    }

    component PickerPage: Item {
        id: pickerPage
        property var proxy: null
        property bool isGroup: false
        readonly property Item searchField: searchBar
        function clear() { searchBar.clear() }
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        Behavior on x {
            enabled: picker.tabSwitched
            NumberAnimation { duration: 300; easing.type: Easing.OutCubic }
        }
        HSearchBar {
            id: searchBar
            objectName: picker.namePrefix + "SearchBar"
            functionIsDeveloping: false
            x: 15
            y: 10
            width: pickerPage.width - 30
            height: 33
            onTextChanged: {
                if (pickerPage.proxy)
                    pickerPage.proxy.startFilterAll(text === null || text === undefined ? "" : String(text))
            }
        }
        ListView {
            id: pickerList
            objectName: picker.namePrefix + "List"
            y: 53
            width: pickerPage.width
            height: pickerPage.height - 53
            clip: true
            model: picker.bound ? pickerPage.proxy : null
            delegate: PickerRow {
                width: pickerList.width
                row: model.modelData
                isGroup: pickerPage.isGroup
                onToggled: picker.toggled(row, isGroup)
            }
        }
        HNoSearchResultComponent {
            anchors.centerIn: parent
            active: pickerList.count === 0 && String(searchBar.text || "") !== ""
            tips: HTr.noSearchResult
        }
    }

    // A row: avatar, name and the check box, 55 high; a refused group shows
    // the ban mark instead and takes no clicks.
    component PickerRow: Rectangle {
        id: pickerRow
        property var row: null
        property bool isGroup: false
        readonly property bool banned: picker.bannedGroupsRefused && isGroup && row !== null && row.banuser !== 0
        signal toggled()
        objectName: picker.namePrefix + "Row_" + (row ? (isGroup ? row.groupid : row.account) : "")
        height: 55
        color: rowArea.containsMouse && !banned ? "#F5F6F7" : "#FFFFFF"
        HRoundImage {
            id: avatar
            x: 20
            anchors.verticalCenter: parent.verticalCenter
            width: 45
            height: 45
            source: pickerRow.row ? (pickerRow.isGroup ? pickerRow.row.grouplogo : pickerRow.row.logo) : ""
            HOfficialIndicatorVorda {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                visible: pickerRow.isGroup && pickerRow.row !== null && pickerRow.row.title === 1
            }
        }
        HText {
            anchors.left: avatar.right
            anchors.leftMargin: 12
            anchors.right: checkBox.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
            font.pixelSize: 16
            color: "#333333"
            text: pickerRow.row ? (pickerRow.isGroup ? pickerRow.row.groupname : pickerRow.row.name) : ""
        }
        HCheckBox {
            id: checkBox
            objectName: picker.namePrefix + "CheckBox"
            visible: !pickerRow.banned
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            checked: pickerRow.row ? Boolean(pickerRow.row[picker.checkedRole]) : false
        }
        HImageBase {
            objectName: picker.namePrefix + "BanMark"
            visible: pickerRow.banned
            anchors.right: parent.right
            anchors.rightMargin: 17
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 24
            sourceSize: Qt.size(24, 24)
            source: "qrc:/images/session_page/had_ban.png"
        }
        MouseArea {
            id: rowArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: {
                if (!pickerRow.banned)
                    pickerRow.toggled()
            }
        }
    }
}
