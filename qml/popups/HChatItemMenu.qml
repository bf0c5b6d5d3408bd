import QtQuick 2.9
import HGlobal 1.0
import HFileSaveDialog 1.0
import HTranslator 1.0
import "../commons"
import "../settings"
import "../translator"

// The menu of one message. A row fills it through prepare(), which switches
// the entries on by the message's type and state (one table, entriesFor);
// closing switches them all off again.
HMenu {
    id: chatItemMenu
    objectName: "HChatItemMenu"

    onOpened: restartAvoidDoubleClickMenuItemTimer()

    property bool isCheckHistories: false
    property bool isTranslationRightMenu: false
    readonly property bool divVisible: !isTranslationRightMenu
        && (downloadVisible || copyVisible || forwardVisible || recallVisible || fixedOnTopVisible
            || canceledOnTopVisible || pauseVisible || playVisible || stopVisible || saveVisible
            || translateVisible || chatHistoriesVisible)
    property string someoneAccount: ""
    property string toTr: ""
    property string copyText: ""
    property string modelContent: ""
    property string localpath: ""
    property string fileName: ""
    property string fileurl: ""
    property string modelIdForText: ""
    property int modelId: 0
    property int msgtype: 0
    property int clickedIndex: -1
    property bool translating: false
    // The recall rule's inputs, kept so the entry follows them.
    property bool recallByManager: false
    property bool ownMessage: false
    property string sendtime: ""
    property var player: typeof globalQMLMediaPlayer !== "undefined" ? globalQMLMediaPlayer : null
    // The main window's save dialog, and the file it was opened for (the
    // menu may be filled for another row before the dialog is accepted).
    readonly property var saveDialog: typeof fileSaveDialog !== "undefined" ? fileSaveDialog : null
    property string savingPath: ""

    property bool copyVisible: false
    property bool deleteVisible: false
    property bool forwardVisible: false
    property bool pauseVisible: false
    property bool playVisible: false
    property bool recallVisible: false
    property bool fixedOnTopVisible: false
    property bool canceledOnTopVisible: false
    property bool saveVisible: false
    property bool stopVisible: false
    property bool translateVisible: false
    property bool multiSelectVisible: false
    property bool downloadVisible: false
    property bool chatHistoriesVisible: false

    signal copyTriggered()
    signal recallTriggered()
    signal fixedOnTopTriggered()
    signal canceledOnTopTriggered()
    signal forwardTriggered()
    signal deleteTriggered()
    signal stopTriggered()
    signal playTriggered()
    signal pauseTriggered()
    signal saveTriggered()
    signal translateTriggered()
    signal multiSelectTriggered()
    signal downloadTriggered()
    signal chatHistoriesTriggered()
    signal diffModelId()
    // The save as of a file ended; the page shows the result.
    signal saveFinished(bool succeeded)

    readonly property var entryNames: ["download", "copy", "forward", "recall", "fixedOnTop", "canceledOnTop",
                                       "pause", "play", "stop", "save", "translate", "chatHistories",
                                       "multiSelect", "delete"]

    function playerHolds(id) {
        return player !== null && player.sourceModelId() === id
    }
    function playerState() {
        return player !== null && player.playbackState !== undefined ? player.playbackState : 0
    }

    // The entries of a message: a list of names, or null for no menu.
    // ctx: group (group chat), manager, histories (the histories window).
    function entriesFor(data, translationPart, ctx) {
        var T = HMessageType
        var history = ctx.group && !ctx.histories ? ["chatHistories"] : []
        var tail = ["recall"].concat(history, ["multiSelect", "delete"])
        var downloaded = data.downloadState === HDownloadState.Downloaded
        var missing = function(state) {
            return state === HDownloadState.DownloadNone || state === HDownloadState.DownloadFailed
        }
        var playing = playerHolds(data.id) && playerState() === 1
        var audioPlayback = function() {
            if (!downloaded)
                return []
            var entries = []
            if (!playing)
                entries.push("play")
            else
                entries.push("pause")
            if (playerHolds(data.id) && playerState() !== 0)
                entries.push("stop")
            return entries
        }
        var hasTranslation = data.translation !== undefined && data.translation !== ""
        var hasAudioText = data.audioText !== undefined && data.audioText !== ""
        if (translationPart) {
            if (data.msgtype === T.Message)
                return ["copy"]
            if (data.msgtype === T.Audio)
                return (hasAudioText ? ["copy"] : []).concat(audioPlayback())
            return null
        }
        switch (data.msgtype) {
        case T.Message:
            return ["copy", "forward"].concat(ctx.group && ctx.manager ? ["fixedOnTop"] : [],
                                             hasTranslation ? [] : ["translate"], tail)
        case T.Picture:
            return ["copy", "forward"].concat(downloaded ? ["save"] : [], tail)
        case T.File:
            return (missing(data.downloadState) ? ["download"] : []).concat(["copy", "forward"],
                                                                           downloaded ? ["save"] : [], tail)
        case T.Audio:
            return (hasAudioText ? ["copy"] : []).concat(audioPlayback(),
                                                        hasAudioText && !hasTranslation ? ["translate"] : [], tail)
        case T.Video:
            var full = data.oriDownloadState === HDownloadState.Downloaded
            return (missing(data.oriDownloadState) ? ["download"] : []).concat(["forward"],
                                                                              full ? ["save", "play"] : [], tail)
        case T.Gif:
        case T.KLine:
            return ["forward"].concat(tail)
        case T.Share:
            var share = HSettings.isJson(data.content) ? JSON.parse(data.content) : null
            var type = share !== null && typeof share === "object" ? share.type : undefined
            if (type === HShareType.VordaCard)
                return tail
            if ([HShareType.News, HShareType.Product, HShareType.Project, HShareType.Circle, HShareType.Author,
                 HShareType.Agency, HShareType.Activity, HShareType.Quickly, HShareType.External].indexOf(type) >= 0)
                return ["forward"].concat(tail)
            return null
        case T.HLocation:
            return ["forward"].concat(downloaded ? ["save"] : [], tail)
        case T.Red:
        case T.Transfer:
        case T.HExchange:
            return history.concat(["delete"])
        }
        return null
    }

    function switchOff() {
        for (var i = 0; i < entryNames.length; ++i)
            chatItemMenu[entryNames[i] + "Visible"] = false
    }

    // Fills the menu for a row; false when the message has no menu.
    function prepare(data, text, translationPart, ctx) {
        if (!data)
            return false
        var entries = entriesFor(data, translationPart, ctx)
        if (entries === null || entries.length === 0)
            return false
        switchOff()
        isTranslationRightMenu = translationPart
        isCheckHistories = ctx.histories === true
        var own = !ctx.histories && data.sendflag === HSendflag.Send
        someoneAccount = own ? hConfig.currentAccount : (data.fromuser || "")
        modelContent = data.content || ""
        modelId = data.id
        msgtype = data.msgtype
        clickedIndex = ctx.index !== undefined ? ctx.index : -1
        fileName = data.fileName || ""
        fileurl = data.fileurl || ""
        localpath = (data.msgtype === HMessageType.Video ? data.orilocalpath : data.localpath) || ""
        copyText = text
        if (data.msgtype === HMessageType.Audio)
            copyText = translationPart ? (data.translation || "") : (data.audioText || "")
        toTr = data.msgtype === HMessageType.Audio ? (data.audioText || "") : modelContent
        recallByManager = ctx.group === true && ctx.manager === true
        ownMessage = own
        sendtime = data.sendtime || ""
        for (var i = 0; i < entries.length; ++i) {
            if (entries[i] !== "recall")
                chatItemMenu[entries[i] + "Visible"] = true
        }
        // Only what the service took can be taken back: a text that failed
        // or is still on its way has nothing to recall there.
        recallVisible = Qt.binding(function() {
            return entries.indexOf("recall") >= 0 && data.sendstate === HSendstate.SendSuccessed
                    && (recallByManager || (ownMessage && hGlobal.isRecallable(sendtime)))
        })
        return true
    }

    function translationTarget() {
        switch (hTranslator.language) {
        case HLanguage.ZH_CN: return "zh"
        case HLanguage.ZH_TW: return "cht"
        case HLanguage.KO_KR: return "kor"
        }
        return "en"
    }

    onClosed: switchOff()

    HMenuItem {
        id: downloadItem
        objectName: "menuDownload"
        text: HTr.download
        visible: downloadVisible
        height: visible ? 32 : 0
        onTriggered: {
            chatItemMenu.close()
            if (msgtype === HMessageType.Video)
                sessionManager.downloadFile(modelId, fileurl, localpath, true)
            else
                sessionManager.downloadFile(modelId, fileurl, localpath)
            downloadTriggered()
        }
    }
    HMenuItem {
        id: copyItem
        objectName: "menuCopy"
        text: HTr.copy
        visible: copyVisible
        height: visible ? 32 : 0
        onTriggered: {
            chatItemMenu.close()
            if (msgtype === HMessageType.Picture)
                hClipboard.setImagePath(localpath)
            else if (msgtype === HMessageType.File || msgtype === HMessageType.Video)
                hClipboard.setFile(localpath)
            else
                hClipboard.setText(copyText)
            copyTriggered()
        }
    }
    HMenuItem {
        id: forwardItem
        objectName: "menuForward"
        text: HTr.forward
        visible: forwardVisible
        height: visible ? 32 : 0
        onTriggered: {
            chatItemMenu.close()
            if (typeof checkBan === "function" && checkBan())
                return
            hGlobal.forwardMessage(modelId, false)
            forwardTriggered()
        }
    }
    HMenuItem {
        id: recallItem
        objectName: "menuRecall"
        text: HTr.recall
        visible: recallVisible
        height: visible ? 32 : 0
        onTriggered: {
            chatItemMenu.close()
            // The whole text of the message is kept for re-editing, not the
            // fragment that happened to be selected.
            if (msgtype === HMessageType.Message)
                HSettings.addToRecallMap(modelId, modelContent)
            sessionManager.recallMsg(modelId)
            recallTriggered()
        }
    }
    HMenuItem {
        id: fixedOnTopItem
        objectName: "menuFixedOnTop"
        text: HTr.fixedOnTop
        visible: fixedOnTopVisible
        height: visible ? 32 : 0
        onTriggered: {
            chatItemMenu.close()
            groupManager.setGroupInfoTopmsg(sessionManager.currentSessionId, modelId, modelContent)
            fixedOnTopTriggered()
        }
    }
    HMenuItem {
        id: canceledOnTopItem
        objectName: "menuCanceledOnTop"
        text: HTr.canceledOnTop
        visible: canceledOnTopVisible
        height: visible ? 32 : 0
        onTriggered: {
            chatItemMenu.close()
            groupManager.removeGroupInfoTopmsg(sessionManager.currentSessionId)
            canceledOnTopTriggered()
        }
    }
    HMenuItem {
        id: pauseItem
        objectName: "menuPause"
        text: HTr.pause
        visible: pauseVisible
        height: visible ? 32 : 0
        onTriggered: {
            chatItemMenu.close()
            player.pause()
            pauseTriggered()
        }
    }
    HMenuItem {
        id: playItem
        objectName: "menuPlay"
        text: HTr.play
        visible: playVisible
        height: visible ? 32 : 0
        onTriggered: {
            chatItemMenu.close()
            if (msgtype === HMessageType.Video) {
                player.doOpenVideo(hGlobal.localPathToUrl(localpath))
            } else {
                if (player.sourceModelId() !== modelId) {
                    player.source = hGlobal.localPathToUrl(localpath)
                    player.modelId = modelId
                }
                player.doPlay()
            }
            playTriggered()
        }
    }
    HMenuItem {
        id: stopItem
        objectName: "menuStop"
        text: HTr.stop
        visible: stopVisible
        height: visible ? 32 : 0
        onTriggered: {
            chatItemMenu.close()
            player.stop()
            stopTriggered()
        }
    }
    HMenuItem {
        id: saveItem
        objectName: "menuSave"
        text: HTr.saveAs
        visible: saveVisible
        height: visible ? 32 : 0
        onTriggered: {
            chatItemMenu.close()
            if (saveDialog !== null) {
                savingPath = localpath
                saveDialog.setAndOpenDialog(HSaveAsType.ChatRightMenu, fileName)
            }
            saveTriggered()
        }
    }
    Connections {
        target: chatItemMenu.saveDialog
        ignoreUnknownSignals: true
        function onAccepted() {
            if (saveDialog.saveAsType === HSaveAsType.ChatRightMenu && savingPath !== "")
                saveDialog.saveAs(savingPath, saveDialog.fileUrl)
        }
        function onRejected() {
            savingPath = ""
        }
        function onSaveAsResult(successed) {
            if (savingPath === "")
                return
            savingPath = ""
            saveFinished(successed)
        }
    }
    HMenuItem {
        id: translateItem
        objectName: "menuTranslate"
        text: HTr.translate
        visible: translateVisible
        height: visible ? 32 : 0
        onTriggered: {
            chatItemMenu.close()
            sessionManager.translate(modelId, "auto", translationTarget(), toTr)
            translating = true
            translateTriggered()
        }
    }
    HMenuItem {
        id: chatHistoriesItem
        objectName: "menuChatHistories"
        text: HTr.chatHistories
        visible: chatHistoriesVisible
        height: visible ? 32 : 0
        onTriggered: {
            chatItemMenu.close()
            hGlobal.showSomeoneHistoriesPopupWindow(someoneAccount)
            chatHistoriesTriggered()
        }
    }
    Item {
        objectName: "menuDivider"
        width: 120
        height: divVisible ? 10 : 0
        visible: divVisible
        Rectangle {
            anchors.centerIn: parent
            width: parent.width
            height: 1
            color: "#D1D1D1"
        }
    }
    HMenuItem {
        id: multiSelectItem
        objectName: "menuMultiSelect"
        text: HTr.multiSelect
        visible: multiSelectVisible
        height: visible ? 32 : 0
        onTriggered: {
            chatItemMenu.close()
            multiSelectTriggered()
        }
    }
    HMenuItem {
        id: deleteItem
        objectName: "menuDelete"
        text: HTr.del
        visible: deleteVisible
        height: visible ? 32 : 0
        onTriggered: {
            chatItemMenu.close()
            sessionManager.removeMsg(modelId)
            deleteTriggered()
        }
    }
}
