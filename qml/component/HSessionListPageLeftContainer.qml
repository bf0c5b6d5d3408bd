import QtQuick 2.9
import QtQuick.Controls 2.2
import HGlobal 1.0
import "../commons"
import "../popups"
import "../settings"
import "../translator"

// The left column of the chat page: the search bar with the add button, and
// the conversation list over sessionListManager with its row menu. It lives
// inside the chat page and uses the page's properties and functions
// (currentAccount, currentTotype, currentName, currentIcon,
// needRemoveAccount, draftsMap, textArea, setSessionViewToBegin(),
// getIsNotifyAccount(), groupNotifyJsonParse(), the two settings drawers)
// and the main window's searchResultView directly.
Item {
    id: leftContainer
    objectName: "sessionListPageLeftContainer"

    readonly property int maximumWidth: 350
    // The main window's tab: the search bar is writable on the chat tab only.
    property int pageIndex: HPageIndex.ChatPage
    // Bumped on draftsMap.draftsChanged so that rows read their drafts again.
    property int draftsRevision: 0
    readonly property alias sessionList: sessionList
    readonly property alias sessionListMenu: sessionListMenu
    readonly property alias searchBar: searchBar
    // The fields a row shows, with the values of a row without conversation.
    readonly property var emptyRow: ({ account: "", name: "", icon: "", totype: HToType.SingleChat, title: 0,
                                       authType: -1, crownType: -1, champflag: 0, sendtime: "", msgtype: 0,
                                       content: "", remark: "", revokeflag: 0, fromName: "", atflag: 0,
                                       unReadMsgCount: 0, isMute: false, topFlag: false, parentName: "" })
    // The medium fonts of the rows, made once: a row that sets the weight
    // of its own font pays a type lookup of the weight for each label.
    readonly property font rowNameFont: Qt.font({ pixelSize: 14, weight: Font.Medium })
    readonly property font rowPreviewFont: Qt.font({ pixelSize: 12, weight: Font.Medium })

    signal setCurrentAccountName(string accountName)
    signal setCurrentAccountIcon(string accountIcon)

    function setCurrentAccount(account, isGroup) {
        setCurrentAccountBase(account, isGroup, true, 0)
    }

    function setCurrentAccountBase(account, isGroup, isFromContact, pos) {
        setCurrentAccountWithNameAndIconBase(account, isGroup, isFromContact, "", "", pos)
    }

    function setCurrentAccountWithNameAndIcon(account, isGroup, name, icon) {
        setCurrentAccountWithNameAndIconBase(account, isGroup, true, name, icon, 0)
    }

    function setCurrentAccountWithNameAndIconBase(account, isGroup, isFromContact, name, icon, pos) {
        if (account !== currentAccount)
            closeDrawers()
        currentAccount = account
        sessionManager.entrySession(account, isGroup ? HToType.GroupChat : HToType.SingleChat, isFromContact, name, icon)
        sessionList.positionViewAtIndex(pos, ListView.Contain)
        if (isGroup)
            groupManager.getGroupInfo(account)
        else
            contactsManager.getDetail(account)
    }

    function setCurrentAccountAndDelayOpenSettings(account, isGroup) {
        setCurrentAccountBase(account, isGroup, false, sessionListManager.getSessionIndex(account))
        openSettingsTimer.isGroup = isGroup
        openSettingsTimer.restart()
    }

    // Drops a conversation: opens a neighbour first (the page removes the row
    // once that one is shown), or empties a list of one. Deleted friends and
    // left groups come here too; one without a row changes nothing.
    function doRemoveSession(removeAccount) {
        if (sessionListManager.getSessionIndex(removeAccount) < 0)
            return
        needRemoveAccount = removeAccount
        var count = sessionListManager.itemCount
        if (count > 1) {
            for (var i = 1; ; ++i) {
                var v = Math.max(0, Math.min(i, count - 1))
                if (sessionListManager.getSessionAccount(v) !== removeAccount) {
                    openRow(v)
                    return
                }
                if (v === count - 1) {
                    openRow(Math.max(v - 1, 0))
                    return
                }
            }
        }
        if (removeAccount !== "")
            sessionListManager.wipeData()
        closeDrawers()
        currentAccount = ""
    }

    // Drops the open conversation and shows none in its place.
    function closeSession(removeAccount) {
        sessionListManager.removeSession(removeAccount)
        closeDrawers()
        currentAccount = ""
    }

    function openRow(index) {
        setCurrentAccountBase(sessionListManager.getSessionAccount(index),
                              sessionListManager.getSessionTotype(index) === HToType.GroupChat, false, index)
    }

    function positionViewAtIndex(index, position) {
        sessionList.positionViewAtIndex(index, position)
    }

    // The fixed name and picture of a notification account ("" and the row's
    // own for the others).
    function systemName(account) {
        if (account === hGlobal.accountGroupNotify)
            return HTr.groupNotification
        if (account === hGlobal.accountOfficialNotify)
            return HTr.officialNotification
        if (account === hGlobal.accountVordapayNotify)
            return HTr.vordaPayNotification
        return ""
    }

    function systemIcon(account) {
        if (account === hGlobal.accountGroupNotify)
            return "qrc:/images/session_page/group_notify_account.png"
        if (account === hGlobal.accountOfficialNotify)
            return "qrc:/images/session_page/official_notify_account.png"
        if (account === hGlobal.accountVordapayNotify)
            return "qrc:/images/session_page/vordapay_notify_account.png"
        return ""
    }

    function rowName(row) {
        var fixed = systemName(row.account)
        return fixed !== "" ? fixed : row.name
    }

    function rowIcon(row) {
        var fixed = systemIcon(row.account)
        return fixed !== "" ? fixed : row.icon
    }

    function bracketed(text) {
        return "[" + text + "]"
    }

    function shareText(content) {
        var share
        try {
            share = JSON.parse(content)
        } catch (error) {
            return HTr.unknownTypeMessage
        }
        switch (share !== null && typeof share === "object" ? share.type : undefined) {
        case HShareType.News: return bracketed(HTr.news)
        case HShareType.VordaCard: return bracketed(HTr.vordaCard)
        case HShareType.Product: return bracketed(HTr.product)
        case HShareType.Project: return bracketed(HTr.project)
        case HShareType.Circle: return bracketed(HTr.circle)
        case HShareType.Author: return bracketed(HTr.subscription)
        case HShareType.Agency: return bracketed(HTr.investmentAgency)
        case HShareType.Activity: return bracketed(HTr.activity)
        case HShareType.Quickly: return bracketed(HTr.flashExchange)
        case HShareType.External: return bracketed(HTr.externalShare)
        }
        return HTr.unknownTypeMessage
    }

    // The preview line of a row (without its tag), by conversation and
    // message type.
    function previewText(row) {
        if (row.account === hGlobal.accountGroupNotify)
            return row.content !== "" ? groupNotifyJsonParse(row.content) : ""
        if (row.account === hGlobal.accountOfficialNotify)
            return row.content
        if (row.account === hGlobal.accountVordapayNotify)
            return HTr.vordaPayNotification
        if (row.revokeflag === 1)
            return row.remark
        var prefix = row.totype === HToType.GroupChat ? row.fromName : ""
        switch (row.msgtype) {
        case HMessageType.Notify:
        case HMessageType.GroupNotify:
        case HMessageType.Revoke:
            return row.content
        case HMessageType.Picture:
        case HMessageType.Gif:
            return prefix + bracketed(HTr.picture)
        case HMessageType.File: return prefix + bracketed(HTr.file)
        case HMessageType.Audio: return prefix + bracketed(HTr.audio)
        case HMessageType.Video: return prefix + bracketed(HTr.video)
        case HMessageType.Red: return prefix + bracketed(HTr.redEnvelope)
        case HMessageType.KLine: return prefix + bracketed(HTr.quotes)
        case HMessageType.Share: return prefix + shareText(row.content)
        case HMessageType.Transfer: return prefix + bracketed(HTr.transfer)
        case HMessageType.HExchange: return prefix + bracketed(HTr.flashExchange)
        case HMessageType.HLocation: return prefix + bracketed(HTr.location)
        case HMessageType.Message:
            return row.content === "" ? "" : prefix + HSettings.emojiCodesAsText(hGlobal.localGroupNotice(row.content))
        }
        return prefix + HTr.unknownTypeMessage
    }

    // The draft's plain text of a conversation that is not open; "" when
    // none. Bindings pass draftsRevision so that they read it again.
    function draftText(account, revision) {
        if (account === currentAccount || !draftsMap.containsKey(account))
            return ""
        return HSettings.htmlTextToPlainDraftsText(draftsMap.value(account)).trim()
    }

    // The red tag before the preview: the @ marks win over a draft. The
    // texts of the someone-@-me and draft tags hold their brackets.
    function tagText(row, draft) {
        if (row.atflag === 1)
            return HTr.someoneAtMe
        if (row.atflag === 2)
            return bracketed(HTr.atAll)
        if (row.atflag > 0)
            return "[]"
        return draft !== "" ? HTr.draft : ""
    }

    function openMenu(row) {
        sessionListMenu.currentAccount = row.account
        sessionListMenu.topFlag = row.topFlag
        sessionListMenu.canTop = sessionListManager.toppedSessionCount < hConfig.maxTopSessionSize
        sessionListMenu.totype = row.totype
        sessionListMenu.donotDisturb = row.isMute
        sessionListMenu.markedAsReadVisible = row.unReadMsgCount > 0
        sessionListMenu.popup()
    }

    function chooseRow(index, row) {
        sessionList.clickedAccount = row.account
        if (row.account !== currentAccount) {
            setCurrentAccountName(rowName(row))
            setCurrentAccountIcon(rowIcon(row))
            setCurrentAccountBase(row.account, row.totype === HToType.GroupChat, false, index)
        }
        textArea.forceActiveFocus()
    }

    width: HSettings.sessionInfoItemWidth

    Timer {
        id: openSettingsTimer
        property bool isGroup: false
        interval: 200
        onTriggered: {
            if (isGroup)
                groupSettingsDrawer.get().trigered()
            else
                singleSettingsDrawer.get().trigered()
        }
    }

    Timer {
        id: searchTimer
        interval: 100
        onTriggered: {
            var position = sessionList.mapToItem(searchResultView.parent, 0, 0)
            searchResultView.show(searchBar.text, position.x, position.y, sessionList)
        }
    }

    // The search view belongs to the main window.
    Connections {
        target: typeof searchResultView === "undefined" ? null : searchResultView
        function onNeedClearText() {
            searchBar.clear()
        }
    }

    Connections {
        target: draftsMap
        function onDraftsChanged() {
            ++leftContainer.draftsRevision
        }
    }

    Connections {
        target: hGlobal
        function onCurrentPageIndexChanged(pageIndex) {
            leftContainer.pageIndex = pageIndex
        }
    }

    Connections {
        target: imLoginManager
        function onIsReloginChanged() {
            if (!imLoginManager.isRelogin && currentAccount !== "")
                setCurrentAccountWithNameAndIconBase(currentAccount, currentTotype === HToType.GroupChat, false,
                                                     currentName, currentIcon,
                                                     sessionListManager.getSessionIndex(currentAccount))
        }
    }

    Connections {
        target: groupManager
        function onGetGroupInfoResult(result, groupid) {
            if (result === 0 && groupid === currentAccount && groupManager.role === 0)
                hGlobal.notGroupMember()
        }
    }

    Item {
        id: titleArea
        width: parent.width
        height: HSettings.titleBarAreaHeight

        HSearchBar {
            id: searchBar
            objectName: "sessionSearchBar"
            functionIsDeveloping: false
            width: 174
            height: 33
            x: 18
            anchors.verticalCenter: parent.verticalCenter
            readOnly: leftContainer.pageIndex !== HPageIndex.ChatPage
            onTextChanged: {
                if (text) {
                    searchTimer.restart()
                } else {
                    searchTimer.stop()
                    searchResultView.close()
                }
            }
            onReturnPressed: searchResultView.returnPressed()
            onDownPressed: searchResultView.downPressed()
            onUpPressed: searchResultView.upPressed()
        }

        HAddButton {
            objectName: "sessionAddButton"
            anchors.right: parent.right
            anchors.rightMargin: 18
            anchors.verticalCenter: parent.verticalCenter
        }

        Rectangle {
            width: parent.width
            height: 1
            anchors.bottom: parent.bottom
            color: "#E4E4E4"
        }
    }

    ListView {
        id: sessionList
        objectName: "sessionList"

        property string clickedAccount: ""

        anchors.top: titleArea.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        currentIndex: -1
        highlightFollowsCurrentItem: false
        boundsBehavior: Flickable.StopAtBounds
        model: sessionListManager
        enabled: count > 0 && (typeof searchResultView === "undefined" || !searchResultView.visible)
        ScrollBar.vertical: HVerticalScrollBar {}

        // The list makes every visible row at once when it fills, so a row
        // holds few objects and few bindings: plain labels at fixed places,
        // and one mouse area that also takes the clicks of the remove cross
        // and of the badge.
        delegate: Rectangle {
            id: row

            readonly property var entity: HSettings.plainRow(model.modelData, emptyRow)
            readonly property string account: entity.account
            readonly property bool isNotify: getIsNotifyAccount(account)
            readonly property bool isGroup: entity.totype === HToType.GroupChat
            readonly property string draft: draftText(account, leftContainer.draftsRevision)
            readonly property string preview: draft !== "" && entity.atflag <= 0 ? draft : previewText(entity)
            readonly property bool hovered: rowArea.containsMouse
            readonly property int unread: entity.unReadMsgCount
            // The badge at the right edge: the notification dot, the 99+
            // picture, the pill or nothing.
            readonly property real badgeX: width - 12 - (isNotify ? 8 : unread > 99 ? 20 : unread > 0 ? pill.width : 0)

            // The remove cross answers 4 px around itself, while it shows.
            function onCross(x, y) {
                return removeCross.visible && x >= removeCross.x - 4 && x < removeCross.x + removeCross.width + 4
                        && y >= removeCross.y - 4 && y < removeCross.y + removeCross.height + 4
            }

            // The badge of the open conversation scrolls to the newest message.
            function onBadge(x, y) {
                return account === currentAccount && unread > 0 && x >= badgeX && x < width - 12
                        && y >= 38 && y < 53
            }

            objectName: "sessionRow_" + account
            width: ListView.view.width
            height: entity.parentName !== "" ? 80 : 64
            color: account === currentAccount ? "#F5F6F7" : hovered ? "#FAFAFA" : "#FFFFFF"

            MouseArea {
                id: rowArea
                width: row.width
                height: row.height
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onEntered: sessionList.currentIndex = index
                onExited: sessionList.currentIndex = -1
                onClicked: {
                    if (mouse.button === Qt.RightButton)
                        openMenu(row.entity)
                    else if (row.onCross(mouse.x, mouse.y))
                        doRemoveSession(row.account)
                    else if (row.onBadge(mouse.x, mouse.y))
                        setSessionViewToBegin()
                    else
                        chooseRow(index, row.entity)
                }
                // The cross and the badge take a second click as one more
                // click.
                onDoubleClicked: {
                    if (mouse.button !== Qt.LeftButton)
                        return
                    if (row.onCross(mouse.x, mouse.y))
                        doRemoveSession(row.account)
                    else
                        setSessionViewToBegin()
                }
            }

            HImageBase {
                id: removeCross
                objectName: "rowRemove"
                x: 5
                // Centred as an anchor centres an odd height.
                y: row.height / 2 - 4
                width: 7
                height: 7
                visible: row.hovered
                sourceSize: Qt.size(14, 14)
                source: !visible ? "" : row.onCross(rowArea.mouseX, rowArea.mouseY)
                                        ? "qrc:/images/session_page/remove_highlight.png"
                                        : "qrc:/images/session_page/remove.png"
            }

            HRoundImage {
                id: avatar
                objectName: "rowAvatar"
                x: 18
                y: 12
                width: 40
                height: 40
                source: rowIcon(row.entity)
                authtype: row.isGroup ? -1 : row.entity.authType
                crowntype: row.isGroup ? -1 : row.entity.crownType
                champflag: row.isGroup ? 0 : row.entity.champflag

                HOfficialIndicatorVorda {
                    x: 25
                    y: 25
                    visible: row.isGroup && row.entity.title === 1
                }
            }

            Text {
                id: timeText
                objectName: "rowTime"
                x: row.width - 12 - width
                y: 14
                font.pixelSize: 12
                color: "#8E8E93"
                textFormat: Text.PlainText
                text: HSettings.dayTimeText(row.entity.sendtime, HSettings.nowMs)
            }

            // A notification account's name is centred when it has no
            // preview; a group's name is followed by the group marker.
            Text {
                id: nameText
                objectName: "rowName"
                x: 68
                y: row.isNotify && row.preview === "" ? (row.height - height) / 2 : 12
                width: timeText.x - x - 8 - (groupMarker.visible ? groupMarker.width + 4 : 0)
                font: leftContainer.rowNameFont
                color: "#333333"
                elide: Text.ElideMiddle
                textFormat: Text.PlainText
                text: rowName(row.entity)
            }

            HImageBase {
                id: groupMarker
                objectName: "rowGroupMarker"
                // Right after the name's own width, or after its box when
                // the name is elided.
                x: !visible ? 0 : nameText.x + 4 + (nameText.truncated ? nameText.width
                                                  : Math.min(Math.ceil(nameText.contentWidth) + 1, nameText.width))
                width: 16
                height: 11
                anchors.verticalCenter: nameText.verticalCenter
                visible: row.isGroup && !row.isNotify
                sourceSize: Qt.size(32, 22)
                source: visible ? "qrc:/images/session_page/group_marker.png" : ""
            }

            // The tag and the preview share the line up to the badge.
            Text {
                id: tagLabel
                objectName: "rowTag"
                x: 68
                y: 36
                font: leftContainer.rowPreviewFont
                color: "#F7334B"
                textFormat: Text.PlainText
                text: tagText(row.entity, row.draft)
            }

            Text {
                objectName: "rowPreview"
                x: 68 + tagLabel.width
                y: 36
                width: (muteMark.visible ? muteMark.x : row.badgeX) - 8 - x
                font: leftContainer.rowPreviewFont
                color: "#8E8E93"
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
                text: row.preview.replace(/\s*\n\s*/g, " ")
            }

            Text {
                objectName: "rowSubGroup"
                x: 68
                y: 56
                width: row.width - x - 12
                visible: row.entity.parentName !== ""
                font.pixelSize: 12
                color: "#8E8E93"
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: visible ? HTr.mainGroup + ": " + row.entity.parentName : ""
            }

            // A muted conversation says so, with or without unread messages.
            HImageBase {
                id: muteMark
                objectName: "rowMuteMark"
                x: row.badgeX - (row.badgeX < row.width - 12 ? 4 : 0) - width
                y: 39
                width: 12
                height: 12
                visible: !row.isNotify && row.entity.isMute
                sourceSize: Qt.size(24, 24)
                source: visible ? "qrc:/images/session_page/mute_mark.png" : ""
            }

            Rectangle {
                id: pill
                objectName: "rowBadge"
                x: row.badgeX
                y: 38
                visible: !row.isNotify && row.unread > 0 && row.unread <= 99
                height: 14
                width: Math.max(countText.implicitWidth + 7, 14)
                radius: 7
                color: row.entity.isMute ? "#7D8398" : "#F7334B"

                Text {
                    id: countText
                    anchors.centerIn: parent
                    font.pixelSize: 10
                    color: "#FFFFFF"
                    textFormat: Text.PlainText
                    // Laid out only while the pill shows.
                    text: pill.visible ? String(row.unread) : ""
                }
            }

            HImageBase {
                objectName: "rowBadgePlus"
                x: row.badgeX
                y: 38
                visible: !row.isNotify && row.unread > 99
                width: 20
                height: 15
                sourceSize: Qt.size(40, 30)
                source: visible ? (row.entity.isMute ? "qrc:/images/session_page/99_plus_message_mute.png"
                                                     : "qrc:/images/session_page/99_plus_message.png") : ""
            }

            Rectangle {
                objectName: "rowDot"
                x: row.badgeX
                y: 38
                visible: (row.account === hGlobal.accountGroupNotify && hGlobal.hasNewGroupNotify)
                         || (row.account === hGlobal.accountOfficialNotify && row.unread > 0)
                width: 8
                height: 8
                radius: 4
                color: "#F7334B"
            }

            HImageBase {
                objectName: "rowTop"
                x: row.width - width
                width: 9
                height: 9
                visible: row.entity.topFlag
                sourceSize: Qt.size(18, 18)
                source: visible ? "qrc:/images/session_page/top_session.png" : ""
            }

            Rectangle {
                x: 10
                y: row.height - 1
                width: row.width - 20
                height: 1
                color: "#F6F6F6"
            }
        }

        HSessionEmptyLoader {
            objectName: "sessionListEmpty"
            anchors.centerIn: parent
            active: sessionListManager.itemCount === 0
            tips: HTr.tooDeserted
            iconSource: "qrc:/images/session_page/empty/black_list_empty.png"
            iconSourceSize: 228
            iconSpacing: 33
            currentWidth: 156
        }
    }

    HSessionListMenu {
        id: sessionListMenu
    }
}
