import QtQuick 2.9
import QtQuick.Controls 2.2
import HGlobal 1.0
import HTranslator 1.0
import "../settings"
import "../translator"

// The global search laid over a list: contacts, groups and chat records
// found for the text of a search bar, in an overview of a few rows each or
// one section in full, or the records of one conversation. The keyboard
// index runs over all rows; Return opens the current row's conversation.
// Every name, record and hit comes from other people: it is escaped before
// the match is coloured.
Item {
    id: searchResultView
    objectName: "searchResultView"

    readonly property int closeStatus: -2
    readonly property int moreNone: -1
    readonly property int moreContacts: 0
    readonly property int moreGroups: 1
    readonly property int moreChats: 2
    readonly property int moreChatDetails: 3
    readonly property int logoSize: 36
    readonly property int logoLeftMargin: 8
    readonly property int sendMessageButtonRightMargin: 13
    readonly property int itemHeight: 50

    property var coverItem: null
    property string searchText: ""
    property int searchMoreIndex: closeStatus
    property int currentIndex: 0
    property string currentAccount: ""
    property bool isGroup: false
    property string currentChatName: ""
    // The conversation whose records moreChatDetails shows, so that an
    // edited search text filters the same one again.
    property string currentChatAccount: ""
    property bool currentChatIsGroup: false

    // The fields the rows show, with the values of an empty row.
    readonly property var emptyRow: ({ account: "", name: "", userid: 0, logo: "", groupid: "", groupname: "",
                                       grouplogo: "", icon: "", authType: -1, crownType: -1, champflag: 0, title: 0,
                                       sendtime: "", sendMsgCount: 0, content: "", remark: "", revokeflag: 0,
                                       totype: HToType.SingleChat, fromName: "" })

    readonly property int contactCount: contactsSection.count
    readonly property int groupCount: groupsSection.count
    readonly property int chatCount: chatsSection.count
    readonly property int resultCount: contactCount + groupCount + chatCount

    signal needClearText()

    function filter(text) {
        switch (searchMoreIndex) {
        case moreNone:
            contactsManagerproxy.startFilter(text)
            groupManagerproxy.startFilter(text)
            searchMsgManager.filterMsg(text)
            break
        case moreContacts:
            contactsManagerproxy.startFilter(text, true)
            break
        case moreGroups:
            groupManagerproxy.startFilterMore(text)
            break
        case moreChats:
            searchMsgManager.filterMsg(text, 0)
            break
        case moreChatDetails:
            searchMsgManager.filterMsgByAccount(text, currentChatAccount, currentChatIsGroup)
            break
        }
    }

    function show(text, posX, posY, item) {
        searchText = text
        if (searchMoreIndex === closeStatus)
            searchMoreIndex = moreNone
        filter(text)
        currentIndex = 0
        x = posX
        y = posY
        coverItem = item === undefined ? null : item
        width = coverItem ? coverItem.width : 0
        height = coverItem ? coverItem.height : 0
        visible = true
    }

    function close() {
        searchText = ""
        searchMoreIndex = closeStatus
        contactsManagerproxy.startFilter("")
        groupManagerproxy.startFilter("")
        searchMsgManager.filterMsg("")
        visible = false
        needClearText()
    }

    function returnPressed() {
        if (resultCount > 0) {
            hGlobal.openChat(currentAccount, isGroup)
            close()
        }
    }

    function downPressed() {
        if (resultCount > 0)
            currentIndex = currentIndex + 1 >= resultCount ? 0 : currentIndex + 1
    }

    function upPressed() {
        if (resultCount > 0)
            currentIndex = currentIndex - 1 < 0 ? resultCount - 1 : currentIndex - 1
    }

    // The text as rich text, everything escaped, with length characters
    // from at coloured (nothing coloured when at is negative).
    function colouredSpan(source, at, length) {
        if (at < 0)
            return HSettings.replacePlainCharToHtml(source)
        return HSettings.replacePlainCharToHtml(source.substring(0, at)) + "<font color=\"#03C087\">"
                + HSettings.replacePlainCharToHtml(source.substr(at, length)) + "</font>"
                + HSettings.replacePlainCharToHtml(source.substring(at + length))
    }

    // The text as rich text with its match coloured: the search text where
    // it occurs, else the first character whose pinyin holds it. Everything
    // else of the text is escaped.
    function coloredName(sourceString) {
        if (sourceString === undefined || sourceString === null || sourceString === "")
            return ""
        var source = String(sourceString)
        var key = String(searchText).toLowerCase()
        var at = -1
        var length = key.length
        if (key !== "") {
            at = source.toLowerCase().indexOf(key)
            for (var i = 0; at < 0 && i < source.length; ++i) {
                if (String(hGlobal.getPinyin(source.charAt(i))).toLowerCase().indexOf(key) >= 0) {
                    at = i
                    length = 1
                }
            }
        }
        return colouredSpan(source, at, length)
    }

    // A found message's line as rich text: the prefix (a group sender's
    // name), then the text with the search text coloured where the message
    // search found it, as typed with ASCII letters in either case.
    function coloredRecord(prefix, text) {
        var source = String(prefix) + String(text)
        if (source === "")
            return ""
        var key = String(searchText)
        var at = key === "" ? -1 : asciiLower(String(text)).indexOf(asciiLower(key))
        return colouredSpan(source, at < 0 ? -1 : String(prefix).length + at, key.length)
    }

    function asciiLower(text) {
        return text.replace(/[A-Z]/g, function (c) { return c.toLowerCase() })
    }

    // The line of a chat-record row: a count of records, or the record's
    // text coloured.
    function recordText(row) {
        if ((searchMoreIndex === moreNone || searchMoreIndex === moreChats) && row.sendMsgCount > 1)
            return row.sendMsgCount + HSettings.replacePlainCharToHtml(HTr.chatRecordCount)
        if (row.account === hGlobal.accountGroupNotify)
            return coloredName(typeof sessionListPage !== "undefined" ? sessionListPage.groupNotifyJsonParse(row.content)
                                                                      : row.content)
        if (row.account === hGlobal.accountOfficialNotify)
            return coloredName(row.content)
        if (row.account === hGlobal.accountVordapayNotify)
            return HSettings.replacePlainCharToHtml(HTr.vordaPayNotification)
        if (row.revokeflag === 1)
            return coloredName(row.remark)
        return coloredRecord(row.totype === HToType.GroupChat ? row.fromName : "", HSettings.emojiCodesAsText(row.content))
    }

    function chatDetailsTitle() {
        var chinese = hTranslator.language === HLanguage.ZH_CN || hTranslator.language === HLanguage.ZH_TW
        return (chinese ? "\u201C" + currentChatName + "\u201D" : currentChatName) + HTr.someoneHistories
    }

    function showMore(mode) {
        searchMoreIndex = mode
        currentIndex = 0
        filter(searchText)
    }

    function activateRecord(row) {
        if ((searchMoreIndex === moreNone || searchMoreIndex === moreChats) && row.sendMsgCount > 1) {
            currentChatName = row.name
            currentChatAccount = row.account
            currentChatIsGroup = row.totype === HToType.GroupChat
            searchMoreIndex = moreChatDetails
            currentIndex = 0
            searchMsgManager.filterMsgByAccount(searchText, currentChatAccount, currentChatIsGroup)
        } else {
            hGlobal.showSearchResultMessage(row.name, row.content)
        }
    }

    function activateConversation(account, group) {
        hGlobal.openChat(account, group)
        close()
    }

    // Keeps the row at the keyboard index in view.
    function ensureVisible(item) {
        var top = item.mapToItem(flickable.contentItem, 0, 0).y
        if (top < flickable.contentY)
            flickable.contentY = top
        else if (top + item.height > flickable.contentY + flickable.height)
            flickable.contentY = top + item.height - flickable.height
    }

    visible: false
    clip: true

    Rectangle {
        anchors.fill: parent
        color: "#FFFFFF"
    }

    // The panel swallows the clicks meant for the list below it.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: wheel.accepted = true
    }

    HNoSearchResultComponent {
        objectName: "searchResultEmpty"
        anchors.centerIn: parent
        active: searchResultView.visible && resultCount === 0
        tips: HTr.noSearchResult
        iconSource: "qrc:/images/session_page/empty/search_result_empty.png"
        iconSourceSize: 228
        iconSpacing: 33
    }

    Flickable {
        id: flickable
        anchors.fill: parent
        visible: resultCount > 0
        contentHeight: sections.height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: HVerticalScrollBar {}

        Column {
            id: sections
            width: flickable.width

            SectionTitle {
                objectName: "contactsTitle"
                visible: contactCount > 0
                text: HTr.vordaChatContacts
                moreMode: moreContacts
            }
            ListView {
                id: contactsSection
                objectName: "contactsSection"
                width: parent.width
                height: contentHeight
                interactive: false
                model: searchResultView.visible && (searchMoreIndex === moreNone || searchMoreIndex === moreContacts)
                       ? contactsManagerproxy : null
                delegate: ResultRow {
                    id: contactRow
                    readonly property var entity: HSettings.plainRow(model.modelData, emptyRow)
                    globalIndex: index
                    account: entity.account
                    group: false
                    logo: entity.logo
                    authtype: entity.authType
                    crowntype: entity.crownType
                    champflag: entity.champflag
                    onActivated: activateConversation(account, false)

                    HText {
                        objectName: "resultName"
                        x: contactRow.textLeft
                        y: 8
                        width: contactRow.textWidth
                        font.pixelSize: 14
                        color: "#333333"
                        elide: Text.ElideRight
                        textFormat: Text.StyledText
                        text: coloredName(contactRow.entity.name)
                    }
                    HText {
                        x: contactRow.textLeft
                        y: 30
                        width: contactRow.textWidth
                        font.pixelSize: 10
                        color: "#8E8E93"
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        text: HTr.uid + contactRow.entity.userid
                    }
                }
            }
            SectionEnd { visible: contactCount > 0 }

            SectionTitle {
                objectName: "groupsTitle"
                visible: groupCount > 0
                text: HTr.vordaChatGroups
                moreMode: moreGroups
            }
            ListView {
                id: groupsSection
                objectName: "groupsSection"
                width: parent.width
                height: contentHeight
                interactive: false
                model: searchResultView.visible && (searchMoreIndex === moreNone || searchMoreIndex === moreGroups)
                       ? groupManagerproxy : null
                delegate: ResultRow {
                    id: groupRow
                    readonly property var entity: HSettings.plainRow(model.modelData, emptyRow)
                    globalIndex: contactCount + index
                    account: entity.groupid
                    group: true
                    logo: entity.grouplogo
                    official: entity.title === 1
                    onActivated: activateConversation(account, true)

                    HText {
                        objectName: "resultName"
                        x: groupRow.textLeft
                        width: groupRow.textWidth
                        anchors.verticalCenter: parent.verticalCenter
                        font.pixelSize: 14
                        color: "#333333"
                        elide: Text.ElideRight
                        textFormat: Text.StyledText
                        text: coloredName(groupRow.entity.groupname)
                    }
                }
            }
            SectionEnd { visible: groupCount > 0 }

            SectionTitle {
                objectName: "chatsTitle"
                visible: chatCount > 0
                text: searchMoreIndex === moreChatDetails ? chatDetailsTitle() : HTr.chatHostories
                moreMode: moreChats
            }
            ListView {
                id: chatsSection
                objectName: "chatsSection"
                width: parent.width
                height: contentHeight
                interactive: false
                model: searchResultView.visible && (searchMoreIndex === moreNone || searchMoreIndex === moreChats
                                                    || searchMoreIndex === moreChatDetails) ? searchMsgManager : null
                delegate: ResultRow {
                    id: chatRow
                    readonly property var entity: HSettings.plainRow(model.modelData, emptyRow)
                    globalIndex: contactCount + groupCount + index
                    account: entity.account
                    group: entity.totype === HToType.GroupChat
                    logo: entity.icon
                    authtype: group ? -1 : entity.authType
                    crowntype: group ? -1 : entity.crownType
                    champflag: group ? 0 : entity.champflag
                    official: entity.title === 1
                    onActivated: activateRecord(entity)

                    HText {
                        objectName: "recordName"
                        x: chatRow.textLeft
                        y: 8
                        width: recordTime.x - x - 8
                        font.pixelSize: 10
                        color: "#8E8E93"
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        text: chatRow.entity.name
                    }
                    HText {
                        id: recordTime
                        objectName: "recordTime"
                        anchors.right: parent.right
                        anchors.rightMargin: sendMessageButtonRightMargin
                        y: 8
                        font.pixelSize: 10
                        color: "#8E8E93"
                        textFormat: Text.PlainText
                        text: HSettings.dayTimeText(chatRow.entity.sendtime, HSettings.nowMs)
                    }
                    HText {
                        objectName: "recordText"
                        x: chatRow.textLeft
                        y: 26
                        width: parent.width - x - sendMessageButtonRightMargin
                        font.pixelSize: 12
                        color: "#333333"
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        textFormat: Text.StyledText
                        text: recordText(chatRow.entity)
                    }
                }
            }
            SectionEnd { visible: chatCount > 0 }
        }
    }

    // A section's title row: its name, and in the overview "More".
    component SectionTitle: Rectangle {
        id: sectionTitle
        property alias text: titleText.text
        property int moreMode: moreNone
        width: sections.width
        height: visible ? 40 : 0
        color: "#FFFFFF"

        HText {
            id: titleText
            x: 15
            width: parent.width - x - (moreArea.visible ? moreArea.width + 15 : 15)
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: 12
            font.weight: Font.Medium
            color: "#333333"
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        HHoveredMouseArea {
            id: moreArea
            objectName: sectionTitle.objectName + "More"
            visible: searchMoreIndex === moreNone
            anchors.right: parent.right
            anchors.rightMargin: 15
            anchors.verticalCenter: parent.verticalCenter
            width: moreRow.width
            height: parent.height
            onClicked: showMore(sectionTitle.moreMode)
            Row {
                id: moreRow
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                HText {
                    anchors.verticalCenter: parent.verticalCenter
                    font.pixelSize: 12
                    color: "#8E8E93"
                    text: HTr.more
                }
                HImageBase {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 6
                    height: 10
                    sourceSize: Qt.size(12, 20)
                    source: "qrc:/images/session_page/search_more_arrow.png"
                }
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: "#F4F4F4"
        }
    }

    // The overview's gap after a section.
    component SectionEnd: Item {
        width: sections.width
        height: visible && searchMoreIndex === moreNone ? 20 : 0
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 5
            color: "#F5F5F5"
        }
    }

    // One result row: avatar, highlight, and for contacts and groups the
    // "Send message" button; hovering makes it the keyboard's current row.
    component ResultRow: Rectangle {
        id: resultRow
        property int globalIndex: 0
        property string account: ""
        property bool group: false
        property string logo: ""
        property int authtype: -1
        property int crowntype: -1
        property int champflag: 0
        property bool official: false
        readonly property bool isCurrent: searchResultView.currentIndex === globalIndex
        readonly property bool hovered: rowArea.containsMouse
        readonly property bool isRecord: ListView.view === chatsSection
        readonly property int textLeft: logoLeftMargin + logoSize + 10
        readonly property int textWidth: width - textLeft - (sendButton.visible ? sendButton.width + 2 * sendMessageButtonRightMargin
                                                                               : sendMessageButtonRightMargin)
        signal activated()

        function takeCurrent() {
            searchResultView.currentAccount = account
            searchResultView.isGroup = group
        }

        objectName: "resultRow"
        width: ListView.view ? ListView.view.width : 0
        height: itemHeight
        color: isCurrent || hovered ? "#F5F6F7" : "#FFFFFF"
        onIsCurrentChanged: {
            if (isCurrent) {
                takeCurrent()
                ensureVisible(resultRow)
            }
        }
        Component.onCompleted: {
            if (isCurrent)
                takeCurrent()
        }

        HHoveredMouseArea {
            id: rowArea
            anchors.fill: parent
            opacityChangedEnabled: false
            onContainsMouseChanged: {
                if (containsMouse)
                    searchResultView.currentIndex = resultRow.globalIndex
            }
            onDelayTriggered: resultRow.activated()
        }

        HRoundImage {
            x: logoLeftMargin
            width: logoSize
            height: logoSize
            anchors.verticalCenter: parent.verticalCenter
            source: resultRow.logo
            authtype: resultRow.authtype
            crowntype: resultRow.crowntype
            champflag: resultRow.champflag
            HOfficialIndicatorVorda {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                visible: resultRow.official
            }
        }

        Rectangle {
            id: sendButton
            objectName: "sendMessageButton"
            visible: !resultRow.isRecord && (resultRow.isCurrent || resultRow.hovered)
            anchors.right: parent.right
            anchors.rightMargin: sendMessageButtonRightMargin
            anchors.verticalCenter: parent.verticalCenter
            width: sendText.implicitWidth + 16
            height: 24
            radius: 3
            color: "#FAE100"
            HText {
                id: sendText
                anchors.centerIn: parent
                font.pixelSize: 12
                color: "#333333"
                text: HTr.sendMessage
            }
        }
    }
}
