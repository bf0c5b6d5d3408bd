import QtQuick 2.15
import QtQuick.Controls 2.15
import "../commons"
import "../settings"
import "../translator"

// The settings of the open group, sliding in from the right: head, name,
// introduction, managers, members, child groups, notice, switches and the
// rows that lead on. A white placeholder covers it until the group's
// information arrives; a failed request leaves the refresh picture on it.
// The member list, the notice, the management drawer and its ban list and
// the child-group window open from here. During a re-login every action only
// warns about the network.
HRightSliderOutDrawer {
    id: groupSettingsDrawer
    objectName: "groupSettingsDrawer"

    property bool openReportPopupWindow: false
    readonly property bool isOwner: groupManager.isSuper || groupManager.isOwner
    readonly property bool groupCodeExisting: groupManager.code !== "" && groupManager.countdown !== 0
    readonly property bool mainGroupExisting: groupManager.parentName !== ""
    property var popup: null
    property bool isUpdatingGroupInfo: false
    property bool iWantToLeaveThisGroup: false
    property bool infoFailed: false
    property bool placeholderShown: true
    property string shownGroup: ""
    property int childFromid: 0
    property bool joinBanned: false
    property var currentMembers: []
    readonly property int nameMaximumLength: 30
    readonly property int maxManagers: 5
    readonly property int shownMembers: 10
    readonly property bool canManage: isCurrentGroupManager
    readonly property int managerCount: managerRepeater.count
    // A reload of the shown information is on its way (a second after a
    // change of the managers or the owner, or a press on the refresh picture).
    readonly property bool reloadPending: retryTimer.running

    signal openGroupSettingsDrawerFaild()

    // Runs the action unless a re-login is under way.
    function whenOnline(action) {
        if (imLoginManager.isRelogin) {
            hGlobal.networkDisconnectWarning()
            return
        }
        action()
    }

    function copy(text) {
        hClipboard.setText(text)
        waring(HTr.hasCopyed)
    }

    function reset() {
        if (noticeContent.isShowing)
            noticeContent.closeImmediate()
        if (membersView.isShowing)
            membersView.closeImmediate()
        if (managerDrawer.isShowing)
            managerDrawer.closeImmediate()
        if (banListDrawer.isShowing)
            banListDrawer.closeImmediate()
        childFromid = 0
        childMoreButton.currentMaxShowCount = childMoreButton.normalShowCount
        placeholderShown = true
        managerRepeater.model = null
        childRepeater.model = null
        currentMembers = []
        // The member and manager lists are left alone: the windows that list
        // them may still show them after this drawer has closed, and the
        // group's next information reply replaces the managers.
        groupChildManager.wipeData()
        groupSingleUserBanManager.wipeData()
    }

    function updateGroupInfo() {
        retryTimer.restart()
    }

    // A change of the managers or the owner reloads what the drawer shows.
    // One that comes while it is closed or loading is in the information it
    // loads (its own reply brings the change first), so it reloads nothing:
    // a reload closes the drawers opened from here.
    function reloadForRoles() {
        if (isShowing && !isUpdatingGroupInfo)
            updateGroupInfo()
    }

    // A load started covers a reload still pending.
    function updateGroupInfoBase(runAnimation, groupId) {
        retryTimer.stop()
        isUpdatingGroupInfo = true
        infoFailed = false
        placeholderShown = true
        loadingMark.visible = runAnimation
        shownGroup = groupId
        groupManager.getGroupInfo(groupId)
    }

    // The name is shown as typed at once and set back on a refusal; the
    // introduction and the notice follow the group's own values.
    function resetText() {
        nameText.text = groupManager.groupname
    }

    function enteredTooLongWaring(isTooLong) {
        if (isTooLong)
            waring(HTr.enteredTooLong)
    }

    function introductionLine() {
        return HTr.introductionGroup + ": " + (groupManager.info !== "" ? groupManager.info : HTr.lazyGroupManager)
    }

    // Keeps letters, digits and CJK characters, at most the name's length.
    function cleanName(text) {
        return text.replace(/[^a-zA-Z0-9\u4E00-\u9FA5]/g, "").slice(0, nameMaximumLength)
    }

    function startNameEditing() {
        whenOnline(function() {
            nameInput.text = groupManager.groupname
            nameInput.visible = true
            nameInput.forceActiveFocus()
            nameInput.selectAll()
        })
    }

    function finishNameEditing() {
        if (!nameInput.visible)
            return
        nameInput.visible = false
        var name = nameInput.text.trim()
        if (name === "" || name === groupManager.groupname)
            return
        whenOnline(function() {
            groupManager.setGroupInfoName(currentAccount, name)
            sessionListManager.setSessionName(currentAccount, name)
            nameText.text = name
        })
    }

    function startIntroductionEditing() {
        whenOnline(function() {
            introductionInput.text = groupManager.info
            introductionInput.visible = true
            introductionInput.forceActiveFocus()
        })
    }

    function finishIntroductionEditing() {
        if (!introductionInput.visible)
            return
        introductionInput.visible = false
        var text = introductionInput.text.trim().slice(0, introductionInput.maximumLength)
        if (text === groupManager.info)
            return
        whenOnline(function() { groupManager.setGroupInfoInfo(currentAccount, text) })
    }

    function removeFromSync() {
        groupManager.updateIsSync(currentAccount, false)
        groupManager.saveIsSyncAccounts()
    }

    width: 363
    height: parent ? parent.height : 0

    onAboutToOpen: updateGroupInfoBase(true, currentAccount)
    onClicked: {
        finishNameEditing()
        finishIntroductionEditing()
    }
    onClosed: {
        reset()
        openReportPopupWindow = false
    }

    Timer {
        id: placeholderTimer
        interval: 500
        onTriggered: groupSettingsDrawer.placeholderShown = false
    }

    Timer {
        id: retryTimer
        interval: 1000
        onTriggered: {
            if (!groupSettingsDrawer.isShowing)
                return
            groupSettingsDrawer.infoFailed = false
            groupSettingsDrawer.reset()
            groupSettingsDrawer.updateGroupInfoBase(true, sessionManager.currentSessionId)
        }
    }

    Connections {
        target: groupManager
        ignoreUnknownSignals: true
        function onGetGroupInfoResult(result, groupid) {
            if (groupid !== groupSettingsDrawer.shownGroup)
                return
            groupSettingsDrawer.isUpdatingGroupInfo = false
            if (result !== 0) {
                if (!groupSettingsDrawer.isShowing && !openAnimationRunning())
                    return
                groupSettingsDrawer.infoFailed = true
                loadingMark.visible = false
                hGlobal.openGroupSettingsDrawerFaild()
                return
            }
            placeholderTimer.restart()
            managerRepeater.model = groupAdminManager
            childRepeater.model = groupChildManager
            groupSettingsDrawer.resetText()
            groupSettingsDrawer.childFromid = 0
            childMoreButton.currentMaxShowCount = childMoreButton.normalShowCount
            muteSwitch.checked = groupManager.checkMute(groupid)
            topSwitch.checked = sessionListManager.checkTop(groupid)
            groupSettingsDrawer.joinBanned = groupManager.type > 0
        }
        function onCurrentGroupMembersChanged(currentGroupMembers) {
            var rows = []
            if (currentGroupMembers) {
                try {
                    rows = JSON.parse(currentGroupMembers)
                } catch (e) {
                    rows = []
                }
            }
            groupSettingsDrawer.currentMembers = Array.isArray(rows) ? rows : []
        }
        // A new name, ours accepted or another member's, shows at once.
        function onGroupnameChanged() { groupSettingsDrawer.resetText() }
        function onAdminsChanged() { groupSettingsDrawer.reloadForRoles() }
        function onOwnerChanged() { groupSettingsDrawer.reloadForRoles() }
        function onGetChildGroupsResult(result, fromid) {
            if (result !== 0)
                return
            if (groupSettingsDrawer.childFromid !== 0)
                childMoreButton.currentMaxShowCount = childRepeater.count
            groupSettingsDrawer.childFromid = fromid
        }
        function onLeaveGroupResult(result) {
            if (!groupSettingsDrawer.isShowing || !groupSettingsDrawer.iWantToLeaveThisGroup)
                return
            if (result === 0) {
                hGlobal.leaveGroupSuccessed()
                groupSettingsDrawer.close()
            } else {
                groupSettingsDrawer.iWantToLeaveThisGroup = false
                hGlobal.leaveGroupFaild()
            }
        }
        function onDestroyResult(result) {
            if (!groupSettingsDrawer.isShowing)
                return
            if (result === 1) {
                hGlobal.disbandGroupSuccessed()
                groupSettingsDrawer.close()
            } else {
                hGlobal.disbandGroupFaild()
            }
        }
        function onSetGroupInfoBoardResult(ok) {
            if (!ok || groupManager.board === "")
                return
            sessionManager.sendTextMsg(currentAccount, "@" + hGlobal.atName(hGlobal.atAllMembers) + "\n"
                                       + HTr.groupNotice + "\n" + groupManager.board, currentTotype, true, [])
        }
        function onSetGroupInfoError(errorMsg, errorCode) {
            if ([-12, -13, -14, -34].indexOf(errorCode) >= 0)
                return
            if (errorMsg !== "")
                groupSettingsDrawer.waring(errorMsg)
            groupSettingsDrawer.resetText()
        }
    }

    function openAnimationRunning() {
        return groupSettingsDrawer.opacity > 0
    }

    // The main window's open dialog: a verified picture becomes the logo.
    Connections {
        target: typeof fileDialog !== "undefined" ? fileDialog : null
        ignoreUnknownSignals: true
        function onAcceptedAndVerified() {
            if (groupSettingsDrawer.isShowing && fileDialog.openFileType === HOpenFileType.EditGroupIcon)
                groupManager.setGroupInfoLogo(currentAccount, String(fileDialog.fileUrl))
        }
    }

    Connections {
        target: imLoginManager
        ignoreUnknownSignals: true
        function onGetTicketResult(result) {
            if (!groupSettingsDrawer.isShowing || !groupSettingsDrawer.openReportPopupWindow)
                return
            groupSettingsDrawer.openReportPopupWindow = false
            hGlobal.openReportPopupWindow(currentAccount, groupManager.groupname, currentTotype, result)
        }
    }

    Connections {
        target: hGlobal
        function onAgreedToLeaveGroup() {
            if (!groupSettingsDrawer.isShowing)
                return
            groupSettingsDrawer.removeFromSync()
            groupSettingsDrawer.iWantToLeaveThisGroup = true
            groupManager.leaveGroup(currentAccount)
        }
        function onAgreedToDisbandGroup() {
            if (!groupSettingsDrawer.isShowing)
                return
            groupSettingsDrawer.removeFromSync()
            groupManager.destroyGroup(currentAccount)
        }
        function onAgreedToClearGroupNotice() {
            if (groupSettingsDrawer.isShowing && !noticeContent.isShowing)
                groupManager.setGroupInfoBoard(currentAccount, "")
        }
        function onReleaseChildGroupSuccessed() {
            hGlobal.alertWaitingClose()
            groupSettingsDrawer.closeWith(HTr.releaseChildGroupSuccessedTip)
        }
        function onTransferGroupSuccessed() { groupSettingsDrawer.closeWith(HTr.transferGroupSuccessedTip) }
        function onDeleteGroupManagersSuccessed() { groupSettingsDrawer.closeWith(HTr.removeAdminSuccessed) }
        function onAddGroupManagersSuccessed() { groupSettingsDrawer.closeWith(HTr.addAdminSuccessed) }
    }

    function closeWith(tip) {
        close()
        waring(tip)
    }

    Rectangle {
        anchors.fill: parent
        color: "#FFFFFF"
        border.width: 1
        border.color: "#E4E4E4"

        Flickable {
            id: contentFlick
            anchors.fill: parent
            anchors.margins: 1
            contentWidth: width
            contentHeight: drawerColumn.height + 40
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: drawerColumn
                y: 20
                width: contentFlick.width

                // ---- head ----
                Item {
                    id: head
                    width: parent.width
                    height: Math.max(60, nameRow.height + 6 + (mainGroupText.visible ? mainGroupText.height : 0)
                                     + (codeText.visible ? codeText.height : 0)) + 20
                    HRoundImage {
                        id: groupAvatar
                        objectName: "groupAvatar"
                        x: 20
                        width: 60
                        height: 60
                        source: groupManager.groupIcon
                        champflag: currentGroupTitle === 1 ? 1 : 0
                        Rectangle {
                            objectName: "localUpload"
                            visible: groupSettingsDrawer.canManage
                            anchors.bottom: parent.bottom
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: parent.width
                            height: 18
                            color: "#80000000"
                            HText {
                                anchors.centerIn: parent
                                font.pixelSize: 10
                                color: "#FFFFFF"
                                text: HTr.localUpload
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: groupSettingsDrawer.whenOnline(function() {
                                    fileDialog.setAndOpenDialog(HOpenFileType.EditGroupIcon)
                                })
                            }
                        }
                    }
                    Column {
                        anchors.left: groupAvatar.right
                        anchors.leftMargin: 14
                        anchors.right: parent.right
                        anchors.rightMargin: 20
                        spacing: 3
                        Item {
                            id: nameRow
                            width: parent.width
                            height: 24
                            CopyText {
                                id: nameText
                                objectName: "groupName"
                                visible: !nameInput.visible
                                width: Math.min(nameMetrics.advanceWidth + 2,
                                                nameRow.width - countText.width - editIcon.width - 12)
                                TextMetrics {
                                    id: nameMetrics
                                    font: nameText.font
                                    text: nameText.text
                                }
                                font.pixelSize: 16
                                color: "#333333"
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            HText {
                                id: countText
                                objectName: "memberCountText"
                                visible: !nameInput.visible
                                anchors.left: nameText.right
                                anchors.verticalCenter: parent.verticalCenter
                                font.pixelSize: 16
                                color: "#333333"
                                text: "(" + groupManager.memberCount + "/" + groupManager.maxmember + ")"
                            }
                            HImageBase {
                                id: editIcon
                                objectName: "nameEditIcon"
                                visible: groupSettingsDrawer.canManage && !nameInput.visible
                                anchors.left: countText.right
                                anchors.leftMargin: 6
                                anchors.verticalCenter: parent.verticalCenter
                                width: 14
                                height: 14
                                sourceSize: Qt.size(28, 28)
                                source: "qrc:/images/session_page/group_info_edit.png"
                                MouseArea {
                                    anchors.fill: parent
                                    anchors.margins: -6
                                    onClicked: groupSettingsDrawer.startNameEditing()
                                }
                            }
                            TextInput {
                                id: nameInput
                                objectName: "nameInput"
                                visible: false
                                anchors.left: parent.left
                                anchors.right: nameCounter.left
                                anchors.rightMargin: 6
                                anchors.verticalCenter: parent.verticalCenter
                                selectByMouse: true
                                selectionColor: "#FAE100"
                                font.pixelSize: 16
                                color: "#333333"
                                onTextEdited: {
                                    var cleaned = groupSettingsDrawer.cleanName(text)
                                    if (cleaned !== text) {
                                        groupSettingsDrawer.enteredTooLongWaring(
                                                    text.length > groupSettingsDrawer.nameMaximumLength)
                                        text = cleaned
                                    }
                                }
                                Keys.onReturnPressed: {
                                    if (!(event.modifiers & Qt.ControlModifier))
                                        groupSettingsDrawer.finishNameEditing()
                                }
                                onActiveFocusChanged: {
                                    if (!activeFocus)
                                        groupSettingsDrawer.finishNameEditing()
                                }
                            }
                            Text {
                                id: nameCounter
                                objectName: "nameCounter"
                                visible: nameInput.visible
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                font.pixelSize: 12
                                color: nameInput.length >= groupSettingsDrawer.nameMaximumLength ? "#EB5F48"
                                                                                                 : "#8E8E93"
                                text: nameInput.length + "/" + groupSettingsDrawer.nameMaximumLength
                            }
                        }
                        CopyText {
                            id: mainGroupText
                            objectName: "mainGroupText"
                            visible: groupSettingsDrawer.mainGroupExisting
                            text: HTr.mainGroup + ": " + groupManager.parentName
                        }
                        CopyText {
                            id: codeText
                            objectName: "groupCodeText"
                            visible: groupSettingsDrawer.groupCodeExisting
                            text: HTr.groupCode + ": " + groupManager.code + "（" + HTr.timeLeft + " "
                                  + HSettings.timeLeft(groupManager.countdown) + "）"
                        }
                    }
                }

                // ---- introduction ----
                Item {
                    width: parent.width
                    height: introductionInput.visible ? 60 + 26 : introductionText.height + 26
                    CopyText {
                        id: introductionText
                        objectName: "introductionText"
                        visible: !introductionInput.visible
                        text: groupSettingsDrawer.introductionLine()
                        x: 20
                        width: parent.width - 40 - (introductionEdit.visible ? 20 : 0)
                        anchors.verticalCenter: parent.verticalCenter
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                        maximumLineCount: 3
                    }
                    HImageBase {
                        id: introductionEdit
                        objectName: "introductionEditIcon"
                        visible: groupSettingsDrawer.canManage && !introductionInput.visible
                        anchors.right: parent.right
                        anchors.rightMargin: 20
                        anchors.verticalCenter: parent.verticalCenter
                        width: 14
                        height: 14
                        sourceSize: Qt.size(28, 28)
                        source: "qrc:/images/session_page/group_info_edit.png"
                        MouseArea {
                            anchors.fill: parent
                            anchors.margins: -6
                            onClicked: groupSettingsDrawer.startIntroductionEditing()
                        }
                    }
                    HTextArea {
                        id: introductionInput
                        objectName: "introductionInput"
                        visible: false
                        x: 20
                        width: parent.width - 40
                        height: 60
                        anchors.verticalCenter: parent.verticalCenter
                        maximumLength: 100
                        onReturnPressed: groupSettingsDrawer.finishIntroductionEditing()
                        onReturnAndControlPressed: insert(cursorPosition, "\n")
                        onActiveFocusChanged: {
                            if (!activeFocus)
                                groupSettingsDrawer.finishIntroductionEditing()
                        }
                    }
                }

                Line {}

                // ---- managers ----
                SectionTitle {
                    text: HTr.managers
                    addVisible: groupSettingsDrawer.isOwner && groupSettingsDrawer.managerCount < groupSettingsDrawer.maxManagers
                                && groupSettingsDrawer.currentMembers.length > 0
                    removeVisible: groupSettingsDrawer.isOwner && groupSettingsDrawer.managerCount > 1
                    addName: "addManagersIcon"
                    removeName: "removeManagersIcon"
                    onAdd: hGlobal.addGroupManagers(groupSettingsDrawer.managerCount)
                    onRemove: hGlobal.deleteGroupManagers()
                }
                Grid {
                    id: managerGrid
                    objectName: "managerGrid"
                    x: 20
                    columns: 5
                    spacing: 12
                    Repeater {
                        id: managerRepeater
                        delegate: HGroupMemberItemDelegate {
                            objectName: "manager_" + account
                            account: model.object.account
                            source: model.object.logo
                            name: model.object.name
                            champflag: model.object.champflag
                            crowntype: model.object.crownType
                            authtype: model.object.authType
                            isGroupManager: true
                            visible: index < 5
                            onWaring: groupSettingsDrawer.waring(waringInfo)
                            iconContent: HImageBase {
                                objectName: "dutyIcon"
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                width: 14
                                height: 14
                                sourceSize: Qt.size(28, 28)
                                source: index === 0 ? "qrc:/images/session_page/group_owner.png"
                                                    : "qrc:/images/session_page/group_manager.png"
                            }
                        }
                    }
                }

                Item { width: 1; height: 13 }
                Line {}

                // ---- members ----
                SectionTitle {
                    text: HTr.members
                    addVisible: groupSettingsDrawer.canManage && groupManager.memberCount < groupManager.maxmember
                                && (!groupSettingsDrawer.joinBanned || groupSettingsDrawer.canManage)
                    removeVisible: groupSettingsDrawer.canManage && groupSettingsDrawer.currentMembers.length > 0
                    addName: "addMembersIcon"
                    removeName: "removeMembersIcon"
                    onAdd: hGlobal.addGroupMembers()
                    onRemove: hGlobal.deleteGroupMembers()
                }
                Grid {
                    id: memberGrid
                    objectName: "memberGrid"
                    x: 20
                    columns: 5
                    rowSpacing: 12
                    columnSpacing: 12
                    Repeater {
                        id: memberRepeater
                        objectName: "memberRepeater"
                        model: groupSettingsDrawer.currentMembers.slice(0, groupSettingsDrawer.shownMembers)
                        delegate: HGroupMemberItemDelegate {
                            objectName: "member_" + account
                            account: String(modelData.account || "")
                            source: String(modelData.logo || "")
                            name: String(modelData.name || "")
                            champflag: modelData.champflag !== undefined ? modelData.champflag
                                                                         : contactsManager.getChampflag(account)
                            crowntype: modelData.crownType !== undefined ? modelData.crownType
                                                                         : contactsManager.getCrownType(account)
                            authtype: modelData.authType !== undefined ? modelData.authType
                                                                       : contactsManager.getAuthType(account)
                            onWaring: groupSettingsDrawer.waring(waringInfo)
                        }
                    }
                }
                Item {
                    width: parent.width
                    height: moreMembersButton.visible ? 36 : 13
                    HLoadingMoreButtonBase {
                        id: moreMembersButton
                        objectName: "moreMembersButton"
                        anchors.centerIn: parent
                        width: parent.width
                        visible: groupManager.memberCount - groupSettingsDrawer.managerCount > groupSettingsDrawer.shownMembers
                        onClicked: groupSettingsDrawer.whenOnline(function() { membersView.open() })
                    }
                }

                // ---- child groups ----
                Column {
                    width: parent.width
                    visible: childRepeater.count > 0
                    Line {}
                    Item {
                        width: parent.width
                        height: 40
                        HText {
                            x: 20
                            anchors.verticalCenter: parent.verticalCenter
                            font.pixelSize: 14
                            color: "#333333"
                            text: HTr.childGroup
                        }
                        HImageBase {
                            objectName: "childGroupArrow"
                            visible: groupSettingsDrawer.isOwner
                            anchors.right: parent.right
                            anchors.rightMargin: 20
                            anchors.verticalCenter: parent.verticalCenter
                            width: 12
                            height: 12
                            sourceSize: Qt.size(24, 24)
                            source: "qrc:/images/session_page/more_members.png"
                            MouseArea {
                                anchors.fill: parent
                                anchors.margins: -8
                                onClicked: groupSettingsDrawer.whenOnline(function() { removeChildWindow.show() })
                            }
                        }
                    }
                    Grid {
                        objectName: "childGrid"
                        x: 20
                        columns: 5
                        rowSpacing: 12
                        columnSpacing: 12
                        Repeater {
                            id: childRepeater
                            objectName: "childRepeater"
                            delegate: HGroupMemberItemDelegate {
                                objectName: "child_" + model.object.groupid
                                visible: index < childMoreButton.currentMaxShowCount
                                clickedOpenChatEnabled: false
                                source: model.object.grouplogo
                                name: model.object.groupname
                                champflag: model.object.title === 1 ? 1 : 0
                            }
                        }
                    }
                    HLoadingMoreButtonBase {
                        id: childMoreButton
                        objectName: "childMoreButton"
                        width: parent.width
                        height: visible ? 30 : 0
                        visible: childRepeater.count > currentMaxShowCount || groupSettingsDrawer.childFromid !== 0
                        onClicked: groupSettingsDrawer.whenOnline(function() {
                            if (groupSettingsDrawer.childFromid !== 0)
                                groupManager.getChildGroups(currentAccount, groupSettingsDrawer.childFromid)
                            else
                                childMoreButton.currentMaxShowCount = childRepeater.count
                        })
                    }
                }

                Line {}

                // ---- notice ----
                Item {
                    width: parent.width
                    height: noticeColumn.height + 26
                    Column {
                        id: noticeColumn
                        x: 20
                        width: parent.width - 40
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        Item {
                            width: parent.width
                            height: 20
                            HText {
                                anchors.verticalCenter: parent.verticalCenter
                                font.pixelSize: 14
                                color: "#333333"
                                text: HTr.groupNotice
                            }
                            HImageBase {
                                objectName: "clearNoticeIcon"
                                visible: groupSettingsDrawer.canManage && groupManager.board !== ""
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                width: 14
                                height: 14
                                sourceSize: Qt.size(28, 28)
                                source: "qrc:/images/session_page/clear.png"
                                MouseArea {
                                    anchors.fill: parent
                                    anchors.margins: -6
                                    onClicked: groupSettingsDrawer.whenOnline(function() {
                                        hGlobal.requestClearGroupNoticeOrNo()
                                    })
                                }
                            }
                        }
                        HText {
                            objectName: "noticeText"
                            width: parent.width
                            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: "#8E8E93"
                            text: groupManager.board !== "" ? groupManager.board : HTr.groupNoticeEmptyTip
                            MouseArea {
                                objectName: "noticeOpenArea"
                                anchors.fill: parent
                                acceptedButtons: Qt.LeftButton | Qt.RightButton
                                onClicked: {
                                    if (mouse.button === Qt.LeftButton)
                                        noticeContent.open()
                                    else
                                        groupSettingsDrawer.copy(groupManager.board)
                                }
                            }
                        }
                    }
                }

                Line {}

                SwitchRow {
                    id: topSwitch
                    objectName: "topSwitch"
                    text: HTr.topSession
                    // Unpinning is always allowed; a pin past the limit is
                    // refused by the list (the page says why) and flips back.
                    onDelayTriggered: groupSettingsDrawer.whenOnline(function() {
                        var account = sessionManager.currentSessionId
                        if (topSwitch.checked) {
                            sessionListManager.setTop(account)
                            topSwitch.checked = sessionListManager.checkTop(account)
                        } else {
                            sessionListManager.cancelTop(account)
                        }
                    })
                }
                SwitchRow {
                    id: muteSwitch
                    objectName: "muteSwitch"
                    text: HTr.donotDisturb
                    onDelayTriggered: groupSettingsDrawer.whenOnline(function() {
                        groupManager.muteNotifications(currentAccount, muteSwitch.checked)
                    })
                }

                Line {}

                ArrowRow {
                    objectName: "clearHistoryRow"
                    text: HTr.clearHistory
                    onActivated: groupSettingsDrawer.whenOnline(function() {
                        willToClearHistoryAccount = currentAccount
                        hGlobal.requestClearHistory()
                    })
                }
                ArrowRow {
                    objectName: "groupManagerRow"
                    visible: groupSettingsDrawer.canManage
                    text: HTr.groupManager
                    onActivated: groupSettingsDrawer.whenOnline(function() { managerDrawer.open() })
                }
                ArrowRow {
                    objectName: "reportRow"
                    text: HTr.report
                    onActivated: groupSettingsDrawer.whenOnline(function() {
                        groupSettingsDrawer.openReportPopupWindow = true
                        imLoginManager.getTicket()
                    })
                }
                ArrowRow {
                    objectName: "leaveRow"
                    text: HTr.delAndExit
                    textColor: "#EB5F48"
                    onActivated: groupSettingsDrawer.whenOnline(function() { hGlobal.requestLeaveGroup() })
                }
            }
        }

        // The placeholder until the information arrives; on failure the
        // refresh picture asks again.
        Rectangle {
            id: placeholder
            objectName: "infoPlaceholder"
            anchors.fill: parent
            anchors.margins: 1
            visible: groupSettingsDrawer.placeholderShown
            color: "#FFFFFF"
            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                onWheel: wheel.accepted = true
            }
            HLoadingGif {
                id: loadingMark
                objectName: "infoLoading"
                visible: false
            }
            Column {
                objectName: "infoRefresh"
                anchors.centerIn: parent
                visible: groupSettingsDrawer.infoFailed
                spacing: 10
                HImageBase {
                    objectName: "refreshPicture"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 40
                    height: 40
                    sourceSize: Qt.size(80, 80)
                    source: parent.visible ? "qrc:/images/session_page/group_info_refresh.png" : ""
                    MouseArea {
                        objectName: "refreshArea"
                        anchors.fill: parent
                        onClicked: groupSettingsDrawer.updateGroupInfo()
                    }
                }
                HText {
                    anchors.horizontalCenter: parent.horizontalCenter
                    font.pixelSize: 13
                    color: "#8E8E93"
                    text: HTr.refreshRetry
                }
            }
        }
    }

    HGroupNoticeContent {
        id: noticeContent
        editable: isCurrentGroupManager
        groupId: currentAccount
        onEnteredTooLong: groupSettingsDrawer.enteredTooLongWaring(isTooLong)
        onPublished: groupManager.setGroupInfoBoard(currentAccount, text)
    }

    HGroupMembersView {
        id: membersView
        onWaring: groupSettingsDrawer.waring(waringInfo)
    }

    HGroupSettingsManagerDrawer {
        id: managerDrawer
        onWaring: groupSettingsDrawer.waring(waringInfo)
        onOpenBanList: banListDrawer.open()
    }

    HGroupSingleUserBanListViewDrawer {
        id: banListDrawer
        onWaring: groupSettingsDrawer.waring(waringInfo)
        onBackToManagement: managerDrawer.open()
    }

    HGroupRemoveChildPopupWindow {
        id: removeChildWindow
    }

    // A line of text that a click copies.
    component CopyText: HText {
        id: copyText
        width: parent ? parent.width : 0
        elide: Text.ElideRight
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: "#8E8E93"
        MouseArea {
            anchors.fill: parent
            onClicked: groupSettingsDrawer.copy(copyText.text)
        }
    }

    component Line: Rectangle {
        x: 20
        width: (parent ? parent.width : 0) - 40
        height: 1
        color: "#F4F4F4"
    }

    // A section's title with its add and remove icons.
    component SectionTitle: Item {
        id: sectionTitle
        property alias text: label.text
        property bool addVisible: false
        property bool removeVisible: false
        property string addName: ""
        property string removeName: ""
        signal add()
        signal remove()
        width: parent ? parent.width : 0
        height: 40
        HText {
            id: label
            x: 20
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: 14
            color: "#333333"
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            HImageBase {
                objectName: sectionTitle.addName
                visible: sectionTitle.addVisible
                width: 16
                height: 16
                sourceSize: Qt.size(32, 32)
                source: "qrc:/images/session_page/group_members_add.png"
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -4
                    onClicked: groupSettingsDrawer.whenOnline(function() { sectionTitle.add() })
                }
            }
            HImageBase {
                objectName: sectionTitle.removeName
                visible: sectionTitle.removeVisible
                width: 16
                height: 16
                sourceSize: Qt.size(32, 32)
                source: "qrc:/images/session_page/group_members_remove.png"
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -4
                    onClicked: groupSettingsDrawer.whenOnline(function() { sectionTitle.remove() })
                }
            }
        }
    }

    // A switch row: it flips at once, the action follows a second later.
    component SwitchRow: Item {
        id: switchRow
        property alias text: label.text
        property alias checked: delaySwitch.checked
        property alias switchEnabled: delaySwitch.switchEnabled
        signal delayTriggered()
        width: parent ? parent.width : 0
        height: 46
        HText {
            id: label
            anchors.left: switchRow.left
            anchors.leftMargin: 20
            anchors.right: delaySwitch.left
            anchors.rightMargin: 10
            anchors.verticalCenter: switchRow.verticalCenter
            elide: Text.ElideRight
            font.pixelSize: 14
            color: "#333333"
        }
        HDelayTriggeredSwitch {
            id: delaySwitch
            objectName: "delaySwitch"
            width: 45
            anchors.right: switchRow.right
            anchors.rightMargin: 20
            anchors.verticalCenter: switchRow.verticalCenter
            onDelayTriggered: switchRow.delayTriggered()
        }
    }

    component ArrowRow: Rectangle {
        id: arrowRow
        property string text: ""
        property color textColor: "#333333"
        signal activated()
        width: parent ? parent.width : 0
        height: visible ? 46 : 0
        color: arrowArea.containsMouse ? "#F5F6F7" : "#FFFFFF"
        HText {
            x: 20
            anchors.verticalCenter: arrowRow.verticalCenter
            font.pixelSize: 14
            color: arrowRow.textColor
            text: arrowRow.text
        }
        MouseArea {
            id: arrowArea
            objectName: "rowArea"
            anchors.fill: arrowRow
            hoverEnabled: true
            onClicked: arrowRow.activated()
        }
    }
}
