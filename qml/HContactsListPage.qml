import QtQuick 2.15
import QtQuick.Controls 2.15
import HGlobal 1.0
import HContacts 1.0
import "./commons"
import "./component"
import "./popups"
import "./settings"
import "./translator"

// The contacts tab: the type list (friends, new friends, groups by role and
// the invitation from a contacts file) on the left, the chosen list on the
// right. People and groups come from the managers; the page keeps only the
// view state and the friend-request rows it was sent.
Item {
    id: contactsPage
    objectName: "contactsPage"

    readonly property int groupsTabOwner: HRole.Owner
    readonly property int groupsTabAdmin: HRole.Admin
    readonly property int groupsTabMembers: HRole.Member
    readonly property int indexContacts: 4
    readonly property int indexGroups: 5
    readonly property int indexInvite: 6
    readonly property int contactsTabMine: 20
    readonly property int contactsTabNew: 21
    readonly property int getFriendNotifyListPageSize: 20
    property int getFriendNotifyListStartIndex: -1
    property bool hasOwnerRole: false
    property bool hasAdminRole: false
    property bool hasMemberRole: false
    property bool groupEditing: false
    property int curPageIndex: HPageIndex.ChatPage
    // The contact card shown for a row, if any.
    property var popup: null
    // Where the right part starts, right of the lists' column.
    readonly property real contentPaneX: rightPart.x

    // Shows the contact card of account by rect of anchor. The card is made
    // here, not by the row: a window made in a row's context stops hearing
    // its own signals once the row goes (the list reloads when a chat
    // opens), and would never be destroyed. A closed card is destroyed.
    function showCard(account, anchor, rect) {
        closeCard()
        var component = Qt.createComponent("qrc:/qml/popups/HContactInfoPopupWindow.qml")
        if (component.status !== Component.Ready)
            return
        var card = component.createObject(null)
        card.closed.connect(function() {
            if (contactsPage.popup === card)
                contactsPage.popup = null
            card.destroy()
        })
        card.currentAccount = account
        popup = card
        card.showBy(anchor, rect, HPopupSide.Below)
    }

    function closeCard() {
        if (popup) {
            popup.close()
            popup = null
        }
    }
    readonly property bool groupsTabStatusOpen: contactsTypeTab.index === indexGroups
                                                && (hasOwnerRole || hasAdminRole || hasMemberRole)

    // The sub-views: which friends list, which role of groups (0: none).
    property int contactsSubIndex: contactsTabMine
    property int groupsSubRole: 0
    property int groupsSelectedCount: 0
    property int exitOkCount: 0
    property int exitFailedCount: 0

    readonly property bool pageShown: curPageIndex === HPageIndex.ContactPage
    // Each list has its model only while the contacts tab shows it.
    readonly property bool friendsShown: pageShown && contactsTypeTab.index === indexContacts
                                         && contactsSubIndex === contactsTabMine
    readonly property bool requestsShown: pageShown && contactsTypeTab.index === indexContacts
                                          && contactsSubIndex === contactsTabNew
    readonly property bool groupsShown: pageShown && contactsTypeTab.index === indexGroups
    readonly property bool isRelogin: imLoginManager.isRelogin

    property alias newFriendListModel: newFriendListModel

    function searchView() {
        return typeof searchResultView !== "undefined" ? searchResultView : null
    }

    function reset() {
        groupEditing = false
        hasOwnerRole = false
        hasAdminRole = false
        hasMemberRole = false
        groupsSubRole = 0
    }

    function roleLabel(role) {
        if (role === groupsTabOwner)
            return HTr.groupICreated
        if (role === groupsTabAdmin)
            return HTr.groupIManage
        if (role === groupsTabMembers)
            return HTr.groupIJoined
        return HTr.vordaChatGroups
    }

    function readRoles() {
        hasOwnerRole = groupManager.hasRole(groupsTabOwner)
        hasAdminRole = groupManager.hasRole(groupsTabAdmin)
        hasMemberRole = groupManager.hasRole(groupsTabMembers)
    }

    function roleHeld(role) {
        return (role === groupsTabOwner && hasOwnerRole) || (role === groupsTabAdmin && hasAdminRole)
                || (role === groupsTabMembers && hasMemberRole)
    }

    function firstHeldRole() {
        var roles = [groupsTabOwner, groupsTabAdmin, groupsTabMembers]
        for (var i = 0; i < roles.length; ++i) {
            if (roleHeld(roles[i]))
                return roles[i]
        }
        return 0
    }

    function switchGroupTab() {
        readRoles()
        selectGroupRole(firstHeldRole())
    }

    function switchGroupTabWithIndex(defaultIndex) {
        readRoles()
        selectGroupRole(roleHeld(defaultIndex) ? defaultIndex : firstHeldRole())
    }

    // Choosing a role view drops the selection and filters the list anew.
    function selectGroupRole(role) {
        groupManager.setAllSelected(false)
        groupsSelectedCount = 0
        groupsSubRole = role
        groupManagerproxyForContactsListPage.sortByRole(role)
    }

    function selectContactsSub(sub) {
        contactsSubIndex = sub
        if (sub === contactsTabNew) {
            contactsManager.hasNewFriendReq = false
            contactsManager.getFriendNotifyList(getFriendNotifyListPageSize, getFriendNotifyListStartIndex)
        } else if (newFriendListModel.count > 0) {
            clear_data()
        }
    }

    function selectType(index) {
        if (contactsTypeTab.index === index)
            return
        var leavingContacts = contactsTypeTab.index === indexContacts
        contactsTypeTab.index = index
        if (leavingContacts && newFriendListModel.count > 0)
            clear_data()
        if (index === indexGroups) {
            groupManager.wipeData()
            groupManager.initData()
            switchGroupTab()
        } else {
            reset()
            if (index === indexContacts)
                contactsSubIndex = contactsTabMine
        }
    }

    function clear_data() {
        newFriendListModel.clear()
        contactsManager.cacheRequestAccountsClear()
        getFriendNotifyListStartIndex = -1
    }

    function closeEditing() {
        groupEditing = false
        groupManager.setAllSelected(false)
        groupsSelectedCount = 0
    }

    // Appends the rows of one page of requests that are not listed yet. The
    // start index only moves on: a page of rows already listed never sends
    // the paging back to requests shown before.
    function appendFriendRequests(result) {
        var reply
        try {
            reply = JSON.parse(result)
        } catch (e) {
            return
        }
        if (!reply || Number(reply.code) !== 1 || !reply.result || !(Number(reply.result.count) > 0))
            return
        getFriendNotifyListStartIndex = Math.max(getFriendNotifyListStartIndex, Number(reply.result.startindex) || 0)
        var rows = reply.result.array || []
        for (var i = 0; i < rows.length; ++i) {
            var row = rows[i]
            var account = String(row.account || "")
            if (account === "" || contactsManager.cacheRequestAccountsContains(account))
                continue
            newFriendListModel.append({
                account: account,
                infoAuthtype: row.authtype === undefined ? -1 : Number(row.authtype),
                infoChampflag: parseInt(row.champflag) || 0,
                infoCrowntype: row.crowntype === undefined ? -1 : Number(row.crowntype),
                invitemsg: String(row.invitemsg || ""),
                invitestate: parseInt(row.invitestate) || 0,
                invitetime: String(row.invitetime || ""),
                legalizetag: String(row.legalizetag || ""),
                logo: String(row.logo || ""),
                name: String(row.name || ""),
                userid: String(row.userid || "")
            })
            contactsManager.cacheRequestAccounts(account)
        }
    }

    function applyAcceptResult(result) {
        var reply
        try {
            reply = JSON.parse(result)
        } catch (e) {
            reply = {}
        }
        if (Number(reply.code) !== 1) {
            warningTip.text = String(reply.msg || HTr.invitationFailed)
            return
        }
        warningTip.text = HTr.friendAddOk
        var accepted = contactsManager.cacheAcceptFriendAccount()
        for (var i = 0; i < newFriendListModel.count; ++i) {
            if (newFriendListModel.get(i).account === accepted)
                newFriendListModel.setProperty(i, "invitestate", 1)
        }
    }

    function finishExitIfDone() {
        if (groupManager.leaveSelectedGroupsSize() > 0)
            return
        hGlobal.oneClickedExitGroupFinished(exitOkCount, exitFailedCount)
        groupManager.wipeData()
        groupManager.initData()
        switchGroupTabWithIndex(groupsSubRole)
        groupEditing = false
        groupManager.saveIsSyncAccounts()
    }

    onCurPageIndexChanged: {
        if (pageShown) {
            contactsManager.updateUsersInfo()
        } else {
            selectType(indexContacts)
            contactsSubIndex = contactsTabMine
            if (newFriendListModel.count > 0)
                clear_data()
        }
    }

    ListModel {
        id: newFriendListModel
    }

    SplitView {
        id: splitView
        anchors.fill: parent
        orientation: Qt.Horizontal
        // A 1-pixel line in a 5-pixel handle: the split view gets a press
        // only where no column does, and the lists at both sides take the
        // pixels at their edges, so a handle of the line alone could never
        // be grabbed.
        handle: Item {
            // Named for the tests' check of items left alive: the split
            // view of Qt 5.15 leaves its handles behind when it goes.
            objectName: "splitViewHandle"
            implicitWidth: 5
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 1
                height: parent.height
                color: "#E4E4E4"
            }
        }

        Rectangle {
            id: leftColumn
            objectName: "contactsLeftColumn"
            SplitView.preferredWidth: 248
            SplitView.minimumWidth: 248
            SplitView.maximumWidth: 350
            color: "#FFFFFF"

            Item {
                id: leftTopBar
                width: parent.width
                height: HSettings.titleBarAreaHeight

                HSearchBar {
                    id: searchBar
                    objectName: "contactsSearchBar"
                    functionIsDeveloping: false
                    width: 174
                    height: 33
                    anchors.left: parent.left
                    anchors.leftMargin: 15
                    anchors.verticalCenter: parent.verticalCenter
                    readOnly: !contactsPage.pageShown
                    onTextChanged: {
                        if (text !== null && text !== undefined && String(text) !== "") {
                            searchTimer.restart()
                        } else {
                            searchTimer.stop()
                            if (contactsPage.searchView())
                                contactsPage.searchView().close()
                        }
                    }
                    onReturnPressed: if (contactsPage.searchView()) contactsPage.searchView().returnPressed()
                    onDownPressed: if (contactsPage.searchView()) contactsPage.searchView().downPressed()
                    onUpPressed: if (contactsPage.searchView()) contactsPage.searchView().upPressed()
                }

                HAddButton {
                    objectName: "contactsAddButton"
                    // Beside the search bar, not stretched to the right edge too.
                    anchors.right: undefined
                    anchors.left: searchBar.right
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                }

                Timer {
                    id: searchTimer
                    interval: 100
                    onTriggered: {
                        var view = contactsPage.searchView()
                        if (!view)
                            return
                        var position = contactsTypeTab.mapToItem(contactsPage, 0, 0)
                        view.show(searchBar.text, position.x, position.y, contactsTypeTab)
                    }
                }

                Connections {
                    target: contactsPage.searchView()
                    ignoreUnknownSignals: true
                    function onNeedClearText() { searchBar.clear() }
                }
            }

            // The type list: contacts and groups, each with its sub-entries.
            Flickable {
                id: contactsTypeTab
                objectName: "contactsTypeTab"
                property int index: contactsPage.indexContacts
                anchors.top: leftTopBar.bottom
                anchors.bottom: inviteEntry.top
                width: parent.width
                contentHeight: typeColumn.height
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                Column {
                    id: typeColumn
                    width: parent.width

                    TypeEntry {
                        objectName: "contactsTypeEntry"
                        icon: "qrc:/images/contact_page/contacts.png"
                        label: HTr.vordaChatContacts
                        open: contactsTypeTab.index === contactsPage.indexContacts
                        redDot: contactsManager.hasNewFriendReq
                        onActivated: contactsPage.selectType(contactsPage.indexContacts)
                    }
                    SubEntry {
                        objectName: "myFriendEntry"
                        visible: contactsTypeTab.index === contactsPage.indexContacts
                        label: HTr.myFriend
                        current: contactsPage.contactsSubIndex === contactsPage.contactsTabMine
                        onActivated: contactsPage.selectContactsSub(contactsPage.contactsTabMine)
                    }
                    SubEntry {
                        objectName: "newFriendEntry"
                        visible: contactsTypeTab.index === contactsPage.indexContacts
                        label: HTr.newFriend
                        redDot: contactsManager.hasNewFriendReq
                        current: contactsPage.contactsSubIndex === contactsPage.contactsTabNew
                        onActivated: contactsPage.selectContactsSub(contactsPage.contactsTabNew)
                    }
                    TypeEntry {
                        objectName: "groupsTypeEntry"
                        icon: "qrc:/images/contact_page/groups.png"
                        label: HTr.vordaChatGroups
                        open: contactsTypeTab.index === contactsPage.indexGroups
                        onActivated: contactsPage.selectType(contactsPage.indexGroups)
                    }
                    Repeater {
                        model: [contactsPage.groupsTabOwner, contactsPage.groupsTabAdmin, contactsPage.groupsTabMembers]
                        delegate: SubEntry {
                            objectName: "groupRoleEntry" + modelData
                            visible: contactsTypeTab.index === contactsPage.indexGroups && contactsPage.roleHeld(modelData)
                            label: contactsPage.roleLabel(modelData)
                            current: contactsPage.groupsSubRole === modelData
                            onActivated: contactsPage.selectGroupRole(modelData)
                        }
                    }
                }
            }

            // The invitation from a contacts file has no entry of its own in
            // the type list; this row at the foot of the column opens it.
            SubEntry {
                id: inviteEntry
                objectName: "inviteEntry"
                anchors.bottom: parent.bottom
                label: HTr.inviteFromContactsFile
                iconSource: "qrc:/images/contact_page/tip_icon.png"
                current: contactsTypeTab.index === contactsPage.indexInvite
                onActivated: contactsPage.selectType(contactsPage.indexInvite)
            }
        }

        Rectangle {
            id: rightPart
            objectName: "contactsRightPart"
            SplitView.minimumWidth: 470
            SplitView.fillWidth: true
            color: "#FFFFFF"

            Item {
                id: rightTitle
                width: parent.width
                height: HSettings.titleBarAreaHeight

                HText {
                    id: titleText
                    objectName: "contactsTitle"
                    anchors.left: parent.left
                    anchors.leftMargin: 20
                    anchors.right: editButton.left
                    anchors.verticalCenter: parent.verticalCenter
                    font.pixelSize: 16
                    color: "#333333"
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    text: {
                        if (contactsTypeTab.index === contactsPage.indexInvite)
                            return HTr.quickInvite
                        if (contactsPage.groupsShown)
                            return contactsPage.roleLabel(contactsPage.groupsSubRole) + "(" + groupsList.count + ")"
                        if (contactsPage.requestsShown)
                            return HTr.newFriend
                        return HTr.vordaChatContacts + "(" + friendsList.count + ")"
                    }
                }

                Item {
                    id: editButton
                    objectName: "groupsEditButton"
                    width: 40
                    height: 40
                    anchors.right: parent.right
                    anchors.rightMargin: hGlobal.osIsWindows ? 110 : 15
                    anchors.verticalCenter: parent.verticalCenter
                    visible: contactsPage.groupsShown && groupsList.count > 0 && !contactsPage.groupEditing

                    HImageBase {
                        anchors.centerIn: parent
                        width: 20
                        height: 20
                        sourceSize: Qt.size(40, 40)
                        source: "qrc:/images/contact_page/groups_edit.png"
                    }
                    HHoveredMouseArea {
                        anchors.fill: parent
                        onDelayTriggered: contactsPage.groupEditing = true
                    }
                }

                Rectangle {
                    visible: hGlobal.osIsWindows
                    width: 1
                    height: 20
                    color: "#F4F4F4"
                    anchors.right: parent.right
                    anchors.rightMargin: 110 - 8
                    anchors.verticalCenter: parent.verticalCenter
                }

                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                    color: "#E4E4E4"
                }
            }

            Item {
                id: listArea
                anchors.top: rightTitle.bottom
                anchors.bottom: parent.bottom
                width: parent.width

                ListView {
                    id: friendsList
                    objectName: "friendsList"
                    anchors.fill: parent
                    anchors.rightMargin: 24
                    visible: contactsPage.friendsShown
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: visible ? friendsIndex : null
                    section.property: "sectionKey"
                    section.delegate: Item {
                        width: friendsList.width
                        height: 28
                        HText {
                            anchors.left: parent.left
                            anchors.leftMargin: 20
                            anchors.verticalCenter: parent.verticalCenter
                            text: section
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: "#8E8E93"
                        }
                    }
                    delegate: HContactsListCom {
                        width: friendsList.width
                        entity: model.object
                    }
                    ScrollBar.vertical: HVerticalScrollBar {}
                }

                // Sorted as friends come and go, so showing the tab only
                // attaches the list.
                HContactsIndexModel {
                    id: friendsIndex
                    sourceModel: contactsManager
                }

                // The index bar: the letters present; a click shows the first
                // friend filed under the letter.
                Column {
                    id: indexBar
                    objectName: "friendsIndexBar"
                    anchors.right: parent.right
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    visible: friendsList.visible && friendsList.count > 0
                    Repeater {
                        model: friendsIndex.letters
                        delegate: Text {
                            objectName: "indexLetter_" + modelData
                            width: 16
                            height: 16
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            text: modelData
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            color: letterArea.containsMouse ? "#333333" : "#8E8E93"
                            MouseArea {
                                id: letterArea
                                anchors.fill: parent
                                hoverEnabled: true
                                onClicked: contactsPage.jumpToLetter(modelData)
                            }
                        }
                    }
                }

                ListView {
                    id: requestsList
                    objectName: "requestsList"
                    anchors.fill: parent
                    visible: contactsPage.requestsShown
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: visible ? newFriendListModel : null
                    delegate: HNewFriendListCom {
                        width: requestsList.width
                    }
                    onAtYEndChanged: {
                        if (atYEnd && count > 0 && contactsPage.getFriendNotifyListStartIndex >= 0)
                            contactsManager.getFriendNotifyList(contactsPage.getFriendNotifyListPageSize,
                                                                contactsPage.getFriendNotifyListStartIndex)
                    }
                    ScrollBar.vertical: HVerticalScrollBar {}
                }

                ListView {
                    id: groupsList
                    objectName: "groupsList"
                    anchors.fill: parent
                    anchors.topMargin: contactsPage.groupsTabStatusOpen && contactsPage.groupEditing ? 50 : 0
                    anchors.bottomMargin: contactsPage.groupsTabStatusOpen && contactsPage.groupEditing ? 44 : 0
                    visible: contactsPage.groupsShown
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: visible ? groupManagerproxyForContactsListPage : null
                    delegate: HGroupsListCom {
                        width: groupsList.width
                    }
                    ScrollBar.vertical: HVerticalScrollBar {}
                }

                // One-click exit: select-all header and the footer with the count.
                Item {
                    id: editHeader
                    objectName: "groupsEditHeader"
                    width: parent.width
                    height: 50
                    visible: contactsPage.groupsTabStatusOpen && contactsPage.groupEditing
                    readonly property bool allSelected: groupsList.count > 0
                                                        && contactsPage.groupsSelectedCount === groupsList.count

                    HCheckBox {
                        id: selectAllBox
                        objectName: "selectAllBox"
                        anchors.left: parent.left
                        anchors.leftMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        width: 16
                        height: 16
                        checked: editHeader.allSelected
                    }
                    HText {
                        anchors.left: selectAllBox.right
                        anchors.leftMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: HTr.selectAll
                        textFormat: Text.PlainText
                        font.pixelSize: 14
                        color: "#333333"
                    }
                    MouseArea {
                        objectName: "selectAllArea"
                        anchors.fill: parent
                        anchors.rightMargin: 60
                        onClicked: contactsPage.toggleSelectAll()
                    }
                    HImageBase {
                        objectName: "finishEditButton"
                        anchors.right: parent.right
                        anchors.rightMargin: 20
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                        sourceSize: Qt.size(40, 40)
                        source: "qrc:/images/contact_page/finish_edit.png"
                        MouseArea {
                            anchors.fill: parent
                            anchors.margins: -10
                            onClicked: contactsPage.closeEditing()
                        }
                    }
                }

                Rectangle {
                    id: editFooter
                    objectName: "groupsEditFooter"
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 44
                    visible: editHeader.visible
                    color: "#FFFFFF"

                    HText {
                        objectName: "selectedCountText"
                        anchors.left: parent.left
                        anchors.leftMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: HTr.selected + "(" + contactsPage.groupsSelectedCount + "/" + groupsList.count + ")"
                        textFormat: Text.PlainText
                        font.pixelSize: 14
                        color: "#333333"
                    }
                    HButton {
                        id: exitButton
                        objectName: "oneClickExitButton"
                        anchors.right: parent.right
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        height: 30
                        textHorizontalMargins: 30
                        text: HTr.oneClickExitGroup
                        enabled: contactsPage.groupsSelectedCount > 0 && !contactsPage.isRelogin
                        opacity: enabled ? 1 : 0.3
                        onClicked: {
                            if (!enabled)
                                return
                            contactsPage.exitOkCount = 0
                            contactsPage.exitFailedCount = 0
                            hGlobal.requestOneClickedExitGroup()
                        }
                    }
                }

                Column {
                    objectName: "contactsEmptyState"
                    anchors.centerIn: parent
                    spacing: 33
                    visible: (contactsPage.friendsShown && friendsList.count === 0)
                             || (contactsPage.groupsShown && groupsList.count === 0)
                             || (contactsPage.requestsShown && requestsList.count === 0)
                    HImageBase {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 228
                        height: 176
                        sourceSize: Qt.size(228, 176)
                        source: "qrc:/images/session_page/empty/list_empty.png"
                    }
                    HText {
                        objectName: "contactsEmptyText"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: contactsPage.requestsShown ? HTr.noFriendsRequestYet : HTr.tooDeserted
                        textFormat: Text.PlainText
                        font.pixelSize: 14
                        color: "#8E8E93"
                    }
                }

                Loader {
                    objectName: "inviteLoader"
                    anchors.fill: parent
                    active: contactsTypeTab.index === contactsPage.indexInvite
                    sourceComponent: HOneKeyToInviteContentCom {}
                }
            }
        }
    }

    function jumpToLetter(letter) {
        var row = friendsIndex.firstRowOf(letter)
        if (row >= 0)
            friendsList.positionViewAtIndex(row, ListView.Beginning)
    }

    function toggleSelectAll() {
        if (editHeader.allSelected) {
            groupManager.setAllSelected(false)
            groupsSelectedCount = 0
        } else {
            groupManager.setAllSelected(true, groupsSubRole)
            groupsSelectedCount = groupsList.count
        }
    }

    HAlertOneClickedExitGroups {
        id: exitAlert
        objectName: "exitGroupsAlert"
        x: -65
        width: contactsPage.width + 65
        height: contactsPage.height
        onCanceled: {
            groupManager.cancelLeaveSelectedGroups()
            contactsPage.closeEditing()
            hGlobal.oneClickedExitGroupFinished(contactsPage.exitOkCount, contactsPage.exitFailedCount)
        }
    }

    HWarningTip {
        id: warningTip
        objectName: "contactsWarningTip"
    }

    Connections {
        target: contactsManager
        enabled: contactsPage.pageShown
        ignoreUnknownSignals: true
        function onGetFriendNotifyListResult(result) { contactsPage.appendFriendRequests(result) }
        function onAcceptFriendResult(result) { contactsPage.applyAcceptResult(result) }
    }

    Connections {
        target: groupManager
        enabled: contactsPage.pageShown
        ignoreUnknownSignals: true
        function onLeaveGroupResult(result) {
            if (!contactsPage.groupsShown || contactsPage.groupsSelectedCount <= 0)
                return
            if (Number(result) === 0) {
                ++contactsPage.exitOkCount
                hGlobal.oneClickedExitGroupOkCountChanged(contactsPage.exitOkCount)
            } else {
                ++contactsPage.exitFailedCount
            }
            contactsPage.finishExitIfDone()
        }
        function onItemCountChanged() {
            if (contactsPage.groupsShown && groupManager.leaveSelectedGroupsSize() === 0) {
                groupManager.setAllSelected(false)
                contactsPage.groupsSelectedCount = 0
                contactsPage.switchGroupTabWithIndex(contactsPage.groupsSubRole)
            }
        }
    }

    Connections {
        target: hGlobal
        enabled: contactsPage.pageShown
        function onAgreedToOneClickedExitGroup() {
            exitAlert.open(contactsPage.groupsSelectedCount)
        }
    }

    // An entry of the type list: 64 high, icon, label and the open arrow.
    component TypeEntry: Rectangle {
        id: typeEntry
        property string icon: ""
        property string label: ""
        property bool open: false
        property bool redDot: false
        signal activated()
        width: parent ? parent.width : 0
        height: 64
        color: typeArea.containsMouse ? "#F5F6F7" : "#FFFFFF"
        HImageBase {
            id: typeIcon
            anchors.left: parent.left
            anchors.leftMargin: 15
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            sourceSize: Qt.size(80, 80)
            source: typeEntry.icon
        }
        HText {
            anchors.left: typeIcon.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: typeEntry.label
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: "#333333"
        }
        Rectangle {
            visible: typeEntry.redDot
            width: 8
            height: 8
            radius: 4
            color: "#F7334B"
            anchors.right: arrow.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
        }
        HImageBase {
            id: arrow
            anchors.right: parent.right
            anchors.rightMargin: 15
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            sourceSize: Qt.size(24, 24)
            source: "qrc:/images/contact_page/tab_close.png"
            rotation: typeEntry.open ? 90 : 0
        }
        MouseArea {
            id: typeArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: typeEntry.activated()
        }
    }

    // A sub-entry: 44 high, a small icon and the label; the current one grey.
    component SubEntry: Rectangle {
        id: subEntry
        property string label: ""
        property string iconSource: "qrc:/images/contact_page/group_tab_icon.png"
        property bool current: false
        property bool redDot: false
        signal activated()
        width: parent ? parent.width : 0
        height: visible ? 44 : 0
        color: current || subArea.containsMouse ? "#F5F6F7" : "#FFFFFF"
        HImageBase {
            id: subIcon
            anchors.left: parent.left
            anchors.leftMargin: 32
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            sourceSize: Qt.size(24, 24)
            source: subEntry.iconSource
        }
        HText {
            id: subLabel
            anchors.left: subIcon.right
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: subEntry.label
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: "#333333"
        }
        Rectangle {
            visible: subEntry.redDot
            width: 8
            height: 8
            radius: 4
            color: "#F7334B"
            anchors.left: subLabel.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
        }
        MouseArea {
            id: subArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: subEntry.activated()
        }
    }
}
