import QtQuick 2.15
import "../commons"

// The member search of the group lists: half a second after the text
// changes it asks the server for the open group's members matching it,
// into atSearchUserManager. A new text starts from the first match; the
// stored cursor only pages on through the hits of the same text.
Item {
    id: memberSearch

    property alias text: searchBar.text
    property alias placeholderText: searchBar.placeholderText
    // Narrows the search to silenced members (the ban list).
    property bool banned: false
    property int searchMembersFromid: 0
    readonly property bool searching: searchBar.text !== ""
    property bool searchedOnce: false
    property string searchedText: ""

    // Called before each request that starts a new text.
    signal aboutToSearch()

    function reset() {
        searchTimer.stop()
        searchMembersFromid = 0
        searchedText = ""
        searchedOnce = false
        searchBar.clear()
        searchBar.clearFocus()
    }

    function forceActiveFocus() {
        searchBar.forceActiveFocus()
    }

    // The next page of the same text's hits.
    function searchMore() {
        if (searching && searchedText === searchBar.text && searchMembersFromid !== 0)
            request()
    }

    function request() {
        var text = searchBar.text
        if (text !== searchedText) {
            searchMembersFromid = 0
            searchedText = text
            atSearchUserManager.wipeData()
            aboutToSearch()
        }
        if (banned)
            groupManager.searchMembers(sessionManager.currentSessionId, text, searchMembersFromid, true)
        else
            groupManager.searchMembers(sessionManager.currentSessionId, text, searchMembersFromid)
    }

    width: 300
    height: 50

    HSearchBar {
        id: searchBar
        objectName: "memberSearchInput"
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        functionIsDeveloping: false
        onTextChanged: {
            if (text === "") {
                searchTimer.stop()
                memberSearch.searchedText = ""
                memberSearch.searchMembersFromid = 0
                memberSearch.searchedOnce = false
            } else {
                searchTimer.restart()
            }
        }
    }

    Timer {
        id: searchTimer
        interval: 500
        onTriggered: memberSearch.request()
    }

    Connections {
        target: groupManager
        ignoreUnknownSignals: true
        function onSearchMembersResult(result, fromid) {
            if (memberSearch.searchedText === "")
                return
            memberSearch.searchedOnce = true
            if (result === 0)
                memberSearch.searchMembersFromid = fromid
        }
    }
}
