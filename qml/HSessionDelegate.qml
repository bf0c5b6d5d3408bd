import QtQuick 2.9
import HGlobal 1.0
import "./commons"
import "./component"
import "./settings"
import "./translator"

// One row of the chat: the time line, the row component chosen for the
// message and, while multi-selecting, the check box. The row component is
// picked by one table (rowComponentName) and then used by reference.
MouseArea {
    id: delegate
    objectName: "HSessionDelegate"

    property var dragSelectedArea: null
    property bool isCheckHistories: false
    property var shareContent: null
    property string translation: modelData && modelData.translation !== undefined ? modelData.translation : ""
    readonly property bool multiSelectable: rowMultiSelectable(modelData)
    property real listWidth: width
    property var modelData: typeof model !== "undefined" && model ? model.modelData : null
    property int rowIndex: typeof index !== "undefined" ? index : -1
    // The page's state, read from the page that holds the list (its
    // isMultiSelecting, isGroupChat, isGroupManager, isDrawerShowing) and the
    // holders of its menus (chatItemMenu, fileOpenOptionsMenu), which make
    // each menu on its first opening.
    readonly property bool multiSelecting: typeof isMultiSelecting !== "undefined" && isMultiSelecting
    readonly property bool groupChat: typeof isGroupChat !== "undefined" && isGroupChat
    readonly property bool managesGroup: typeof isGroupManager !== "undefined" && isGroupManager
    readonly property bool drawerShowing: typeof isDrawerShowing !== "undefined" && isDrawerShowing
    readonly property var itemMenu: typeof chatItemMenu !== "undefined" ? chatItemMenu : null
    readonly property var fileMenu: typeof fileOpenOptionsMenu !== "undefined" ? fileOpenOptionsMenu : null
    // Whether the row lies in its list's viewport (always outside a list):
    // animated pictures play only then, not in the rows the list keeps made
    // beyond its edges.
    readonly property bool rowOnScreen: ListView.view === null
                                        || (y + height > ListView.view.contentY
                                            && y < ListView.view.contentY + ListView.view.height)

    property Component hSendTextMsgCom: HSendTextMsgCom {}
    property Component hReceiveTextMsgCom: HReceiveTextMsgCom {}
    property Component hSendImageMsgCom: HSendImageMsgCom {}
    property Component hReceiveImageMsgCom: HReceiveImageMsgCom {}
    property Component hSendFileMsgCom: HSendFileMsgCom {}
    property Component hReceiveFileMsgCom: HReceiveFileMsgCom {}
    property Component hSendAudioMsgCom: HSendAudioMsgCom {}
    property Component hReceiveAudioMsgCom: HReceiveAudioMsgCom {}
    property Component hSendVideoMsgCom: HSendVideoMsgCom {}
    property Component hReceiveVideoMsgCom: HReceiveVideoMsgCom {}
    property Component hGroupNotifyMsgCom: HGroupNotifyMsgCom {}
    property Component hRevokeNotifyMsgCom: HRevokeNotifyMsgCom {}
    property Component hSendShareRedEnvelopeMsgCom: HSendShareRedEnvelopeMsgCom {}
    property Component hReceiveShareRedEnvelopeMsgCom: HReceiveShareRedEnvelopeMsgCom {}
    property Component hSendRedEnvelopeNotifyMsgCom: HSendRedEnvelopeNotifyMsgCom {}
    property Component hReceiveRedEnvelopeNotifyMsgCom: HReceiveRedEnvelopeNotifyMsgCom {}
    property Component hSendGifMsgCom: HSendGifMsgCom {}
    property Component hReceiveGifMsgCom: HReceiveGifMsgCom {}
    property Component hSendQuitesMsgCom: HSendQuitesMsgCom {}
    property Component hReceiveQuitesMsgCom: HReceiveQuitesMsgCom {}
    property Component hSendShareNewsMsgCom: HSendShareNewsMsgCom {}
    property Component hReceiveShareNewsMsgCom: HReceiveShareNewsMsgCom {}
    property Component hSendShareVordaCardMsgCom: HSendShareVordaCardMsgCom {}
    property Component hReceiveShareVordaCardMsgCom: HReceiveShareVordaCardMsgCom {}
    property Component hSendShareProductMsgCom: HSendShareProductMsgCom {}
    property Component hReceiveShareProductMsgCom: HReceiveShareProductMsgCom {}
    property Component hSendShareProjectMsgCom: HSendShareProjectMsgCom {}
    property Component hReceiveShareProjectMsgCom: HReceiveShareProjectMsgCom {}
    property Component hSendShareCircleMsgCom: HSendShareCircleMsgCom {}
    property Component hReceiveShareCircleMsgCom: HReceiveShareCircleMsgCom {}
    property Component hSendShareAuthorMsgCom: HSendShareAuthorMsgCom {}
    property Component hReceiveShareAuthorMsgCom: HReceiveShareAuthorMsgCom {}
    property Component hSendShareAgencyMsgCom: HSendShareAgencyMsgCom {}
    property Component hReceiveShareAgencyrMsgCom: HReceiveShareAgencyrMsgCom {}
    property Component hSendShareActivityMsgCom: HSendShareActivityMsgCom {}
    property Component hReceiveShareActivityMsgCom: HReceiveShareActivityMsgCom {}
    property Component hSendShareQuicklyMsgCom: HSendShareQuicklyMsgCom {}
    property Component hReceiveShareQuicklyMsgCom: HReceiveShareQuicklyMsgCom {}
    property Component hSendShareExternalMsgCom: HSendShareExternalMsgCom {}
    property Component hReceiveShareExternalMsgCom: HReceiveShareExternalMsgCom {}
    property Component hSendTransferMsgCom: HSendTransferMsgCom {}
    property Component hReceiveTransferMsgCom: HReceiveTransferMsgCom {}
    property Component hSendQuickExchangeMsgCom: HSendQuickExchangeMsgCom {}
    property Component hReceiveQuickExchangeMsgCom: HReceiveQuickExchangeMsgCom {}
    property Component hSendLocationMsgCom: HSendLocationMsgCom {}
    property Component hReceiveLocationMsgCom: HReceiveLocationMsgCom {}
    property Component hNotSupportSelfCom: HNotSupportSelfCom {}
    property Component hNotSupportCom: HNotSupportCom {}

    // The text of this row that holds the list's one selection (the text
    // names itself when its selection starts).
    property Item selectionText: null

    signal loaded()
    signal warning(string txt)
    signal iconRightClickedAt(real x, real y, bool isSelf)

    width: ListView.view ? ListView.view.width : listWidth
    height: (timeLoader.active ? 54 : 0) + bubbleLoader.height + 24
    preventStealing: true
    acceptedButtons: Qt.LeftButton

    // A press and drag over the rows selects a range of them (the page's
    // dragSelect* functions, in the list's coordinates).
    function listPoint(mouse) {
        return mapToItem(ListView.view, mouse.x, mouse.y)
    }
    onPressed: {
        pressedOutsideText(delegate, mouse.x, mouse.y)
        if (typeof dragSelectPressed === "undefined")
            return
        var point = listPoint(mouse)
        dragSelectPressed(point.x, point.y, rowIndex)
    }
    onPositionChanged: {
        if (typeof dragSelectMoved === "undefined")
            return
        var point = listPoint(mouse)
        dragSelectMoved(point.x, point.y)
    }
    onReleased: {
        if (typeof dragSelectReleased !== "undefined")
            dragSelectReleased()
    }

    // Own message and kind decide the row: "Send"/"Receive" + kind + "MsgCom",
    // or one of the system rows. Share cards by their type, unsupported ones
    // fall back to the not-supported rows.
    readonly property var shareKinds: {
        var kinds = {}
        kinds[HShareType.News] = ["News", "News"]
        kinds[HShareType.VordaCard] = ["VordaCard", "VordaCard"]
        kinds[HShareType.Product] = ["Product", "Product"]
        kinds[HShareType.Project] = ["Project", "Project"]
        kinds[HShareType.Circle] = ["Circle", "Circle"]
        kinds[HShareType.Author] = ["Author", "Author"]
        kinds[HShareType.Agency] = ["Agency", "Agencyr"]
        kinds[HShareType.Activity] = ["Activity", "Activity"]
        kinds[HShareType.Quickly] = ["Quickly", "Quickly"]
        kinds[HShareType.External] = ["External", "External"]
        return kinds
    }

    function rowComponentName(data, histories) {
        if (!data)
            return ""
        if (data.revokeflag === 1)
            return "HRevokeNotifyMsgCom"
        var own = !histories && data.sendflag === HSendflag.Send
        var side = own ? "HSend" : "HReceive"
        var unsupported = own ? "HNotSupportSelfCom" : "HNotSupportCom"
        switch (data.msgtype) {
        case HMessageType.Message: return side + "TextMsgCom"
        case HMessageType.Picture: return side + "ImageMsgCom"
        case HMessageType.File: return side + "FileMsgCom"
        case HMessageType.Audio: return side + "AudioMsgCom"
        case HMessageType.Video: return side + "VideoMsgCom"
        case HMessageType.Notify:
        case HMessageType.GroupNotify: return "HGroupNotifyMsgCom"
        case HMessageType.Red:
            return side + (isSharedRedEnvelope(data.remark) ? "ShareRedEnvelopeMsgCom" : "RedEnvelopeNotifyMsgCom")
        case HMessageType.Gif: return side + "GifMsgCom"
        case HMessageType.Revoke: return own ? "" : "HGroupNotifyMsgCom"
        case HMessageType.KLine: return side + "QuitesMsgCom"
        case HMessageType.Share:
            var kind = parsedShare(data.content)
            if (kind === null || shareKinds[kind.type] === undefined)
                return unsupported
            return side + "Share" + shareKinds[kind.type][own ? 0 : 1] + "MsgCom"
        case HMessageType.Transfer: return side + "TransferMsgCom"
        case HMessageType.HExchange: return side + "QuickExchangeMsgCom"
        case HMessageType.HLocation: return side + "LocationMsgCom"
        }
        return unsupported
    }

    function isSharedRedEnvelope(remark) {
        if (!remark || String(remark).indexOf("redtype") < 0 || !HSettings.isJson(remark))
            return false
        return Number(JSON.parse(remark).redtype) === 2
    }

    function parsedShare(content) {
        if (!content || !HSettings.isJson(content))
            return null
        var parsed = JSON.parse(content)
        return parsed !== null && typeof parsed === "object" ? parsed : null
    }

    function rowMultiSelectable(data) {
        if (!data || data.revokeflag === 1)
            return false
        return [HMessageType.Notify, HMessageType.GroupNotify, HMessageType.Red, HMessageType.Transfer,
                HMessageType.HExchange].indexOf(data.msgtype) < 0
    }

    function loaderComponent() {
        var name = rowComponentName(modelData, isCheckHistories)
        shareContent = modelData && modelData.msgtype === HMessageType.Share ? parsedShare(modelData.content) : null
        return name === "" ? null : delegate["h" + name.substring(1)]
    }

    // The message menu at the pointer, (x, y) on the screen: the bubbles
    // report their clicks in global coordinates, as do the file options.
    function openItemMenu(x, y, copyText, translationPart) {
        if (itemMenu === null || multiSelecting || drawerShowing)
            return
        var menu = itemMenu.get()
        if (menu.opened)
            return
        if (!menu.prepare(modelData, copyText, translationPart,
                          { index: rowIndex, histories: isCheckHistories, group: groupChat, manager: managesGroup }))
            return
        menu.openBy(null, Qt.rect(x, y, 0, 0), HPopupSide.Below)
    }
    // The contact card of account at the point (x, y) of item, kept in the
    // page's popup until it closes, then destroyed; chat gives the row's own values of the person, shown
    // until the details come. In a group whose private chats are banned,
    // a member who manages nothing gets the banned tip instead.
    function showContactCard(item, x, y, account, chat) {
        if (groupChat && !managesGroup && typeof groupManager !== "undefined"
                && typeof groupManager.isBanChat === "function"
                && groupManager.isBanChat(sessionManager.currentSessionId)) {
            warning(HTr.bannedSingleChatTip)
            return null
        }
        var card = Qt.createComponent("qrc:/qml/popups/HContactInfoPopupWindow.qml").createObject(item, {
            singleChactEnabled: true, currentAccount: account })
        if (card === null)
            return null
        card.closed.connect(function() {
            if (typeof popup !== "undefined" && popup === card)
                popup = null
            card.destroy()
        })
        if (chat)
            card.showFromChat(chat.icon, chat.name, chat.champflag, chat.crownType, chat.authType)
        if (typeof popup !== "undefined")
            popup = card
        card.showBy(item, Qt.rect(x, y, 0, 0), HPopupSide.Below)
        return card
    }

    // A left press at (x, y) of item clears the list's one text selection
    // unless it lands on that text or within 10 px of it: the menu forgets
    // the selection and every text deselects.
    function pressedOutsideText(item, x, y) {
        var menu = itemMenu === null ? null : itemMenu.object
        if (menu === null || menu.modelIdForText === "")
            return
        if (selectionText !== null && selectionText.selectedText !== "") {
            var at = item.mapToItem(selectionText, x, y)
            if (at.x >= -10 && at.y >= -10 && at.x <= selectionText.width + 10 && at.y <= selectionText.height + 10)
                return
        }
        menu.modelIdForText = ""
        menu.diffModelId()
    }

    function rightClicked(x, y, copyText) {
        openItemMenu(x, y, copyText, false)
    }
    function translationRightClicked(x, y, copyText) {
        openItemMenu(x, y, copyText, true)
    }
    function fileOpenOptionsClicked(x, y, filePath) {
        if (fileMenu === null)
            return
        var menu = fileMenu.get()
        menu.filePath = filePath
        menu.openBy(null, Qt.rect(x, y, 0, 0), HPopupSide.BelowLeft)
    }
    function iconRightClicked(x, y, isSelf) {
        iconRightClickedAt(x, y, isSelf)
    }

    Rectangle {
        anchors.fill: parent
        color: "#EDEDED"
        visible: modelData !== null && modelData.selected === true
    }

    Loader {
        id: timeLoader
        objectName: "timeLine"
        width: parent.width
        height: 54
        active: false
        sourceComponent: HTimeMsgCom {
            sendtime: modelData ? modelData.sendtime : ""
        }
    }

    Loader {
        id: bubbleLoader
        objectName: "bubbleLoader"
        anchors.top: timeLoader.active ? timeLoader.bottom : parent.top
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        asynchronous: false
        sourceComponent: loaderComponent()
        onLoaded: {
            timeLoader.active = modelData !== null && modelData.showTime === true
            delegate.loaded()
        }
    }

    // While multi-selecting, a click anywhere on a selectable row toggles it.
    MouseArea {
        objectName: "multiSelectArea"
        anchors.fill: parent
        z: 1
        enabled: multiSelecting && multiSelectable
        onClicked: {
            modelData.selected = !modelData.selected
            if (typeof selectedMsgCount !== "undefined")
                selectedMsgCount += modelData.selected ? 1 : -1
        }
    }

    Loader {
        active: multiSelecting && multiSelectable
        anchors.right: parent.right
        anchors.rightMargin: 15
        anchors.verticalCenter: bubbleLoader.verticalCenter
        sourceComponent: HCheckBox {
            objectName: "multiSelectCheck"
            checked: modelData !== null && modelData.selected === true
        }
    }
}
