import QtQuick 2.15
import QtQuick.Controls 2.15
import "../commons"
import "../translator"

// Every member of the open group, loaded page by page, with a member search.
// A click on a member opens the card, or the ban tip in a group that bans
// one-to-one chats.
HRightSliderOutDrawer {
    id: membersView
    objectName: "groupMembersView"

    property bool infoDialogShowing: false
    property alias loadMoreMembersFinished: d.allLoaded

    function loadMoreMembers() {
        if (d.allLoaded || d.loading)
            return
        d.loading = true
        groupManager.loadMoreMembers(currentAccount, d.fromid)
    }

    function resetData() {
        membersList.model = null
        infoDialogShowing = false
        d.fromid = 0
        d.allLoaded = false
        d.loading = false
        searchBar.reset()
    }

    width: 363
    height: parent ? parent.height : 0
    closeOnFocusLost: false

    onAboutToOpen: {
        resetData()
        groupMemberManager.wipeData()
        loadMoreMembers()
    }
    onOpened: membersList.model = groupMemberManager
    onClosed: resetData()

    QtObject {
        id: d
        property int fromid: 0
        property bool allLoaded: false
        property bool loading: false
    }

    Connections {
        target: groupManager
        ignoreUnknownSignals: true
        function onLoadMoreMembersResult(result, fromid) {
            if (!d.loading)
                return
            d.loading = false
            if (result === 0)
                d.fromid = fromid
            d.allLoaded = result === 0 && (fromid === 0
                                           || groupManager.memberCount - groupAdminManager.itemCount
                                           <= groupMemberManager.itemCount)
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "#FFFFFF"
        border.width: 1
        border.color: "#E4E4E4"

        Item {
            id: titleBar
            width: parent.width
            height: 50
            HText {
                objectName: "membersTitle"
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                font.pixelSize: 16
                color: "#333333"
                text: HTr.members + "(" + (groupManager.memberCount - groupAdminManager.itemCount) + ")"
            }
            HImageBase {
                objectName: "membersCloseButton"
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 12
                sourceSize: Qt.size(24, 24)
                source: "qrc:/images/close.png"
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -8
                    onClicked: membersView.close()
                }
            }
        }

        HGroupMembersSearchBar {
            id: searchBar
            objectName: "membersSearchBar"
            anchors.top: titleBar.bottom
            x: 20
            width: parent.width - 40
            placeholderText: HTr.enterNickOrUserID
        }

        ListView {
            id: membersList
            objectName: "membersList"
            visible: !searchBar.searching
            anchors.top: searchBar.bottom
            anchors.topMargin: 10
            anchors.bottom: loadingTip.visible ? loadingTip.top : parent.bottom
            width: parent.width
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            delegate: MemberRow {
                entity: model.object
            }
            onAtYEndChanged: {
                if (atYEnd && model)
                    membersView.loadMoreMembers()
            }
            onMovementEnded: {
                if (atYEnd && model)
                    membersView.loadMoreMembers()
            }
        }

        ListView {
            id: searchList
            objectName: "membersSearchList"
            visible: searchBar.searching
            anchors.fill: membersList
            clip: true
            model: visible ? atSearchUserManager : null
            onAtYEndChanged: {
                if (atYEnd)
                    searchBar.searchMore()
            }
            delegate: MemberRow {
                entity: model.object
            }
            HNoSearchResultComponent {
                anchors.centerIn: parent
                visible: searchList.visible && searchList.count === 0 && searchBar.searchedOnce
            }
        }

        Item {
            id: loadingTip
            objectName: "membersLoadingTip"
            visible: d.loading
            anchors.bottom: parent.bottom
            width: parent.width
            height: 30
            HAnimatedImageBase {
                anchors.centerIn: parent
                width: 20
                height: 20
                source: "qrc:/images/index_page/loading.gif"
                playing: loadingTip.visible
            }
        }

        // While a card is open the next click only closes it.
        MouseArea {
            anchors.fill: parent
            visible: membersView.infoDialogShowing
            onClicked: membersView.infoDialogShowing = false
        }
    }

    component MemberRow: Rectangle {
        id: memberRow
        property QtObject entity: null
        readonly property string account: entity ? String(entity.account) : ""
        objectName: "memberRow_" + account
        width: ListView.view ? ListView.view.width : 0
        height: 55
        color: rowArea.containsMouse ? "#FAFAFA" : "#FFFFFF"
        HGroupMemberItemDelegate {
            id: cell
            visible: false
            account: memberRow.account
            onWaring: membersView.waring(waringInfo)
        }
        HRoundImage {
            id: avatar
            x: 20
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            source: memberRow.entity ? memberRow.entity.logo : ""
            champflag: memberRow.entity ? memberRow.entity.champflag : 0
            crowntype: memberRow.entity ? memberRow.entity.crownType : 0
            authtype: memberRow.entity ? memberRow.entity.authType : 0
        }
        HText {
            objectName: "memberRowName"
            anchors.left: avatar.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: "#333333"
            text: memberRow.entity ? memberRow.entity.name : ""
        }
        Rectangle {
            anchors.bottom: parent.bottom
            anchors.left: avatar.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            height: 1
            color: "#F4F4F4"
        }
        MouseArea {
            id: rowArea
            objectName: "memberRowArea"
            anchors.fill: parent
            hoverEnabled: true
            onClicked: {
                if (membersView.infoDialogShowing)
                    return
                var card = cell.openCardAt(mapToGlobal(mouse.x, mouse.y))
                if (card) {
                    membersView.infoDialogShowing = true
                    card.closed.connect(function() { membersView.infoDialogShowing = false })
                }
            }
        }
    }
}
