import QtQuick 2.15
import QtQuick.Controls 1.4 as Controls1
import QtQuick.Layouts 1.3
import "../commons"
import "../translator"

// The two-pane picker of the group popups: candidates on the left (with a
// search), the chosen rows on the right with their count and the finish
// button, which turns into a spinner while the request runs. Choosing a
// row marks it in the model it came from; removing it from the chosen list
// clears that mark.
Item {
    id: picker

    // The candidates' model (rows with account, name, logo, selected, added).
    property var candidateModel: null
    // Group members are searched on the server and paged from fromid;
    // contacts are filtered through contactsManagerproxy.
    property bool searchesMembers: false
    property bool pagesMembers: false
    property bool searchVisible: true
    // Candidates hidden from the list (the user, the partner, the owner).
    property var hiddenAccounts: []
    // How many candidate rows are revealed (-1: all).
    property int revealedRows: -1
    property string countText: ""
    // How many rows may be chosen (-1: no limit); one more emits limitReached.
    property int maxChosen: -1
    property bool finishing: false
    property bool finishAlwaysEnabled: false
    property string finishText: HTr.finished
    property bool placeholderShown: false
    property int fromid: 0
    // The row properties read for the key, name and logo (groups differ).
    property string keyRole: "account"
    property string nameRole: "name"
    property string logoRole: "logo"
    // Room above the first row for the crown of a crowned avatar, which
    // rises above its row.
    readonly property int crownRoom: 9
    // Shown while nothing is chosen (none when empty).
    property string chosenEmptyText: ""
    readonly property alias chosenModel: contactsSelectListViewModel
    readonly property int chosenCount: contactsSelectListViewModel.count
    readonly property bool searching: searchesMembers ? memberSearch.searching : contactSearch.text !== ""
    readonly property string searchText: contactSearch.text
    // Contacts are filtered at once; other local lists filter themselves.
    property bool filtersContacts: true
    // The search shown, which takes the keyboard as its window opens; null
    // when there is none.
    readonly property Item searchField: !searchVisible ? null : (searchesMembers ? memberSearch : contactSearch)

    signal finishClicked()
    signal limitReached()
    // A search hit was chosen or unchosen (its own model differs).
    signal searchHitToggled(string account, bool selected)
    // A member search of a new text is about to be asked.
    signal aboutToSearchMembers()

    function accounts() {
        var list = []
        for (var i = 0; i < contactsSelectListViewModel.count; ++i)
            list.push(contactsSelectListViewModel.get(i).account)
        return list
    }

    function rowHidden(account) {
        return hiddenAccounts.indexOf(account) >= 0
    }

    function toggle(entity, fromSearch) {
        if (!entity || entity.added || finishing)
            return
        var account = String(entity[keyRole])
        if (contactsSelectListViewModel.contains(account)) {
            contactsSelectListViewModel.remove_item(account)
            entity.selected = false
            if (fromSearch)
                searchHitToggled(account, false)
            return
        }
        if (maxChosen >= 0 && contactsSelectListViewModel.count >= maxChosen) {
            limitReached()
            return
        }
        entity.selected = true
        contactsSelectListViewModel.push_back(account, String(entity[nameRole]), String(entity[logoRole]),
                                              Number(entity.champflag || entity.title) || 0)
        if (fromSearch)
            searchHitToggled(account, true)
    }

    // Unmarks the rows of the accounts in the candidates and the search
    // hits, one pass over each. A filtered view of the candidates is
    // unmarked through the list it filters: it has no rows of its own to
    // hand out, and a row its filter hides may be marked too.
    function unmark(accounts) {
        var keys = {}
        for (var k = 0; k < accounts.length; ++k)
            keys[accounts[k]] = true
        var model = candidateModel && candidateModel.sourceModel ? candidateModel.sourceModel : candidateModel
        for (var i = 0; model && i < model.itemCount; ++i) {
            var row = model.get(i)
            if (row && keys[String(row[keyRole])] === true)
                row.selected = false
        }
        for (var j = 0; j < atSearchUserManager.itemCount; ++j) {
            var hit = atSearchUserManager.get(j)
            if (hit && keys[String(hit.account)] === true)
                hit.selected = false
        }
    }

    function removeChosen(account) {
        if (finishing)
            return
        contactsSelectListViewModel.remove_item(account)
        unmark([account])
        searchHitToggled(account, false)
    }

    // Empties the chosen list; its rows are no longer marked where they
    // came from.
    function clearChosen() {
        var chosen = accounts()
        contactsSelectListViewModel.clearAll()
        unmark(chosen)
    }

    function resetSearch() {
        memberSearch.reset()
        contactSearch.clear()
        contactSearch.clearFocus()
    }

    function clear() {
        clearChosen()
        resetSearch()
        finishing = false
        fromid = 0
    }

    function loadMore() {
        if (pagesMembers && fromid !== 0 && visible)
            groupManager.loadMoreMembers(sessionManager.currentSessionId, fromid)
    }

    ListModel {
        id: contactsSelectListViewModel
        objectName: "chosenModel"

        function indexOfAccount(account) {
            for (var i = 0; i < count; ++i) {
                if (get(i).account === account)
                    return i
            }
            return -1
        }
        function contains(account) {
            return indexOfAccount(account) >= 0
        }
        function push_back(account, name, logo, champflag) {
            append({ account: account, name: name, logo: logo, champflagValue: champflag })
        }
        function remove_item(account) {
            var at = indexOfAccount(account)
            if (at >= 0)
                remove(at)
        }
        function clearAll() {
            clear()
        }
    }

    Connections {
        target: groupManager
        ignoreUnknownSignals: true
        function onLoadMoreMembersResult(result, endid) {
            if (picker.pagesMembers && picker.visible && result === 0)
                picker.fromid = endid
        }
    }

    Controls1.SplitView {
        anchors.fill: parent
        orientation: Qt.Horizontal
        handleDelegate: Rectangle {
            width: 1
            color: "#E4E4E4"
        }

        // ---- candidates ----
        Item {
            width: 341
            Layout.minimumWidth: 300
            Layout.maximumWidth: 360

            HGroupMembersSearchBar {
                id: memberSearch
                objectName: "pickerMemberSearch"
                visible: picker.searchVisible && picker.searchesMembers
                x: 20
                width: parent.width - 40
                placeholderText: HTr.enterNickOrUserID
                onAboutToSearch: picker.aboutToSearchMembers()
            }
            HSearchBar {
                id: contactSearch
                objectName: "pickerContactSearch"
                visible: picker.searchVisible && !picker.searchesMembers
                x: 20
                y: 8
                width: parent.width - 40
                functionIsDeveloping: false
                onTextChanged: {
                    if (picker.filtersContacts)
                        contactsManagerproxy.startFilter(text)
                }
            }

            ListView {
                id: candidateList
                objectName: "candidateList"
                visible: !picker.searching || !picker.searchesMembers
                anchors.top: parent.top
                anchors.topMargin: picker.searchVisible ? 50 : 0
                anchors.bottom: parent.bottom
                width: parent.width
                clip: true
                topMargin: picker.crownRoom
                model: picker.candidateModel
                delegate: CandidateRow {
                    entity: model.object
                    // A row's object goes before the row when its list is made anew.
                    rowVisible: entity !== null && !picker.rowHidden(String(entity[picker.keyRole]))
                                && (picker.revealedRows < 0 || index < picker.revealedRows)
                }
                onAtYEndChanged: {
                    if (atYEnd && count > 0)
                        picker.loadMore()
                }
            }
            ListView {
                id: hitList
                objectName: "hitList"
                visible: picker.searching && picker.searchesMembers
                anchors.fill: candidateList
                clip: true
                topMargin: picker.crownRoom
                model: visible ? atSearchUserManager : null
                delegate: CandidateRow {
                    entity: model.object
                    fromSearch: true
                    rowVisible: entity !== null && !picker.rowHidden(String(entity.account))
                }
                onAtYEndChanged: {
                    if (atYEnd && count > 0)
                        memberSearch.searchMore()
                }
                HNoSearchResultComponent {
                    anchors.centerIn: parent
                    visible: hitList.visible && hitList.count === 0 && memberSearch.searchedOnce
                }
            }
            Rectangle {
                objectName: "pickerPlaceholder"
                anchors.fill: candidateList
                visible: picker.placeholderShown
                color: "#FFFFFF"
                HLoadingGif {}
                MouseArea {
                    anchors.fill: parent
                    onWheel: wheel.accepted = true
                }
            }
        }

        // ---- chosen ----
        Item {
            width: 341
            Layout.minimumWidth: 300
            Layout.maximumWidth: 360

            HText {
                id: countLine
                objectName: "pickerCount"
                x: 20
                y: 16
                font.pixelSize: 14
                color: "#333333"
                text: picker.countText
            }
            ListView {
                id: chosenList
                objectName: "chosenList"
                anchors.top: countLine.bottom
                anchors.topMargin: 12
                anchors.bottom: finishArea.top
                width: parent.width
                clip: true
                topMargin: picker.crownRoom
                model: contactsSelectListViewModel
                delegate: Rectangle {
                    id: chosenRow
                    objectName: "chosen_" + model.account
                    width: ListView.view.width
                    height: 55
                    color: chosenArea.containsMouse ? "#ECECEC" : "#FFFFFF"
                    MouseArea {
                        id: chosenArea
                        anchors.fill: parent
                        hoverEnabled: true
                    }
                    HRoundImage {
                        id: chosenAvatar
                        objectName: "chosenAvatar"
                        x: 20
                        anchors.verticalCenter: parent.verticalCenter
                        width: 45
                        height: 45
                        source: model.logo
                        champflag: model.champflagValue || 0
                    }
                    HText {
                        anchors.left: chosenAvatar.right
                        anchors.leftMargin: 10
                        anchors.right: removeButton.left
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        font.pixelSize: 14
                        color: "#333333"
                        text: model.name
                    }
                    HRemoveButton {
                        id: removeButton
                        objectName: "removeChosen"
                        anchors.right: parent.right
                        anchors.rightMargin: 20
                        anchors.verticalCenter: parent.verticalCenter
                        onClicked: picker.removeChosen(model.account)
                    }
                }
            }
            HText {
                objectName: "chosenEmpty"
                visible: picker.chosenEmptyText !== "" && picker.chosenCount === 0
                anchors.centerIn: chosenList
                font.pixelSize: 13
                color: "#8E8E93"
                text: picker.chosenEmptyText
            }
            Item {
                id: finishArea
                anchors.bottom: parent.bottom
                width: parent.width
                height: 80
                HButton {
                    id: finishButton
                    objectName: "finishButton"
                    anchors.centerIn: parent
                    width: picker.finishing ? 45 : 240
                    height: 45
                    radius: picker.finishing ? 22.5 : 2
                    text: picker.finishing ? "" : picker.finishText
                    enabled: !picker.finishing && (picker.finishAlwaysEnabled || picker.chosenCount > 0)
                    onClicked: {
                        picker.finishing = true
                        picker.finishClicked()
                    }
                    Behavior on width { NumberAnimation { duration: 150 } }
                    HAnimatedImageBase {
                        objectName: "finishSpinner"
                        visible: picker.finishing
                        anchors.centerIn: parent
                        width: 24
                        height: 24
                        source: "qrc:/images/index_page/loading.gif"
                        playing: visible
                    }
                }
            }
        }
    }

    component CandidateRow: Rectangle {
        id: candidateRow
        property QtObject entity: null
        property bool fromSearch: false
        property bool rowVisible: true
        objectName: "candidate_" + (entity ? entity[picker.keyRole] : "")
        visible: rowVisible
        width: ListView.view ? ListView.view.width : 0
        height: rowVisible ? 55 : 0
        color: rowArea.pressed ? "#ECECEC" : rowArea.containsMouse ? "#FAFAFA" : "#FFFFFF"
        HRoundImage {
            id: avatar
            objectName: "candidateAvatar"
            x: 20
            anchors.verticalCenter: parent.verticalCenter
            width: 45
            height: 45
            source: candidateRow.entity ? candidateRow.entity[picker.logoRole] : ""
            champflag: candidateRow.entity ? Number(candidateRow.entity.champflag || candidateRow.entity.title) || 0 : 0
        }
        HText {
            objectName: "candidateName"
            anchors.left: avatar.right
            anchors.leftMargin: 10
            anchors.right: check.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: "#333333"
            text: candidateRow.entity ? candidateRow.entity[picker.nameRole] : ""
        }
        HCheckBox {
            id: check
            objectName: "candidateCheck"
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            checked: candidateRow.entity ? candidateRow.entity.selected : false
            added: candidateRow.entity ? candidateRow.entity.added : false
        }
        MouseArea {
            id: rowArea
            objectName: "candidateArea"
            anchors.fill: parent
            hoverEnabled: true
            onClicked: picker.toggle(candidateRow.entity, candidateRow.fromSearch)
        }
    }
}
