import QtQuick 2.9
import QtQuick.Controls 1.4
import QtQuick.Layouts 1.3
import QtQuick.Window 2.2
import HGlobal 1.0
import HFileSaveDialog 1.0
import "./commons"
import "./component"
import "./popups"
import "./screenshot"
import "./settings"
import "./translator"

// The chat tab: the conversation column on the left; on the right the open
// conversation's title, its messages (newest at the bottom, older pages
// loaded at the top), the input with its tool bar, and the overlays laid
// over them. The page keeps no message data: it drives the conversation
// models and answers their signals.
SplitView {
    id: sessionListPage
    objectName: "sessionListPage"

    property string currentAccount: ""
    property string lastAccount: ""
    property string needRemoveAccount: ""
    property alias currentTotype: sessionListView.currentTotype
    property alias currentName: sessionListView.currentName
    property alias currentIcon: sessionListView.currentIcon
    readonly property bool isGroupChat: currentTotype == HToType.GroupChat
    readonly property bool isNotifyAccount: getIsNotifyAccount(currentAccount)
    readonly property bool isCurrentGroupManager: groupManager.isSuper || groupManager.isAdmin || groupManager.isOwner
                                                  || groupManager.role == 1 || groupManager.role == 2
                                                  || groupManager.getIsAdmin(currentAccount)
                                                  || groupManager.getIsOwner(currentAccount)
    readonly property bool isPersonChat: !isNotifyAccount && !isGroupChat
    readonly property int currentCrowntype: !isPersonChat ? -1 : contactsManager.updateFinished
                                                                 ? contactsManager.crownType
                                                                 : contactsManager.getCrownType(currentAccount)
    readonly property int currentAuthtype: !isPersonChat ? -1 : contactsManager.updateFinished
                                                                ? contactsManager.authType
                                                                : contactsManager.getAuthType(currentAccount)
    readonly property int currentChampFlag: !isPersonChat ? 0 : contactsManager.updateFinished
                                                                ? contactsManager.champflag
                                                                : contactsManager.getChampflag(currentAccount)
    readonly property string currentLegalize: contactsManager.updateFinished ? contactsManager.legalizetag
                                                                             : contactsManager.getLegalizeTag(currentAccount)
    readonly property string currentSummery: contactsManager.updateFinished ? contactsManager.summary
                                                                            : contactsManager.getSummary(currentAccount)
    readonly property string currentUid: contactsManager.updateFinished && contactsManager.userid != 0
                                         ? contactsManager.userid : contactsManager.getUserid(currentAccount)
    readonly property int currentGroupTitle: isGroupChat ? groupManager.title : 0
    property bool isMultiSelecting: false
    property int selectedMsgCount: 0
    readonly property int myselfUserIconRightMargin: isMultiSelecting ? 50 : 27
    property bool isCurrentAccountLoading: false
    // Whether the person has scrolled the open conversation since it
    // opened: its placement at the newest row then leaves the list alone.
    property bool personMovedList: false
    property bool isGetDetailResultFinished: false
    property var translationSwitchMenu: null
    // Whether the chat tab is the main window's current one.
    property bool chatTabShown: true
    property var popup: null
    // Where the conversation pane starts, right of the conversation column;
    // the main window's overlays that belong to the chat stay right of it.
    readonly property real contentPaneX: rightContainer.x
    // The mentions of the user the @-me pill pointed out or that were seen,
    // by message id.
    property var atMeNoticed: ({})
    property alias sessionListViewMoving: sessionListView.moving
    property alias draftsMap: draftsMap
    property alias textArea: textArea
    property alias sessionListView: sessionListView
    property alias warningRect: warningRect
    property alias syncChecked: syncRow.checked
    property alias jumpToMessage: jumpToMessage

    function openSession(account, isGroup) {
        leftContainer.setCurrentAccount(account, isGroup)
    }

    function openSessionWithNameAndIcon(account, isGroup, name, icon) {
        leftContainer.setCurrentAccountWithNameAndIcon(account, isGroup, name, icon)
    }

    function showWarning(text) {
        warningRect.text = text
    }

    function checkBan() {
        if (!isGroupChat || isCurrentGroupManager)
            return false
        if (groupManager.isBanall(sessionManager.currentSessionId)) {
            showWarning(HTr.bannedSpeechAll)
            return true
        }
        if (groupManager.isBanuser(sessionManager.currentSessionId)) {
            showWarning(HTr.bannedSpeechYourself)
            return true
        }
        return false
    }

    function getIsNotifyAccount(account) {
        return account !== "" && (account === hGlobal.accountGroupNotify || account === hGlobal.accountOfficialNotify
                                  || account === hGlobal.accountSubscriptionNotify
                                  || account === hGlobal.accountVordapayNotify)
    }

    function setSessionViewToBegin() {
        sessionListView.positionViewAtBeginning()
    }

    // A group notification's preview: its group's name and its text, plain
    // text that the views escape where they compose rich text.
    function groupNotifyJsonParse(content) {
        var parsed = parseJson(content)
        if (parsed === null)
            return ""
        return (parsed.groupname === undefined ? "" : String(parsed.groupname)) + ": " + groupNotifyJsonParseBase(parsed)
    }

    function parseJson(text) {
        if (text === undefined || text === null || text === "")
            return null
        try {
            var parsed = JSON.parse(text)
            return typeof parsed === "object" ? parsed : null
        } catch (e) {
            return null
        }
    }

    // The text of one group-approval notification: by its kind, whether it
    // was answered and how.
    function groupNotifyJsonParseBase(content) {
        if (!content || (content.notify !== "approval" && content.notify !== "approved"))
            return ""
        var texts = {
            "addchild": [HTr.requestCreateSubgroup, HTr.requestCreateSubgroupAccepted, HTr.requestCreateSubgroupRejected],
            "grantadmin": [HTr.requestGrantAdmin, HTr.requestGrantAdminAccepted, HTr.requestGrantAdminRejected],
            "added": [HTr.requestAddedToGroup, HTr.requestAddedToGroupAccepted, HTr.requestAddedToGroupRejected]
        }
        var kind = texts[content.type]
        if (kind === undefined)
            return ""
        var result = parseInt(content.result)
        var status = parseInt(content.status)
        var which = result === 0 ? 0 : result === 1 && (status === 1 || status === 2) ? status : -1
        if (which < 0)
            return ""
        var second = content.type === "addchild" ? content.childname : content.groupname
        return kind[which](content.claimername === undefined ? "" : String(content.claimername),
                           second === undefined ? "" : String(second))
    }

    // The holders of the settings drawers the title bar and the column's
    // rows open: each drawer is made on its first opening (get()).
    property alias groupSettingsDrawer: groupSettingsDrawer
    property alias singleSettingsDrawer: singleSettingsDrawer
    // What the message rows read of the page: whether a drawer covers the
    // list (no message menu then) and whether the user manages the group.
    readonly property bool isDrawerShowing: shownDrawer(groupSettingsDrawer) || shownDrawer(singleSettingsDrawer)
    readonly property bool isGroupManager: isCurrentGroupManager

    function closeMemberPicker() {
        if (atSomebodyPopup.object !== null)
            atSomebodyPopup.object.close()
    }

    function shownDrawer(holder) {
        return holder.object !== null && holder.object.isShowing
    }

    // Before another conversation opens: a settings drawer speaks of the
    // conversation it opened on, and goes at once (a switch change still
    // waiting in it is made for that conversation).
    function closeDrawers() {
        for (var holder of [groupSettingsDrawer, singleSettingsDrawer]) {
            if (holder.object !== null && holder.object.opacity > 0)
                holder.object.closeImmediate()
        }
    }

    function showTranslationSwitchMenu(posX, posY, toTr, modelId) {
        if (translationSwitchMenu === null)
            translationSwitchMenu = Qt.createComponent("popups/HTranslationSwitchPopupWindow.qml").createObject(sessionListPage)
        if (translationSwitchMenu === null)
            return
        translationSwitchMenu.toTr = toTr
        translationSwitchMenu.modelId = modelId
        translationSwitchMenu.showBy(null, Qt.rect(posX, posY, 0, 0), HPopupSide.Below)
    }

    // The one way a conversation leaves the list: exactly that account's row
    // and messages. The page switches away only when it is the open one: to
    // a neighbour, or with showEmpty (a deleted friend) to no conversation.
    function removeConversation(account, showEmpty) {
        if (account === undefined || account === null || account === "")
            return
        if (account !== currentAccount)
            sessionListManager.removeSession(account)
        else if (showEmpty)
            leftContainer.closeSession(account)
        else
            leftContainer.doRemoveSession(account)
    }

    function leaveGroupAndDone(groupid) {
        removeConversation(groupid)
        groupManager.removeData(groupid)
        groupManager.updateIsSync(groupid, false)
    }

    // A group that is gone (dissolved, or the user's own disband): its data
    // and its conversation, whether open or not.
    function removeGroup(groupid) {
        groupManager.removeData(groupid)
        removeConversation(groupid)
    }

    function __removeCurrentGroup() {
        var groupid = sessionManager.currentSessionId
        if (!groupManager.isOwner && !groupManager.isSuper)
            hGlobal.disbandGroupNotifyMember()
        else
            hGlobal.disbandGroupSuccessed()
        removeGroup(groupid)
    }

    // The outcome of adding members to a group, as the service coded it.
    function addGroupMembersResultText(code, status, resultJson) {
        var result = parseJson(resultJson)
        var users = result && result.user instanceof Array ? result.user : []
        var name = users.length === 1 ? contactsManager.getName(String(users[0].id)) : null
        var oneUser = function(text) { return name === null ? null : { failed: text } }
        if (code === -23)
            return { toast: HTr.managersBannedJoin }
        if (code === -16)
            return { failed: HTr.groupMembersFull + (isGroupChat && groupManager.isOwner ? HTr.upgradeGroup : "") }
        if (code === -28)
            return oneUser(HTr.someoneOpenInvitedToGroupVerification(name))
        if (code !== 1)
            return null
        switch (status) {
        case 2: return { toast: HTr.addGroupMembersHaveExisted }
        case 3: return { toast: HTr.addGroupMembersNeedAgreed }
        case 4: return oneUser(HTr.managersBannedSomeoneJoin(name))
        case 6: return oneUser(HTr.managersBannedRepeat)
        case 7: return oneUser(HTr.someoneJoinTooMuchGroups(name))
        case 8: return oneUser(HTr.someoneJoinIsNotFriend(name))
        case 9: return oneUser(HTr.someoneRefusedToJoinGroup(name))
        }
        return null
    }

    function showOutcome(outcome) {
        if (outcome === null)
            return
        if (outcome.toast !== undefined)
            showWarning(outcome.toast)
        else
            hGlobal.addGroupMembersFailedMessage(outcome.failed)
    }

    // Why none of the invited could be added.
    function addGroupMemErrorText(error) {
        if (error.addnum === error.ban)
            return { toast: HTr.managersBannedJoin }
        if (error.addnum === error.limit)
            return { failed: HTr.reachUpperLimitAllInvited }
        if (error.addnum === error.deduplicate)
            return { failed: HTr.managersBannedRepeat }
        if (error.approve > 0)
            return { failed: HTr.someoneApprovepToAdded(error.approve, error.addnum === error.approve) }
        if (error.addnum === error.friend)
            return { failed: HTr.notFriendOfInvitedUsers }
        if (error.addnum === error.black)
            return { failed: HTr.allRefusedToJoinGroup }
        return { failed: HTr.notMeetGroupRules }
    }

    // Opens a group just created and names the members it could not add
    // directly.
    function afterCreateGroupChatSuccessed(groupid, groupname, parentid) {
        openSession(groupid, true)
        var users = groupManager.createGroupUsers
        if (!users || users.length === 0)
            return
        var agree = { count: 0, name: "" }
        var manager = { count: 0, name: "" }
        for (var i = 0; i < users.length; ++i) {
            var status = parseInt(users[i].status)
            var tally = status === HCreateGroupReturnStatus.CreateGroupNeedAgree ? agree
                      : status === HCreateGroupReturnStatus.CreateGroupNeedManager ? manager : null
            if (tally === null)
                continue
            if (tally.count === 0)
                tally.name = contactsManager.getName(String(users[i].id))
            ++tally.count
        }
        var message = ""
        if (manager.count > 0)
            message += manager.name + (manager.count > 1 ? HTr.etc : " ") + HTr.onlyAddedByAdmin
        if (agree.count > 0)
            message += agree.name + (agree.count > 1 ? HTr.etc : " ") + HTr.openNeedAllowedJoin
        if (message !== "")
            hGlobal.createGroupChatResultAlert(message)
    }

    // Multi-select from a message's menu: that message alone is selected.
    function startMultiSelect(id) {
        isMultiSelecting = true
        sessionManager.setSelected(id, true)
        selectedMsgCount = 1
    }

    // Starts a capture unless one shows: the main window is hidden first
    // when asked (never a full-screen one) and given its visibility back
    // when the capture closes.
    function openScreenshot(withoutVordaChat) {
        var capture = screenshotTool.get()
        if (capture.visible)
            return
        var window = sessionListPage.Window.window
        capture.ownerVisibility = window ? window.visibility : Window.Windowed
        if (withoutVordaChat && window && window.visibility !== Window.FullScreen)
            window.hide()
        var at = screenshotButton.mapToGlobal(0, 0)
        capture.openAndPostion(at.x, at.y)
    }

    function quitMultiSelectingStatus() {
        if (isMultiSelecting) {
            isMultiSelecting = false
            sessionManager.reselect()
        }
        var histories = someoneHistoriesPopupWindow.object
        if (histories !== null && histories.isMultiSelecting) {
            histories.isMultiSelecting = false
            historyManager.reselect()
        }
    }

    // True when the text would be refused in this conversation for holding
    // a web address. Each test gets a fresh expression: a global one keeps
    // its position between calls and would let every second text through.
    function isUrlBanned(plain) {
        if (!isGroupChat || isCurrentGroupManager || !groupManager.isBanUrls(sessionManager.currentSessionId))
            return false
        return new RegExp(HSettings.textRegExp.source, "i").test(plain)
                || new RegExp(HSettings.textRegExp1.source).test(plain)
    }

    // The mentioned names of a text, in order.
    function mentionedNames(plain) {
        var names = []
        var mention = new RegExp(HSettings.atSomeoneRegexp.source, "g")
        var match
        while ((match = mention.exec(plain)) !== null) {
            names.push(match[1] === undefined ? "" : match[1])
            if (match[0].length === 0)
                mention.lastIndex++
        }
        return names
    }

    function syncCopy(accounts, plain, totype) {
        if (accounts === undefined || accounts === null || accounts.length === 0)
            return
        var targets = []
        for (var i = 0; i < accounts.length; ++i) {
            if (accounts[i] !== currentAccount)
                targets.push(accounts[i])
        }
        sessionManager.sendSyncTextMsg(targets, plain, totype)
    }

    // Send button or Return: the pictures the input inserted and the text,
    // each once, and only after the text passed the checks; a refused text
    // keeps the input as it is.
    function sendTextMessage() {
        if (checkBan())
            return
        if (!sendButton.enabled || textArea.length === 0)
            return
        var converted = HSettings.htmlTextToPlainTextAndPictures(textArea.text)
        var plain = converted.text
        if (plain !== "" && isUrlBanned(plain)) {
            showWarning(HTr.bannedUrls)
            return
        }
        for (var i = 0; i < converted.pictures.length; ++i)
            sendPicture(converted.pictures[i])
        if (plain !== "") {
            if (syncRow.checked) {
                syncCopy(contactsManager.isSyncAccounts(), plain, HToType.SingleChat)
                syncCopy(groupManager.isSyncAccounts(), plain, HToType.GroupChat)
                syncRow.checked = false
            }
            var atList = hGlobal.atSomebodyList(mentionedNames(plain))
            var atAll = hGlobal.isAtAll()
            sessionManager.sendTextMsg(currentAccount, plain, currentTotype, atAll, atList)
            hGlobal.clearAtSomebodyList()
        }
        setSessionViewToBegin()
        draftsMap.remove(currentAccount)
        draftsMap.draftsChanged()
        textArea.clear()
    }

    function sendFile(fileUrl) {
        if (checkBan() || hGlobal.isDir(fileUrl))
            return
        var path = HSettings.localFileOf(fileUrl)
        if (hGlobal.mimeTypeIsImage(path))
            sendPicture(path)
        else
            sendFileOnly(path)
    }

    function sendFileOnly(fileUrl) {
        if (checkBan())
            return
        if (!HSettings.sendFileIsAllowed) {
            showWarning(HTr.fileNotAllowed)
            return
        }
        sessionManager.sendFileMsg(currentAccount, fileUrl, currentTotype)
        setSessionViewToBegin()
    }

    function sendPicture(fileUrl) {
        if (checkBan())
            return
        if (isGroupChat && !isCurrentGroupManager && groupManager.isBanPics(sessionManager.currentSessionId))
            showWarning(HTr.bannedPictures)
        else
            sessionManager.sendPicMsg(currentAccount, fileUrl, currentTotype)
        setSessionViewToBegin()
    }

    // The URLs of a drop that are sent: none while several rows are being
    // chosen.
    function dropUrls(drop) {
        if (isMultiSelecting || !drop.hasUrls)
            return false
        for (var i = 0; i < drop.urls.length; ++i)
            sendFile(String(drop.urls[i]))
        return true
    }

    function resetUnReadMsgCountForFocusIn() {
        resetUnReadMsgCountForFocusInBase(sessionListManager.unReadMsgCount(currentAccount))
    }

    function resetUnReadMsgCountForFocusInBase(count) {
        if (currentAccount === "")
            return
        if (sessionListView.atYEnd || sessionListView.count === 0) {
            sessionListManager.resetUnReadMsgCount(currentAccount)
        } else if (count > 0) {
            jumpToMessage.show(true, count)
            sessionListManager.resetUnReadMsgCount(currentAccount)
        }
    }

    function getTopMsg() {
        if (!isGroupChat)
            return ""
        return String(groupManager.topmsg).replace(/\[(.+?)\]/g, function(code) {
            return HSettings.getEmojiTextByFormatText(code)
        })
    }

    // The open conversation's title and avatar as the models know them now.
    function titleName() {
        if (currentAccount === "")
            return " "
        var fixed = leftContainer.systemName(currentAccount)
        if (fixed !== "")
            return fixed
        var name = isGroupChat ? groupManager.groupname + "(" + groupManager.memberCount + ")"
                               : contactsManager.getName(currentAccount)
        return name === undefined || name === null ? "" : String(name)
    }

    function titleIcon() {
        if (currentAccount === "")
            return " "
        if (currentAccount === hGlobal.accountVordapayNotify)
            return "qrc:/images/session_page/group_notify_account.png"
        var fixed = leftContainer.systemIcon(currentAccount)
        if (fixed !== "")
            return fixed
        var icon = isGroupChat ? groupManager.groupIcon
                               : contactsManager.updateFinished ? contactsManager.logo : contactsManager.getLogo(currentAccount)
        return icon === undefined || icon === null ? "" : String(icon)
    }

    function refreshTitle() {
        nameTimer.restart()
        iconTimer.restart()
    }

    // Step after every model reset: the right row delegate, the draft of the
    // conversation left and the one opened, and the positioning.
    function afterInitDelegate() {
        sessionListView.updateHeight()
        jumpToMessage.hide()
        warningRect.closeWarning()
        isCurrentAccountLoading = true
        personMovedList = false
        if (globalQMLMediaPlayer.playbackState === 1)
            globalQMLMediaPlayer.stop()
        someoneAtMe.hide()
        if (lastAccount !== "") {
            if (HSettings.htmlTextToPlainDraftsText(textArea.text).trim() !== "")
                draftsMap.put(lastAccount, textArea.text)
            else
                draftsMap.remove(lastAccount)
            draftsMap.draftsChanged()
        }
        textArea.clear()
        var draft = draftsMap.value(currentAccount)
        if (draft !== undefined && draft !== "") {
            textArea.text = draft
            textArea.cursorPosition = textArea.length
        }
        textArea.forceActiveFocus()
        delegateLoadingTimer.restart()
        positionTimer.restart()
        lastAccount = currentAccount
        if (needRemoveAccount !== "") {
            sessionListManager.removeSession(needRemoveAccount)
            needRemoveAccount = ""
        }
        fixedOnTopMessage.text = getTopMsg()
        // The title of the conversation just opened at once, not the last
        // one's until the timers read it again.
        currentName = titleName()
        currentIcon = titleIcon()
        nameTimer.restart()
    }

    // After the list is positioned: the open conversation's last mention of
    // the user brings the @-me pill when it stands out of view (older than
    // the rows shown, or pushed up by the messages after it). Each mention
    // is pointed out once, or counts as seen when it is in view.
    function showAtMeOutOfView() {
        var at = sessionManager.lastAtMe()
        if (!at || at.id === undefined || atMeNoticed[at.id])
            return
        atMeNoticed[at.id] = true
        if (!rowInView(at.index))
            someoneAtMe.show(at.index)
    }

    function rowInView(index) {
        var row = index >= 0 ? sessionListView.itemAtIndex(index) : null
        if (row === null)
            return false
        var top = row.mapToItem(sessionListView, 0, 0).y
        return top + row.height > 0 && top < sessionListView.height
    }

    function checkAtEnded() {
        var atEdge = isNotifyAccount ? sessionListView.atYEnd : sessionListView.atYBeginning
        if (atEdge) {
            if (!sessionManager.noMoreMsg) {
                loadingHistories.visible = true
                loadMoreTimer.restart()
            } else {
                showNomoreTips()
            }
        } else if (!isNotifyAccount && sessionListView.atYEnd) {
            resetUnReadMsgCountForFocusInBase(sessionListManager.unReadMsgCount(currentAccount))
            jumpToMessage.hide()
        }
    }

    function showNomoreTips() {
        if (sessionManager.noMoreMsg && !sessionListView.messageCountChangedNotShowNomore)
            showWarning(isNotifyAccount ? HTr.nomoreNotifications : HTr.nomoreMessages)
        sessionListView.messageCountChangedNotShowNomore = false
    }

    // The row under a point of the list's visible area, in the coordinates
    // of its content.
    function rowAtViewPoint(x, y) {
        return sessionListView.indexAt(sessionListView.contentX + x, sessionListView.contentY + y)
    }

    function doLoadMore() {
        var atEdge = isNotifyAccount ? sessionListView.atYEnd : sessionListView.atYBeginning
        if (!atEdge)
            return
        var index = rowAtViewPoint(20, 8)
        var row = sessionListView.itemAtIndex(index)
        sessionListView.lastLoadMoreMsgIndex = index
        sessionListView.lastLoadMoreMsgOffset = row === null ? 0 : row.y - sessionListView.contentY
        // Set first: the model may add the rows before the call returns.
        sessionListView.callLoadMoreMsg = true
        sessionManager.loadMoreMsg()
    }

    // Drag selection over the rows: the rows call these with points in the
    // list's coordinates.
    function dragSelectPressed(x, y, index) {
        dragSelect.startMouseX = x
        dragSelect.startMouseY = y
        dragSelect.startIndex = index
        dragSelect.visible = false
    }

    function dragSelectMoved(x, y) {
        if (!dragSelect.visible && Math.abs(x - dragSelect.startMouseX) <= 10 && Math.abs(y - dragSelect.startMouseY) <= 10)
            return
        dragSelect.x = Math.min(x, dragSelect.startMouseX)
        dragSelect.y = sessionListView.y + Math.min(y, dragSelect.startMouseY)
        dragSelect.width = Math.abs(x - dragSelect.startMouseX)
        dragSelect.height = Math.abs(y - dragSelect.startMouseY)
        dragSelect.endMouseX = x
        dragSelect.endMouseY = y
        dragSelect.visible = true
    }

    function dragSelectReleased() {
        if (!dragSelect.visible)
            return
        var endIndex = rowAtViewPoint(dragSelect.endMouseX, dragSelect.endMouseY)
        if (endIndex < 0)
            endIndex = dragSelect.endMouseY < dragSelect.startMouseY ? sessionListView.count - 1 : 0
        selectedMsgCount = sessionManager.select(dragSelect.startIndex, endIndex)
        isMultiSelecting = true
        dragSelect.visible = false
    }

    onIsMultiSelectingChanged: {
        if (!isMultiSelecting)
            selectedMsgCount = 0
    }

    onCurrentAccountChanged: {
        sessionListView.userOperateLoadMore = false
        sessionListView.callLoadMoreMsg = false
        loadingHistories.visible = false
        isGetDetailResultFinished = false
        if (someoneHistoriesPopupWindow.object !== null)
            someoneHistoriesPopupWindow.object.close()
        quitMultiSelectingStatus()
        sessionListView.delegate = null
    }

    orientation: Qt.Horizontal
    handleDelegate: Rectangle {
        width: 1
        color: "#E4E4E4"
    }

    HMap {
        id: draftsMap
        signal draftsChanged()
    }

    HSessionListPageLeftContainer {
        id: leftContainer
        objectName: "leftContainer"
        width: HSettings.sessionInfoItemWidth
        Layout.minimumWidth: HSettings.sessionInfoItemWidth
        Layout.maximumWidth: HSettings.sessionInfoMaximumWidth
    }

    Item {
        id: rightContainer
        objectName: "rightContainer"
        Layout.minimumWidth: 470
        Layout.fillWidth: true

        HSessionListPageTitleContainer {
            id: titleContainer
            objectName: "titleContainer"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            height: HSettings.titleBarAreaHeight
            visible: currentAccount !== ""
        }

        SplitView {
            id: inputSplit
            objectName: "inputSplit"
            anchors.top: titleContainer.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            orientation: Qt.Vertical
            visible: currentAccount !== ""
            handleDelegate: Rectangle {
                height: 1
                color: "#E4E4E4"
            }

            Item {
                id: messageArea
                objectName: "messageArea"
                Layout.minimumHeight: 230
                Layout.fillHeight: true
                height: 330

                // Received bubbles are white: the messages stand on grey.
                Rectangle {
                    objectName: "messageAreaBackground"
                    anchors.fill: parent
                    color: "#F5F6F7"
                }

                // The contacts and groups marked for message sync, along the
                // bottom of the messages; the list stands above it.
                HLiveMembersBar {
                    id: liveMembersBar
                    readonly property int shownHeight: visible ? height : 0
                    anchors.left: parent.left
                    anchors.bottom: parent.bottom
                    visible: living && !isNotifyAccount
                    onShownHeightChanged: sessionListView.updateHeight()
                }

                HAlertFixedOnTopMessage {
                    id: fixedOnTopMessage
                    objectName: "fixedOnTopMessage"
                    canUnpin: isCurrentGroupManager
                    anchors.top: parent.top
                    anchors.left: parent.left
                    anchors.right: parent.right
                    height: text !== null && text !== "" ? 28 : 0
                    visible: height > 0
                    onHeightChanged: sessionListView.updateHeight()
                }

                ListView {
                    id: sessionListView
                    objectName: "sessionListView"

                    property int currentTotype: sessionManager.currentSessionType
                    property string currentName: " "
                    property string currentIcon: " "
                    property bool userOperateLoadMore: false
                    property int lastLoadMoreMsgIndex: -1
                    // How far that row's top stood below the top of the view.
                    property real lastLoadMoreMsgOffset: 0
                    property bool callLoadMoreMsg: false
                    property bool messageCountChangedNotShowNomore: false
                    readonly property bool sessionManagerNoMoreMsg: sessionManager.noMoreMsg

                    function updateHeight() {
                        var reserve = isNotifyAccount ? 0 : inputArea.height + fixedOnTopMessage.height + liveMembersBar.shownHeight
                        height = Math.max(0, Math.min(contentHeight, rightContainer.height - HSettings.titleBarAreaHeight - reserve))
                    }

                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: isNotifyAccount ? undefined : parent.bottom
                    anchors.bottomMargin: liveMembersBar.shownHeight
                    anchors.top: isNotifyAccount ? fixedOnTopMessage.bottom : undefined
                    clip: true
                    model: sessionManager
                    interactive: !emptyPage.active
                    // A screen's height of rows kept built: taken from the column, not
                    // from the list's own height, which follows the rows built.
                    cacheBuffer: Qt.platform.os === "windows" ? 0 : Math.max(0, rightContainer.height)
                    verticalLayoutDirection: isNotifyAccount ? ListView.TopToBottom : ListView.BottomToTop
                    boundsBehavior: Flickable.StopAtBounds

                    onContentHeightChanged: {
                        if (!inputSplit.resizing)
                            updateHeight()
                    }
                    onCountChanged: {
                        messageCountChangedNotShowNomore = true
                        if (callLoadMoreMsg) {
                            loadingHistories.visible = false
                            if (lastLoadMoreMsgIndex >= 0) {
                                positionViewAtIndex(lastLoadMoreMsgIndex, ListView.Beginning)
                                contentY -= lastLoadMoreMsgOffset
                            }
                            callLoadMoreMsg = false
                        }
                    }
                    onSessionManagerNoMoreMsgChanged: {
                        if (sessionManagerNoMoreMsg && loadingHistories.visible) {
                            var atEdge = isNotifyAccount ? atYEnd : atYBeginning
                            if (atEdge)
                                showNomoreTips()
                            loadingHistories.visible = false
                        }
                    }
                    onFlickEnded: {
                        if (atYEnd || (atYBeginning && sessionManager.itemCount !== 0))
                            checkAtEnded()
                    }
                    onDraggingChanged: {
                        if (dragging)
                            personMovedList = true
                    }
                    onMovementEnded: {
                        userOperateLoadMore = true
                        var atEdge = isNotifyAccount ? atYEnd : atYBeginning
                        if (!atEdge) {
                            loadingHistories.visible = false
                            callLoadMoreMsg = false
                        }
                        checkAtEnded()
                    }
                    onAtYBeginningChanged: edgeReached()
                    onAtYEndChanged: edgeReached()
                    onActiveFocusChanged: {
                        if (activeFocus && hGlobal.active)
                            resetUnReadMsgCountForFocusIn()
                    }

                    function edgeReached() {
                        if ((atYBeginning || atYEnd) && userOperateLoadMore && count > 0) {
                            userOperateLoadMore = false
                            checkAtEnded()
                        } else if (!atYBeginning && !atYEnd && count > 0) {
                            loadingHistories.visible = false
                        }
                    }

                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.NoButton
                        onWheel: {
                            wheel.accepted = false
                            personMovedList = true
                            if (!wheelTimer.running)
                                wheelTimer.start()
                        }
                    }
                }

                HDragSelectIndictatorArea {
                    id: dragSelect
                    objectName: "dragSelect"
                    property int endMouseX: 0
                    property int endMouseY: 0
                    visible: false
                    color: "#20F1DA08"
                    border.color: HSettings.indicatorColor
                }

                HLoadingHistories {
                    id: loadingHistories
                    objectName: "loadingHistories"
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.top: isNotifyAccount ? undefined : parent.top
                    anchors.bottom: isNotifyAccount ? parent.bottom : undefined
                    anchors.margins: 8
                    visible: false
                }

                DropArea {
                    id: messageDrop
                    objectName: "messageDrop"
                    anchors.fill: parent
                    enabled: currentAccount !== "" && !isNotifyAccount && !isMultiSelecting
                    onEntered: dropToSendTip.visible = true
                    onExited: dropToSendTip.visible = false
                    onDropped: {
                        dropToSendTip.visible = false
                        if (dropUrls(drop))
                            drop.acceptProposedAction()
                    }
                }

                HDropToSendTip {
                    id: dropToSendTip
                    objectName: "dropToSendTip"
                    anchors.fill: parent
                    visible: false
                }

                HAlertJumpToMessage {
                    id: jumpToMessage
                    objectName: "jumpToMessage"
                    anchors.right: parent.right
                    onJumpToClicked: sessionListView.positionViewAtIndex(toNew ? 0 : sessionListView.count - 1,
                                                                          ListView.Contain)
                }

                HAlertSomeoneAtMe {
                    id: someoneAtMe
                    objectName: "someoneAtMe"
                    anchors.right: parent.right
                    y: 60
                    onGotoAtMe: {
                        sessionManager.clearAtFlag(sessionManager.currentSessionId)
                        var index = sessionManager.getToLastAtMessage()
                        if (index >= 0)
                            sessionListView.positionViewAtIndex(index, ListView.Contain)
                    }
                }
            }

            Item {
                id: inputArea
                objectName: "inputArea"
                height: 170
                Layout.minimumHeight: 148
                Layout.maximumHeight: 358
                visible: !isNotifyAccount

                onHeightChanged: {
                    if (inputSplit.resizing && height > 148 && height < 358)
                        sessionListView.updateHeight()
                }

                Row {
                    id: toolBar
                    anchors.left: parent.left
                    anchors.leftMargin: 20
                    anchors.top: parent.top
                    anchors.topMargin: 12
                    spacing: 18

                    HSessionListPageSendEmoji {
                        id: sendEmoji
                        objectName: "sendEmoji"
                        width: 17
                        height: 17
                        onClicked: {
                            if (checkBan())
                                return
                            popup = Qt.createComponent("popups/HEmojiPopupWindow.qml").createObject(sessionListPage)
                            if (popup === null)
                                return
                            // One picker per click, gone once it closes.
                            var created = popup
                            created.closed.connect(function() {
                                if (popup === created)
                                    popup = null
                                created.destroy(1)
                            })
                            popup.showBy(sendEmoji, Qt.rect(0, 0, sendEmoji.width, sendEmoji.height),
                                         HPopupSide.Above)
                        }
                    }

                    HSessionListPageSendFile {
                        id: sendFileButton
                        objectName: "sendFileButton"
                        width: 17
                        height: 17
                        onClicked: {
                            if (!checkBan())
                                fileDialog.setAndOpenDialog(HOpenFileType.SendFile)
                        }
                    }

                    HImageBase {
                        id: screenshotButton
                        objectName: "screenshotButton"
                        width: 17
                        height: 17
                        sourceSize: Qt.size(34, 34)
                        enabled: !hGlobal.dialogShowing
                        source: screenshotArea.containsMouse ? "qrc:/images/session_page/screenshot_highlight.png"
                                                             : "qrc:/images/session_page/screenshot.png"
                        MouseArea {
                            id: screenshotArea
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            // The capture belongs to the screenshot tool; it
                            // answers hGlobal.openScreenshot.
                            onClicked: hGlobal.openScreenshot(false)
                            onContainsMouseChanged: {
                                if (!containsMouse || !screenshotButton.enabled
                                        || (screenshotMenu.object !== null && screenshotMenu.object.opened))
                                    return
                                if (sessionListPage.Window.window
                                        && sessionListPage.Window.window.visibility === Window.FullScreen)
                                    return
                                screenshotMenu.get().open()
                                screenshotMenuTimer.restart()
                            }
                        }
                        // Made on its first showing, over the button.
                        HLazyItem {
                            id: screenshotMenu
                            objectName: "screenshotMenuHolder"
                            anchors.fill: parent
                            component: HScreenshotMenu {
                                objectName: "screenshotMenu"
                                onScreenshot: hGlobal.openScreenshot(false)
                                onScreenshotWithoutVordaChat: hGlobal.openScreenshot(true)
                            }
                        }
                        // The capture window, made at its first use.
                        HLazyItem {
                            id: screenshotTool
                            objectName: "screenshotToolHolder"
                            component: HScreenshot {
                                objectName: "screenshotTool"
                                property int ownerVisibility: Window.Windowed
                                // Closed: the main window is active again with
                                // the keyboard in the input, so that Return
                                // sends what the tool put there.
                                onVisibleChanged: {
                                    if (visible)
                                        return
                                    var window = sessionListPage.Window.window
                                    if (window && window.visibility !== ownerVisibility)
                                        window.visibility = ownerVisibility
                                    if (window)
                                        window.requestActivate()
                                    textArea.forceActiveFocus()
                                }
                                onConfirmed: {
                                    if (fileUrl !== "")
                                        textArea.insertPicture(fileUrl)
                                }
                                onSaveAsResult: showWarning(succeed ? HTr.fileSaveFinished : HTr.fileSaveFailed)
                            }
                        }
                        // The menu goes once neither it nor the button is
                        // under the mouse.
                        Timer {
                            id: screenshotMenuTimer
                            interval: 500
                            onTriggered: {
                                if (screenshotArea.containsMouse || screenshotMenu.object.itemHovered)
                                    restart()
                                else
                                    screenshotMenu.object.close()
                            }
                        }
                    }
                }

                Item {
                    id: syncRow
                    objectName: "syncRow"
                    property bool checked: false
                    readonly property bool allowed: imLoginManager.syncMsgPower === true
                    anchors.right: parent.right
                    anchors.rightMargin: 20
                    anchors.verticalCenter: toolBar.verticalCenter
                    width: syncLine.implicitWidth
                    height: 17

                    Row {
                        id: syncLine
                        spacing: 6
                        anchors.verticalCenter: parent.verticalCenter
                        enabled: syncRow.allowed

                        HImageBase {
                            objectName: "syncCheck"
                            width: 12
                            height: 12
                            anchors.verticalCenter: parent.verticalCenter
                            sourceSize: Qt.size(24, 24)
                            source: syncRow.checked ? "qrc:/images/session_page/sync_has_checked.png"
                                                    : "qrc:/images/session_page/sync_not_checked.png"
                            MouseArea {
                                anchors.fill: parent
                                onClicked: syncRow.checked = !syncRow.checked
                            }
                        }
                        Text {
                            objectName: "syncLabel"
                            anchors.verticalCenter: parent.verticalCenter
                            text: HTr.syncTo
                            font.pixelSize: 11
                            color: syncRow.checked ? "#333333" : "#8E8E93"
                            MouseArea {
                                anchors.fill: parent
                                onClicked: syncRow.checked = !syncRow.checked
                            }
                        }
                        HImageBase {
                            objectName: "syncToContactsButton"
                            width: 14
                            height: 14
                            anchors.verticalCenter: parent.verticalCenter
                            sourceSize: Qt.size(28, 28)
                            source: "qrc:/images/session_page/sync_to_contacts.png"
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: {
                                    if (!syncRow.checked && hConfig.value(HSettings.noMorePromptsNextTimeSyncToImageClicked,
                                                                          HSettings.none) === HSettings.none)
                                        hGlobal.openSyncToContactsCheckedConfirmWindow()
                                    else
                                        hGlobal.openSyncToContactsWindow()
                                }
                            }
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        visible: !syncRow.allowed
                        onClicked: hGlobal.noSyncToContactsPermission()
                    }
                }

                Flickable {
                    id: inputFlick
                    anchors.top: toolBar.bottom
                    anchors.topMargin: 8
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.bottom: sendButton.top
                    anchors.bottomMargin: 6
                    clip: true
                    contentHeight: textArea.implicitHeight
                    boundsBehavior: Flickable.StopAtBounds

                    HTextArea {
                        id: textArea
                        objectName: "textArea"
                        width: inputFlick.width
                        // Fills the input area, so a click under the last
                        // line gives it the focus too.
                        height: Math.max(implicitHeight, inputFlick.height)
                        textFormat: TextEdit.RichText
                        wrapMode: TextEdit.Wrap
                        selectByMouse: true
                        font.pixelSize: 14
                        color: "#333333"
                        background: null
                        maximumLength: hGlobal.textInputUpperLimit
                        canAtSomebody: isGroupChat
                        canPasteImage: true
                        property int atSomebodyFromid: 0
                        property string atSomebodyText: ""

                        onReturnPressed: {
                            if (atSomebodyPopup.object !== null && atSomebodyPopup.object.visible)
                                atSomebodyPopup.object.acceptCurrentIndex()
                            else
                                sendTextMessage()
                        }
                        // Characters cut since the text reached the limit:
                        // the note under the input says how many, without a
                        // box that would take the following keys.
                        property int leftOut: 0
                        onEnteredTooLong: leftOut = isTooLong ? leftOut + lastCut : 0
                        onShowAtSomebody: {
                            forceActiveFocus()
                            atSomebodyText = ""
                            atSomebodyFromid = 0
                            groupManager.searchMembers(sessionManager.currentSessionId, "", 0)
                            var point = inputFlick.mapToItem(rightContainer, cursorRectangle.x, cursorRectangle.y)
                            var popup = atSomebodyPopup.get()
                            popup.canAtAll = isCurrentGroupManager
                            popup.atAllEnabled = true
                            popup.show(point.x, point.y)
                        }
                        // A new text starts the member search from its first
                        // page; only the same text goes on from the stored
                        // cursor.
                        onNeedAtSomebody: {
                            if (somebody !== atSomebodyText) {
                                atSomebodyText = somebody
                                atSomebodyFromid = 0
                            }
                            atSomebodyPopup.get().atAllEnabled = somebody === ""
                            groupManager.searchMembers(sessionManager.currentSessionId, somebody, atSomebodyFromid)
                        }
                        onCloseAtSomebody: closeMemberPicker()
                        onUpPressed: {
                            if (atSomebodyPopup.object !== null)
                                atSomebodyPopup.object.indexUp()
                        }
                        onDownPressed: {
                            if (atSomebodyPopup.object !== null)
                                atSomebodyPopup.object.indexDown()
                        }
                        onActiveFocusChanged: {
                            if (!activeFocus)
                                closeMemberPicker()
                            else if (hGlobal.active)
                                resetUnReadMsgCountForFocusIn()
                        }
                        onCursorRectangleChanged: {
                            if (cursorRectangle.y < inputFlick.contentY)
                                inputFlick.contentY = cursorRectangle.y
                            else if (cursorRectangle.y + cursorRectangle.height > inputFlick.contentY + inputFlick.height)
                                inputFlick.contentY = cursorRectangle.y + cursorRectangle.height - inputFlick.height
                        }
                    }
                }

                Text {
                    id: tooLongNote
                    objectName: "tooLongNote"
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.right: sendTip.left
                    anchors.rightMargin: 9
                    anchors.verticalCenter: sendButton.verticalCenter
                    visible: textArea.leftOut > 0
                    text: HTr.charactersLeftOut(textArea.leftOut, textArea.maximumLength)
                    elide: Text.ElideRight
                    font.pixelSize: 11
                    color: "#EB5F48"
                }

                Text {
                    id: sendTip
                    anchors.right: sendButton.left
                    anchors.rightMargin: 9
                    anchors.verticalCenter: sendButton.verticalCenter
                    text: HTr.sendTip
                    font.pixelSize: 11
                    color: "#C5C5C5"
                }

                Rectangle {
                    id: sendButton
                    objectName: "sendButton"
                    readonly property bool enabledToSend: textArea.getText(0, textArea.length).replace(/\s/g, "") !== ""
                    enabled: enabledToSend
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 8
                    width: 60
                    height: 27
                    radius: 3
                    color: sendArea.pressed ? "#CACACA" : "white"
                    border.width: 1
                    border.color: "#EEEEEE"
                    opacity: enabled ? 1 : 0.5

                    Text {
                        anchors.centerIn: parent
                        text: HTr.send
                        font.pixelSize: 12
                        color: sendButton.enabled ? "#333333" : "#C5C5C5"
                    }
                    MouseArea {
                        id: sendArea
                        anchors.fill: parent
                        onClicked: sendTextMessage()
                    }
                }

                DropArea {
                    id: inputDrop
                    objectName: "inputDrop"
                    anchors.fill: parent
                    enabled: currentAccount !== "" && !isMultiSelecting
                    onEntered: dropToPasteOrSend.visible = true
                    onExited: dropToPasteOrSend.visible = false
                    onDropped: {
                        dropToPasteOrSend.visible = false
                        if (dropUrls(drop)) {
                            drop.acceptProposedAction()
                        } else if (drop.hasText) {
                            textArea.dropText(drop.text)
                            drop.acceptProposedAction()
                        }
                    }
                }

                HDropToPasteOrSend {
                    id: dropToPasteOrSend
                    objectName: "dropToPasteOrSend"
                    anchors.fill: parent
                    visible: false
                }

                HMultiSelectOptions {
                    id: multiSelectOptions
                    objectName: "multiSelectOptions"
                    anchors.fill: parent
                    visible: isMultiSelecting
                }
            }
        }

        HSessionListPageEmpty {
            id: emptyPage
            objectName: "emptyPage"
            anchors.fill: parent
        }

        HLazyItem {
            id: atSomebodyPopup
            objectName: "atSomebodyPopupHolder"
            anchors.fill: parent
            component: HAtSomebodyPopupWindow {
                objectName: "atSomebodyPopup"
                anchors.fill: parent
                visible: false
                onAcceptCurrentIndex: textArea.forceActiveFocus()
            }
        }

        HLazyItem {
            id: someoneHistoriesPopupWindow
            objectName: "someoneHistoriesPopupWindowHolder"
            component: HSomeoneHistoriesPopupWindow {
                objectName: "someoneHistoriesPopupWindow"
            }
        }

        HLazyItem {
            id: groupSettingsDrawer
            objectName: "groupSettingsDrawerHolder"
            anchors.top: titleContainer.bottom
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            component: HGroupSettingsDrawer {
                objectName: "groupSettingsDrawer"
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                onWaring: sessionListPage.showWarning(waringInfo)
            }
        }

        HLazyItem {
            id: singleSettingsDrawer
            objectName: "singleChatDrawerHolder"
            anchors.top: titleContainer.bottom
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            component: HSingleChatDrawer {
                objectName: "singleChatDrawer"
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                onWaring: sessionListPage.showWarning(waringInfo)
            }
        }

        // The menus of the message rows, one of each for the whole list;
        // the message and file menus are made on their first opening.
        HLazyItem {
            id: chatItemMenu
            objectName: "chatItemMenuHolder"
            anchors.fill: parent
            component: HChatItemMenu {
                objectName: "chatItemMenu"
                onSaveFinished: showWarning(succeeded ? HTr.fileSaveFinished : HTr.fileSaveFailed)
                onMultiSelectTriggered: startMultiSelect(modelId)
            }
        }

        HNotificationItemMenu {
            id: notificationItemMenu
            objectName: "notificationItemMenu"
        }

        HLazyItem {
            id: fileOpenOptionsMenu
            objectName: "fileOpenOptionsMenuHolder"
            anchors.fill: parent
            component: HFileOpenOptionsMenu {
                objectName: "fileOpenOptionsMenu"
            }
        }

        // The one player of the voice messages; it also opens the files,
        // pictures and links of the rows.
        HGlobalQMLMediaPlayer {
            id: globalQMLMediaPlayer
            objectName: "globalQMLMediaPlayer"
        }

        HWarningTip {
            id: warningRect
            objectName: "warningRect"
        }
    }

    Timer {
        id: delegateSwitchTimer
        interval: 10
        onTriggered: {
            if (currentAccount === hGlobal.accountGroupNotify) {
                sessionListView.delegate = groupNotifyDelegate
                hGlobal.hasNewGroupNotify = false
            } else if (currentAccount === hGlobal.accountOfficialNotify) {
                sessionListView.delegate = officialNotifyDelegate
            } else {
                sessionListView.delegate = sessionDelegate
            }
            afterInitDelegate()
        }
    }

    Timer {
        id: delegateLoadingTimer
        interval: 330
    }

    Timer {
        id: positionTimer
        objectName: "positionTimer"
        interval: 200
        onTriggered: {
            // Due for the conversation left, after a switch whose rows are
            // not shown yet (a busy machine runs timers late): nothing to
            // place, and its @-me check would count the mention of the
            // conversation opened as seen. The switch places the rows.
            if (sessionListView.delegate === null)
                return
            if (delegateLoadingTimer.running) {
                restart()
                return
            }
            sessionListView.updateHeight()
            if (!(isCurrentAccountLoading && personMovedList))
                sessionListView.positionViewAtIndex(0, ListView.Contain)
            isCurrentAccountLoading = false
            showAtMeOutOfView()
            readMarkingTimer.restart()
        }
    }

    Timer {
        id: readMarkingTimer
        interval: 300
        onTriggered: {
            sessionManager.setAllMessageRead(currentAccount, currentTotype)
            sessionManager.updateUnReadMsgCount()
            sessionManager.clearAtFlag(lastAccount)
        }
    }

    Timer {
        id: loadMoreTimer
        objectName: "loadMoreTimer"
        interval: 1000
        onTriggered: doLoadMore()
    }

    Timer {
        id: wheelTimer
        interval: 500
        onTriggered: checkAtEnded()
    }

    // The title and avatar are read again a few times after the models
    // announced news: the details arrive in steps.
    HMultiTimesTimer {
        id: nameTimer
        interval: 500
        startTimes: 10
        onMultiTriggered: {
            var name = titleName()
            if (name !== currentName)
                currentName = name
            iconTimer.restart()
        }
    }

    HMultiTimesTimer {
        id: iconTimer
        interval: 500
        startTimes: 10
        onMultiTriggered: {
            var icon = titleIcon()
            if (icon !== currentIcon)
                currentIcon = icon
        }
    }

    Timer {
        id: createGroupErrorTimer
        property string message: ""
        interval: 500
        onTriggered: showWarning(message)
    }

    Timer {
        id: friendDeletedTimer
        interval: 800
        onTriggered: showWarning(HTr.delFriendSuccessed)
    }

    Component {
        id: sessionDelegate
        HSessionDelegate {
            onLoaded: delegateLoadingTimer.restart()
        }
    }

    Component {
        id: groupNotifyDelegate
        HSessionListPageGroupNotificationViewDelegate {}
    }

    Component {
        id: officialNotifyDelegate
        HSessionListPageOfficialNotificationViewDelegate {}
    }

    Connections {
        target: sessionManager
        ignoreUnknownSignals: true
        function onModelReset() { delegateSwitchTimer.restart() }
        function onListViewToEnd() { positionTimer.restart() }
        function onNeedReloadMsg(account) {
            if (account === currentAccount) {
                sessionManager.resetStatus()
                sessionManager.loadMoreMsg()
            }
        }
        function onDownloadHistoryFinished() { loadingHistories.visible = false }
        function onDestroyGroupNotify(groupid) { removeGroup(groupid) }
        function onAtMsgNotify(account, name, logo, atFlag) {
            if (atFlag > 0)
                hGlobal.showDesktopAtMessage(name, atFlag === 1 ? HTr.atMe : HTr.atAll, account)
        }
        function onSendFailed(reason) {
            if (reason === HSendFailedReason.LowerLimit)
                showWarning(HTr.fileIsLowerLimit)
            else if (reason === HSendFailedReason.UpperLimit)
                showWarning(HTr.fileIsUpperLimit)
        }
    }

    Connections {
        target: sessionListManager
        ignoreUnknownSignals: true
        function onCurrentSessionUnReadMsgReceived(unReadMsgCount) { resetUnReadMsgCountForFocusInBase(unReadMsgCount) }
        function onSetTopSessionExceedAllowMaximum() { showWarning(HTr.toppedSessionsHasReachedLimit) }
        function onDelFriendSignal(accounts) {
            for (var i = 0; i < accounts.length; ++i)
                removeConversation(accounts[i], true)
        }
    }

    Connections {
        target: contactsManager
        ignoreUnknownSignals: true
        function onGetDetailResult(result) {
            isGetDetailResultFinished = !isGroupChat
            refreshTitle()
        }
        function onUpdateFinishedChanged() {
            if (contactsManager.updateFinished)
                refreshTitle()
        }
        // A remark taken is the friend's name in the title at once.
        function onSetRemarkResult(result) {
            if (result === 0)
                currentName = titleName()
        }
        function onAddBlackResult(result) { showWarning(result === 0 ? HTr.addBlackResultOk : HTr.addBlackResultFailed) }
        function onRemoveBlackResult(result) {
            showWarning(result === 0 ? HTr.removeBlackResultOk : HTr.removeBlackResultFailed)
        }
        // The reply names the friend it deleted: a conversation opened
        // meanwhile is not the one that goes.
        function onDelFriendResult(result) {
            var reply = parseJson(result)
            if (reply === null || reply.code !== 1) {
                showWarning(reply === null ? "" : String(reply.msg))
                return
            }
            var account = reply.account === undefined ? "" : String(reply.account)
            if (account === "")
                return
            removeConversation(account, true)
            groupManager.removeData(account)
            contactsManager.removeData(account)
            contactsManager.updateUsersInfo()
            friendDeletedTimer.restart()
        }
        function onAddFriendResult(result) {
            var reply = parseJson(result)
            if (reply === null || reply.code !== 1)
                showWarning(reply === null ? "" : String(reply.msg))
            else
                showWarning(HTr.sendRequestToBeAFriendSuccessfully)
        }
    }

    Connections {
        target: groupManager
        ignoreUnknownSignals: true
        function onSearchMembersResult(result, fromid) {
            if (result === 0)
                textArea.atSomebodyFromid = fromid
        }
        function onTopmsgChanged() { fixedOnTopMessage.text = getTopMsg() }
        function onCurrentGroupMembersChanged() {
            if (isGroupChat)
                refreshTitle()
        }
        function onGetGroupInfoResult(result, groupid) {
            if (result === 0 && groupid === currentAccount)
                refreshTitle()
        }
        function onMemberCountChanged() { nameTimer.restart() }
        function onGroupnameChanged() { nameTimer.restart() }
        function onGroupIconChanged() {
            if (isGroupChat)
                iconTimer.restart()
        }
        // Someone else dissolved a group: that group's conversation goes;
        // the open one with the notice that it was disbanded.
        function onGroupDissolvedNotify(groupid) {
            if (groupid === currentAccount)
                __removeCurrentGroup()
            else
                removeGroup(groupid)
        }
        function onLeaveGroupNotify(groupid) {
            var drawer = groupSettingsDrawer.object
            if (groupid === currentAccount && chatTabShown && !(drawer !== null && drawer.iWantToLeaveThisGroup)) {
                hGlobal.notGroupMember()
            } else {
                leaveGroupAndDone(groupid)
                if (drawer !== null)
                    drawer.iWantToLeaveThisGroup = false
            }
        }
        function onAddGroupMemResultError(errorJson) {
            var error = parseJson(errorJson)
            if (error !== null && parseInt(error.count) === 0)
                showOutcome(addGroupMemErrorText(error))
        }
        function onCreateGroupResult(result, groupid, groupname, parentid, code, errormsg) {
            if (code !== 1 && code !== undefined) {
                createGroupErrorTimer.message = errormsg
                createGroupErrorTimer.restart()
            }
        }
    }

    Connections {
        target: typeof fileDialog === "undefined" ? null : fileDialog
        ignoreUnknownSignals: true
        function onAcceptedAndVerified() {
            if (fileDialog.openFileType !== HOpenFileType.SendFile)
                return
            var urls = fileDialog.fileUrls.length > 0 ? fileDialog.fileUrls : [fileDialog.fileUrl]
            for (var i = 0; i < urls.length; ++i)
                sendFile(String(urls[i]))
        }
    }

    Connections {
        target: hGlobal
        ignoreUnknownSignals: true
        function onEmojiClicked(emoji) {
            textArea.insert(textArea.cursorPosition, HSettings.getHtmlTextByName(emoji))
            textArea.forceActiveFocus()
        }
        function onEmojiGifClicked(emojiGif) {
            sessionManager.sendGifMsg(currentAccount, emojiGif, currentTotype)
            setSessionViewToBegin()
        }
        function onOpenScreenshot(withoutVordaChat) { openScreenshot(withoutVordaChat) }
        function onSendFileOnly(url) { sendFileOnly(url) }
        function onSendPicture(fileName) { sendPicture(fileName) }
        function onFileFormatError() { showWarning(HTr.formatErrorTip) }
        function onForwardFinished() {
            positionTimer.restart()
            quitMultiSelectingStatus()
        }
        function onEscapePressed() {
            closeMemberPicker()
            quitMultiSelectingStatus()
        }
        function onAddGroupMembersResultStatus(code, status, resultJson) {
            textArea.forceActiveFocus()
            showOutcome(addGroupMembersResultText(code, status, resultJson))
        }
        function onDeleteGroupMembersSuccessed() {
            textArea.forceActiveFocus()
            showWarning(HTr.delGroupMembersSuccessed)
        }
        // The recalled text goes back where the cursor stands, and the input
        // takes the keyboard with the cursor after it: the link clicked
        // holds neither.
        function onReeditRecallMessage(reeditText) {
            var at = textArea.cursorPosition
            var before = textArea.length
            textArea.insert(at, HSettings.plainTextToHtmlTextBase(textArea, reeditText, false, false))
            textArea.cursorPosition = at + textArea.length - before
            textArea.forceActiveFocus()
        }
        function onPositionToUnReadSession() {
            leftContainer.positionViewAtIndex(sessionListManager.getNextUnReadIndex(), ListView.SnapPosition)
        }
        function onShowSomeoneHistoriesPopupWindow(account) { someoneHistoriesPopupWindow.get().open(account) }
        function onNotGroupMemberKnown() { leaveGroupAndDone(currentAccount) }
        function onDisbandGroupSuccessed() { removeGroup(sessionManager.currentSessionId) }
        function onSyncToContactsCheckedConfirmOKClicked() { syncRow.checked = true }
        function onCurrentPageIndexChanged(pageIndex) { chatTabShown = pageIndex === 0 }
        function onNetworkDisconnectWarning() { showWarning(HTr.networkDisconnect) }
        function onAgreedToCanceledFixedOnTop() { groupManager.removeGroupInfoTopmsg(sessionManager.currentSessionId) }
        function onWindowAcitveChanged(active) {
            if (active)
                resetUnReadMsgCountForFocusIn()
        }
    }
}
