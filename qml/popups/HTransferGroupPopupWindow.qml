import QtQuick 2.15
import "../commons"
import "../translator"

// Chooses the new owner of the open group: the managers first, then the
// other members page by page, or a member search. Exactly one person is
// chosen; the owner and the user are never offered.
HDialog {
    id: transferWindow
    objectName: "transferGroupWindow"

    property string chosenAccount: ""
    property bool finishing: false
    property int fromid: 0

    function choose(account) {
        chosenAccount = chosenAccount === account ? "" : account
    }

    function chooseHit(account) {
        chosenAccount = account
        searchBar.reset()
    }

    function warn(text) {
        toast.closeWarning()
        toast.text = text
    }

    width: 330
    height: 550
    windowTitle: HTr.transferGroup

    onVisibleChanged: {
        if (visible) {
            chosenAccount = ""
            finishing = false
            fromid = 0
            groupMemberManager.wipeData()
            memberList.model = groupMemberManager
            groupManager.loadMoreMembers(sessionManager.currentSessionId, 0)
            return
        }
        memberList.model = null
        searchBar.reset()
    }

    Connections {
        target: groupManager
        ignoreUnknownSignals: true
        function onLoadMoreMembersResult(result, endid) {
            if (transferWindow.visible && result === 0)
                transferWindow.fromid = endid
        }
        function onTransferGroupResult(result) {
            if (!transferWindow.visible || !transferWindow.finishing)
                return
            transferWindow.finishing = false
            if (result === 0) {
                transferWindow.close()
                hGlobal.transferGroupSuccessed()
            } else {
                transferWindow.warn(HTr.transferGroupFailed)
            }
        }
    }

    Item {
        id: content
        parent: backgroundObject
        anchors.fill: parent

        HGroupMembersSearchBar {
            id: searchBar
            objectName: "transferSearchBar"
            y: windowTitleHeight
            x: 20
            width: parent.width - 40
            placeholderText: HTr.enterNickOrUserID
        }

        ListView {
            id: memberList
            objectName: "transferList"
            visible: !searchBar.searching
            anchors.top: searchBar.bottom
            anchors.bottom: okButton.top
            anchors.bottomMargin: 10
            width: parent.width
            clip: true
            header: Column {
                width: memberList.width
                Repeater {
                    model: groupAdminManager
                    delegate: PersonRow {
                        entity: model.object
                    }
                }
            }
            // The managers and the owner are among the members too: each
            // is listed once, in the header.
            delegate: PersonRow {
                entity: model.object
                listedAbove: groupAdminManager.isListed(account)
            }
            onAtYEndChanged: {
                if (atYEnd && count > 0 && transferWindow.fromid !== 0)
                    groupManager.loadMoreMembers(sessionManager.currentSessionId, transferWindow.fromid)
            }
        }

        ListView {
            objectName: "transferSearchList"
            visible: searchBar.searching
            anchors.fill: memberList
            clip: true
            model: visible ? atSearchUserManager : null
            delegate: PersonRow {
                entity: model.object
                fromSearch: true
            }
            onAtYEndChanged: {
                if (atYEnd)
                    searchBar.searchMore()
            }
        }

        HButton {
            id: okButton
            objectName: "transferOkButton"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            anchors.horizontalCenter: parent.horizontalCenter
            width: 90
            height: 45
            text: HTr.ok
            enabled: transferWindow.chosenAccount !== "" && !transferWindow.finishing
            onClicked: {
                transferWindow.finishing = true
                groupManager.transferGroup(sessionManager.currentSessionId, transferWindow.chosenAccount)
            }
        }

        HWarningTip {
            id: toast
            objectName: "toast"
        }
    }

    component PersonRow: Rectangle {
        id: personRow
        property QtObject entity: null
        property bool fromSearch: false
        property bool listedAbove: false
        readonly property string account: entity ? String(entity.account) : ""
        objectName: "transferRow_" + account
        visible: !listedAbove && account !== hConfig.currentAccount && !groupManager.getIsOwner(account)
        width: parent ? parent.width : 0
        height: visible ? 55 : 0
        color: rowArea.containsMouse ? "#FAFAFA" : "#FFFFFF"
        HRoundImage {
            id: avatar
            x: 20
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            source: personRow.entity ? personRow.entity.logo : ""
        }
        HText {
            anchors.left: avatar.right
            anchors.leftMargin: 10
            anchors.right: check.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: "#333333"
            text: personRow.entity ? personRow.entity.name : ""
        }
        HCheckBox {
            id: check
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            checked: personRow.account === transferWindow.chosenAccount
        }
        MouseArea {
            id: rowArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: {
                if (personRow.fromSearch)
                    transferWindow.chooseHit(personRow.account)
                else
                    transferWindow.choose(personRow.account)
            }
        }
    }
}
