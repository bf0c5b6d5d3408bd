import QtQuick 2.15
import "../commons"
import "../translator"

// Members of the open group silent for 7, 14 or 30 days, 40 at a time, all
// chosen at first; the chosen ones are removed after a confirmation. The
// user, the owner and the managers are never offered.
HDialog {
    id: inactiveWindow
    objectName: "removeInactiveWindow"

    property int fromid: 0
    property int days: 14
    property bool answered: false
    property bool waiting: false
    property bool moreBatches: false
    property var chosen: []

    function filter(fromWhere) {
        fromid = fromWhere
        waiting = true
        groupManager.getInactiveMembers(sessionManager.currentSessionId, days, 40, fromid)
    }

    function chooseDays(value) {
        days = value
        filter(0)
    }

    function offered(user) {
        var account = String(user.account || user.id || "")
        return account !== "" && account !== hConfig.currentAccount && !groupManager.getIsOwner(account)
                && !groupManager.getIsAdmin(account)
    }

    function toggle(account) {
        var list = chosen.slice()
        var at = list.indexOf(account)
        if (at >= 0)
            list.splice(at, 1)
        else
            list.push(account)
        chosen = list
    }

    function warn(text) {
        toast.closeWarning()
        toast.text = text
    }

    width: 610
    height: 523
    windowTitle: HTr.removeInactiveMembers
    closeOnDialogOutsideClicked: false

    // Hidden while the main window's box asks, the window keeps its choice.
    onVisibleChanged: {
        if (visible || hiddenForAlert)
            return
        memberModel.clear()
        chosen = []
        answered = false
        waiting = false
    }

    ListModel {
        id: memberModel
    }

    Connections {
        target: groupManager
        ignoreUnknownSignals: true
        function onGetInactiveMembersResult(result, endid) {
            if (!inactiveWindow.visible)
                return
            inactiveWindow.waiting = false
            inactiveWindow.answered = true
            var users = []
            try {
                users = JSON.parse(result).user || []
            } catch (e) {
                users = []
            }
            memberModel.clear()
            var accounts = []
            for (var i = 0; i < users.length; ++i) {
                if (!inactiveWindow.offered(users[i]))
                    continue
                var account = String(users[i].account || users[i].id)
                memberModel.append({ account: account, name: String(users[i].name || ""),
                                     logo: String(users[i].logo || "") })
                accounts.push(account)
            }
            inactiveWindow.chosen = accounts
            inactiveWindow.moreBatches = !(inactiveWindow.fromid === 0 && endid === 0)
            inactiveWindow.fromid = endid
        }
        // A failed request of the shared slot answers with the error only.
        function onSetGroupInfoError(errorMsg, errorCode) {
            if (!inactiveWindow.visible || !inactiveWindow.waiting)
                return
            inactiveWindow.waiting = false
            inactiveWindow.warn(errorMsg !== "" ? errorMsg : HTr.operationFailed)
        }
        function onDelGroupMemResult(result) {
            if (!inactiveWindow.visible)
                return
            if (result === 0) {
                inactiveWindow.filter(0)
                inactiveWindow.warn(HTr.delGroupMembersSuccessed)
            } else {
                inactiveWindow.warn(HTr.delGroupMembersFailed)
            }
        }
    }

    Connections {
        target: hGlobal
        function onAgreedToRemoveInactive() {
            if (inactiveWindow.visible || inactiveWindow.reshowAfterAlert)
                groupManager.deleteGroupMember(sessionManager.currentSessionId, inactiveWindow.chosen)
        }
    }

    Item {
        id: content
        parent: backgroundObject
        anchors.fill: parent

        Column {
            id: conditions
            x: 30
            y: windowTitleHeight + 10
            spacing: 12
            Row {
                spacing: 16
                HText {
                    font.pixelSize: 13
                    color: "#333333"
                    text: HTr.filterConditions + ":"
                }
                HRadioButton {
                    checked: true
                    checkable: false
                    text: HTr.donotSendMessageDuration
                }
            }
            Row {
                spacing: 16
                HText {
                    font.pixelSize: 13
                    color: "#333333"
                    text: HTr.filterDurations + ":"
                }
                Repeater {
                    model: [7, 14, 30]
                    delegate: HRadioButton {
                        objectName: "days_" + modelData
                        checkable: false
                        checked: inactiveWindow.days === modelData
                        text: HTr.daysWithUnit(modelData)
                        onDelayTriggered: inactiveWindow.chooseDays(modelData)
                    }
                }
            }
        }

        GridView {
            id: grid
            objectName: "inactiveGrid"
            anchors.top: conditions.bottom
            anchors.topMargin: 16
            anchors.bottom: changeButton.top
            anchors.bottomMargin: 10
            x: 30
            width: parent.width - 60
            cellWidth: 68
            cellHeight: 94
            clip: true
            model: memberModel
            delegate: Item {
                objectName: "inactive_" + model.account
                width: 68
                height: 94
                HRoundImage {
                    id: avatar
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 6
                    width: 36
                    height: 36
                    source: model.logo
                }
                HText {
                    anchors.top: avatar.bottom
                    anchors.topMargin: 6
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: "#333333"
                    text: model.name
                }
                HImageBase {
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 18
                    height: 18
                    sourceSize: Qt.size(36, 36)
                    source: inactiveWindow.chosen.indexOf(model.account) >= 0
                            ? "qrc:/images/session_page/inactive_member_checked.png"
                            : "qrc:/images/session_page/inactive_member_unchecked.png"
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: inactiveWindow.toggle(model.account)
                }
            }
        }

        Column {
            objectName: "inactiveEmpty"
            visible: memberModel.count === 0 && !inactiveWindow.waiting
            anchors.centerIn: grid
            spacing: 10
            HImageBase {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 160
                height: 124
                sourceSize: Qt.size(228, 176)
                source: inactiveWindow.answered ? "qrc:/images/session_page/empty/inactive_no_member.png"
                                                : "qrc:/images/session_page/empty/list_empty.png"
            }
            HText {
                objectName: "inactiveEmptyText"
                anchors.horizontalCenter: parent.horizontalCenter
                font.pixelSize: 13
                color: "#8E8E93"
                text: inactiveWindow.answered ? HTr.filterMembersVeryActive : HTr.filterNoTip
            }
        }

        HLoadingGif {
            visible: inactiveWindow.waiting
        }

        HButton {
            id: changeButton
            objectName: "changeBatchButton"
            visible: inactiveWindow.moreBatches
            anchors.bottom: confirmButton.top
            anchors.bottomMargin: 10
            anchors.horizontalCenter: parent.horizontalCenter
            height: 30
            textHorizontalMargins: 96
            font.pixelSize: 13
            color: "#F5F6F7"
            text: HTr.changeBatch
            onClicked: inactiveWindow.filter(inactiveWindow.fromid)
        }

        HButton {
            id: confirmButton
            objectName: "confirmRemoveButton"
            visible: memberModel.count > 0
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            anchors.horizontalCenter: parent.horizontalCenter
            width: 235
            height: 45
            enabled: inactiveWindow.chosen.length > 0
            text: HTr.confirmRemove(inactiveWindow.chosen.length)
            onClicked: hGlobal.requestRemoveInactive(inactiveWindow.chosen.length)
        }

        HWarningTip {
            id: toast
            objectName: "toast"
        }
    }

}
