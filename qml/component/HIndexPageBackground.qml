import QtQuick 2.9
import HFileSaveDialog 1.0

// The main window's rounded background and the factory of its top-level
// popups: each request of the global bus creates its popup (once: a request
// while it is open reuses it), and a closed popup is destroyed. A popup file
// that does not load drops its request.
Rectangle {
    id: background

    readonly property int destroyDuration: 1

    property var forwardPopupWindow: null
    property var shareNewsPopupWindow: null
    property var quotesPopupWindow: null
    property var groupInfoListPopupWindow: null
    property var fixedOnTopMessageShowPopupWindow: null
    property var showSearchMessageDialog: null
    property var requestBecomeFriendPopupWindow: null
    property var searchAddFriendPopupWindow: null
    property var codeEnterGroupPopupWindow: null
    property var createGroupCodePopupWindow: null
    property var groupsInCommonPopupWindow: null
    property var downloadVordaChatAppPopupWindow: null
    property var privacySettingPopupWindow: null
    property var reportPopupWindow: null
    property var syncToContactsPopupWindow: null
    property var syncToContactsConfirmPopupWindow: null
    property var groupMembersManagerPopupWindow: null
    property var groupManagersManagerPopupWindow: null
    property var transferGroupPopupWindow: null
    property var groupRemoveNotActivePopupWindow: null
    property var groupAddSingleUserBanPopupWindow: null
    property var crossGroupRemoveDuplicateMembersPopupWindow: null
    property var sleptLongKickOutPopupWindow: null
    property var receiveKickOutPopupWindow: null
    // Created once and kept.
    property var checkUpdatePopupWindow: null
    property var systemSettingsPopupWindow: null
    property var userInfoEditPopupWindow: null

    // The requests: the bus signal, the popup's slot and file, whether it is
    // an inner dialog, and what the request does with the popup. The
    // kick-out notices leave a visible popup alone.
    readonly property var requests: [
        { signal: "forwardMessage", slot: "forwardPopupWindow", file: "HForwardPopupWindow",
          act: function(p, a) { p.open(a[0], a[1]) } },
        { signal: "showShareNewsPopupWindow", slot: "shareNewsPopupWindow", file: "HWebViewPopupWindow",
          act: function(p, a) { p.showWindow(background, a[0], a[1], p.viewShare) } },
        { signal: "showQuotesPopupWindow", slot: "quotesPopupWindow", file: "HWebViewPopupWindow",
          act: function(p, a) { p.showWindow(background, a[0], -1, p.viewQuotes) } },
        { signal: "showGroupInfoListPopupWindow", slot: "groupInfoListPopupWindow", file: "HWebViewPopupWindow",
          act: function(p, a) { p.showWindow(background, a[0], -1, p.viewList) } },
        { signal: "showFixedOnTopMessageDetails", slot: "fixedOnTopMessageShowPopupWindow",
          file: "HFixedOnTopMessageShowPopupWindow", act: function(p, a) { p.text = a[0]; p.show() } },
        { signal: "showSearchResultMessage", slot: "showSearchMessageDialog", file: "HShowSearchMessageDialog",
          inner: true, act: function(p, a) { p.showMessage(a[0], a[1]) } },
        { signal: "showRequestBecomeFriendPopupWindow", slot: "requestBecomeFriendPopupWindow",
          file: "HRequestBecomeFriendPopupWindow", inner: true,
          act: function(p, a) { p.showByParams(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]) } },
        { signal: "showSearchAddFriendPopupWindow", slot: "searchAddFriendPopupWindow",
          file: "HSearchAddFriendPopupWindow", act: show },
        { signal: "showCodeEnterGroupPopupWindow", slot: "codeEnterGroupPopupWindow",
          file: "HCodeEnterGroupPopupWindow", act: show },
        { signal: "showCreateGroupCodePopupWindow", slot: "createGroupCodePopupWindow",
          file: "HCreateGroupCodePopupWindow", act: show },
        { signal: "showGroupsInCommon", slot: "groupsInCommonPopupWindow", file: "HGroupsInCommonPopupWindow",
          act: show },
        { signal: "showDownloadVordaChatAppPopupWindow", slot: "downloadVordaChatAppPopupWindow",
          file: "HDownloadVordaChatAppPopupWindow", act: show },
        { signal: "showPrivacySettingPopupWindow", slot: "privacySettingPopupWindow",
          file: "HPrivacySettingPopupWindow", act: show },
        { signal: "openReportPopupWindow", slot: "reportPopupWindow", file: "HReportPopupWindow",
          act: function(p, a) { p.open(a[0], a[1], a[2], a[3]) } },
        { signal: "openSyncToContactsWindow", slot: "syncToContactsPopupWindow",
          file: "HSyncToContactsPopupWindow", act: show },
        { signal: "openSyncToContactsCheckedConfirmWindow", slot: "syncToContactsConfirmPopupWindow",
          file: "HSyncToContactsConfirmPopupWindow", act: show },
        { signal: "createGroupChat", slot: "groupMembersManagerPopupWindow", file: "HGroupMembersManagerPopupWindow",
          act: function(p) { p.createGroup("") } },
        { signal: "addMembersForSingleChat", slot: "groupMembersManagerPopupWindow",
          file: "HGroupMembersManagerPopupWindow",
          act: function(p) { p.createGroup(sessionManager.currentSessionId) } },
        { signal: "addGroupMembers", slot: "groupMembersManagerPopupWindow", file: "HGroupMembersManagerPopupWindow",
          act: function(p) { p.addMembers() } },
        { signal: "deleteGroupMembers", slot: "groupMembersManagerPopupWindow",
          file: "HGroupMembersManagerPopupWindow", act: function(p) { p.deleteMembers() } },
        { signal: "addGroupManagers", slot: "groupManagersManagerPopupWindow",
          file: "HGroupManagersManagerPopupWindow", act: function(p, a) { p.addManagers(a[0]) } },
        { signal: "deleteGroupManagers", slot: "groupManagersManagerPopupWindow",
          file: "HGroupManagersManagerPopupWindow", act: function(p) { p.deleteManagers() } },
        { signal: "transferGroup", slot: "transferGroupPopupWindow", file: "HTransferGroupPopupWindow", act: show },
        { signal: "groupRemoveInactive", slot: "groupRemoveNotActivePopupWindow",
          file: "HGroupRemoveNotActivePopupWindow", act: show },
        { signal: "showGroupAddSingleUserBanPopupWindow", slot: "groupAddSingleUserBanPopupWindow",
          file: "HGroupAddSingleUserBanPopupWindow", act: show },
        { signal: "crossGroupRemovalDuplicateMembers", slot: "crossGroupRemoveDuplicateMembersPopupWindow",
          file: "HCrossGroupRemoveDuplicateMembersPopupWindow",
          act: function(p) { p.open(sessionManager.currentSessionId) } },
        { signal: "showSleptLongKickOutPopupWindow", slot: "sleptLongKickOutPopupWindow",
          file: "HSleptLongKickOutPopupWindow", act: function(p) { if (!p.visible) p.show() } },
        { source: "login", signal: "recvKickOut", slot: "receiveKickOutPopupWindow",
          file: "HReceiveKickOutPopupWindow",
          act: function(p, a) { if (!p.visible) p.openForReason(a[0], a[1]) } }
    ]
    // Handlers connected to the bus, kept to be disconnected on destruction.
    property var connected: []

    function show(popup) {
        popup.show()
    }

    // The popup of the slot, created when there is none. A closed popup is
    // destroyed (kept ones only hide) and its slot emptied.
    function popupFor(slot, file, parentItem, kept) {
        if (background[slot] === null) {
            var component = Qt.createComponent("../popups/" + file + ".qml")
            if (component.status !== Component.Ready)
                return null
            var popup = component.createObject(parentItem || background)
            if (popup === null)
                return null
            if (!kept) {
                popup.closed.connect(function() {
                    if (background[slot] === popup)
                        background[slot] = null
                    popup.destroy(destroyDuration)
                })
            }
            background[slot] = popup
        }
        return background[slot]
    }

    function handle(request, args) {
        var popup = popupFor(request.slot, request.file, request.inner ? innerDialogItem : null, false)
        if (popup !== null)
            request.act(popup, args)
    }

    function checkUpdateClicked() {
        var popup = popupFor("checkUpdatePopupWindow", "HCheckUpdatePopupWindow", null, true)
        if (popup !== null)
            popup.show()
    }

    function systemSettingsClicked() {
        var popup = popupFor("systemSettingsPopupWindow", "HSystemSettingsPopupWindow", null, true)
        if (popup !== null)
            popup.show()
    }

    function userInfoEditPopup() {
        var created = userInfoEditPopupWindow === null
        var popup = popupFor("userInfoEditPopupWindow", "HUserInfoEditPopupWindow", null, true)
        if (popup !== null && created)
            popup.openUploadDialog.connect(function() { fileDialog.setAndOpenDialog(HOpenFileType.EditUserIcon) })
        return popup
    }

    function editUserInfoClicked() {
        var popup = userInfoEditPopup()
        if (popup !== null)
            popup.show()
    }

    function editUserInfoClickedAndClearSelectedIcon() {
        var popup = userInfoEditPopup()
        if (popup !== null) {
            popup.logoPath = ""
            popup.show()
        }
    }

    function closeIfVisible(slot) {
        if (background[slot] !== null && background[slot].visible)
            background[slot].close()
    }

    // Sets the profile popup's window flags: on top unless the file dialog
    // is open over it.
    function setProfileOnTop(onTop) {
        if (userInfoEditPopupWindow === null)
            return
        var flags = Qt.Window | Qt.FramelessWindowHint | Qt.WindowSystemMenuHint | Qt.WindowMinimizeButtonHint
        userInfoEditPopupWindow.flags = onTop ? flags | Qt.WindowStaysOnTopHint : flags
    }

    color: "#FFFFFF"

    Component.onCompleted: {
        requests.forEach(function(request) {
            var target = request.source === "login" ? imLoginManager : hGlobal
            var handler = function() { background.handle(request, Array.prototype.slice.call(arguments)) }
            target[request.signal].connect(handler)
            connected.push({ target: target, signal: request.signal, handler: handler })
        })
    }
    Component.onDestruction: {
        connected.forEach(function(c) { c.target[c.signal].disconnect(c.handler) })
    }

    Connections {
        target: hGlobal
        function onAgreedToClearHistory() {
            if (mainPage.willToClearHistoryAccount !== "") {
                sessionManager.clearMsg(mainPage.willToClearHistoryAccount)
                mainPage.willToClearHistoryAccount = ""
            }
        }
        function onAgreedToOneClickedExitGroup() { groupManager.leaveSelectedGroups() }
    }

    Connections {
        target: groupMembersManagerPopupWindow
        ignoreUnknownSignals: true
        function onClosed() { contactsManagerproxy.startFilter("") }
    }

    Connections {
        target: mainPage
        function onVisibleChanged() {
            if (!mainPage.visible) {
                closeIfVisible("quotesPopupWindow")
                closeIfVisible("shareNewsPopupWindow")
            }
        }
    }

    Connections {
        target: sessionManager
        ignoreUnknownSignals: true
        function onCurrentSessionIdChanged() { closeIfVisible("groupInfoListPopupWindow") }
    }

    Connections {
        target: fileDialog
        function onAcceptedAndVerified() {
            if (fileDialog.openFileType === HOpenFileType.EditUserIcon && userInfoEditPopupWindow !== null)
                userInfoEditPopupWindow.logoPath = String(fileDialog.fileUrl)
        }
        function onRejected() {
            if (fileDialog.openFileType === HOpenFileType.EditUserIcon)
                editUserInfoClicked()
        }
        function onOpened() {
            if (fileDialog.openFileType === HOpenFileType.EditUserIcon)
                setProfileOnTop(false)
        }
        function onClosed() {
            if (fileDialog.openFileType === HOpenFileType.EditUserIcon)
                setProfileOnTop(true)
        }
    }
}
