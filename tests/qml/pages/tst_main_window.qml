import QtQuick 2.9
import QtQuick.Window 2.2
import QtTest 1.2
import HGlobal 1.0
import HFileSaveDialog 1.0
import HTranslator 1.0
import "qrc:/qml/translator"

// The main window with faked managers: its size, the tabs, the left bar's
// badge and pill, the connection bar, the popup factory's every request,
// and the popups of the avatar and "+" buttons.
TestCase {
    id: testCase
    name: "MainWindow"
    when: windowShown

    property var page: null
    // A web address the popups may load; nothing listens on this port of
    // the loopback address.
    readonly property string webAddress: "http://127.0.0.1:9/"
    property var spies: []

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function spy(target, signalName) {
        var created = createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
        spies = spies.concat([created])
        return created
    }

    function part(name, root) {
        return findChild(root || page.contentItem, name)
    }

    function initTestCase() {
        classManager.createPostClass()
    }

    function init() {
        contactsManager.clearCalls()
        contactsManager.clearResults()
        groupManager.clearCalls()
        sessionManager.clearCalls()
        sessionListManager.clearCalls()
        imLoginManager.clearCalls()
        sessionManager.unReadMsgCount = 0
        imLoginManager.isRelogin = false
        hConfig.setValue("MY_NAME", "Ada")
        hConfig.setValue("MY_SUMMARY", "Hello")
        hConfig.setValue("MY_USERID", "100004")
        hConfig.setValue("MY_LEGALIZETAG", "")
        // Dialogs of other test files in this process may still count.
        while (hGlobal.dialogShowing)
            hGlobal.setDialogShowing(false)
        page = Qt.createComponent("qrc:/qml/HIndexPage.qml").createObject(null)
        verify(page !== null)
        page.show()
        waitForRendering(page.contentItem)
    }

    function cleanup() {
        hTranslator.setCurrentLanguage(HLanguage.EN_US)
        // A spy's connection to its signal outlives the spy: each lets go
        // before it goes, or the signal of a later test reaches it.
        for (var i = 0; i < spies.length; ++i)
            spies[i].target = null
        spies = []
        page.destroy()
        page = null
        wait(0)
    }

    function test_the_window_takes_its_share_of_the_screen() {
        var side = Math.min(Screen.width, Screen.height)
        compare(page.width, Math.max(915, side * 0.915))
        compare(page.height, Math.max(600, side * 0.6))
        compare(page.minimumWidth, Math.min(915, Screen.width))
        compare(page.minimumHeight, Math.min(600, Screen.height))
        compare(page.createPopupRootItem, page.backgroundObject)
    }

    function test_a_tab_change_tells_the_bus_and_the_apps_tab_is_a_placeholder() {
        var changes = spy(hGlobal, "currentPageIndexChanged")
        compare(part("appsPage"), null, "the apps tab is made on its first showing")
        compare(part("contactsPage"), null, "the contacts tab is made on its first showing")
        page.setCurrentIndex(HPageIndex.AppPage)
        compare(changes.count, 1)
        compare(changes.signalArguments[0][0], HPageIndex.AppPage)
        verify(part("appsPage").visible)
        mouseClick(part("contactsIcon"))
        tryCompare(page, "currentPageIndex", HPageIndex.ContactPage)
        // Made at once, showing the tab it was made for.
        verify(part("contactsPage").visible)
        compare(part("contactsPage").curPageIndex, HPageIndex.ContactPage)
        compare(changes.count, 2)
        verify(!part("webViewLoader").active, "the web page loads on its first showing only")
    }

    function test_the_file_dialogs_follow_their_type_data() {
        var image = HTr.imageFiles + " (" + hGlobal.supportImageFormat + ")"
        return [
            { tag: "user icon", type: HOpenFileType.EditUserIcon, title: HTr.chooseAImage, filters: [image], multiple: false },
            { tag: "group icon", type: HOpenFileType.EditGroupIcon, title: HTr.chooseAImage, filters: [image], multiple: false },
            { tag: "template", type: HOpenFileType.ChooseTemplate, title: HTr.chooseAFile, filters: ["*.vcf *.VCF"], multiple: false },
            { tag: "send file", type: HOpenFileType.SendFile, title: HTr.chooseAFile, filters: [HTr.allFiles + " (*)"], multiple: true }
        ]
    }

    function test_the_file_dialogs_follow_their_type(data) {
        var dialog = findChild(page, "fileDialog")
        dialog.openFileType = data.type
        compare(dialog.title, data.title)
        compare(dialog.nameFilters, data.filters)
        compare(dialog.selectMultiple, data.multiple)
    }

    function test_the_save_dialog_follows_its_type_data() {
        return [
            { tag: "chat menu", type: HSaveAsType.ChatRightMenu, title: HTr.saveAs, filters: [HTr.allFiles + " (*)"] },
            { tag: "template", type: HSaveAsType.SaveTemplate, title: HTr.saveTemplate, filters: ["vCards (*.vcf)"] },
            { tag: "capture", type: HSaveAsType.ScreenCapture, title: HTr.saveAs,
              filters: ["PNG(*.png)", "BMP(*.bmp)", "JPEG(*.jpg;*.jpeg)"] }
        ]
    }

    function test_the_save_dialog_follows_its_type(data) {
        var dialog = findChild(page.contentItem, "fileSaveDialog")
        dialog.saveAsType = data.type
        compare(dialog.title, data.title)
        compare(dialog.nameFilters, data.filters)
    }

    function test_a_choice_climbing_out_is_not_reported_data() {
        return [
            { tag: "plain", urls: ["file:///home/u/a.png"], climbs: false },
            { tag: "parent step", urls: ["file:///home/u/../../etc/passwd"], climbs: true },
            { tag: "one of many", urls: ["file:///home/u/a.png", "file:///home/u/../b.png"], climbs: true },
            { tag: "dots in a name", urls: ["file:///home/u/a..png"], climbs: false }
        ]
    }

    function test_a_choice_climbing_out_is_not_reported(data) {
        compare(findChild(page, "fileDialog").climbsOut(data.urls), data.climbs)
    }

    function test_the_unread_badge_data() {
        return [
            { tag: "none", count: 0, badge: false, plus: false },
            { tag: "seven", count: 7, badge: true, plus: false, text: "7" },
            { tag: "ninety-nine", count: 99, badge: true, plus: false, text: "99" },
            { tag: "a hundred", count: 100, badge: false, plus: true },
            { tag: "a thousand", count: 1000, badge: false, plus: true },
            // Straight after a total above 99 the pill counts again.
            { tag: "down to forty-two", count: 42, badge: true, plus: false, text: "42" }
        ]
    }

    function test_the_unread_badge(data) {
        sessionManager.unReadMsgCount = data.count
        compare(part("unreadBadge").visible, data.badge)
        compare(part("unreadPlusPicture").visible, data.plus)
        if (data.text)
            compare(part("unreadBadgeText").text, data.text)
        verify(part("unreadBadge").width >= 14)
    }

    function test_hovering_the_chat_icon_offers_mark_all_read_until_the_mouse_has_left() {
        sessionManager.unReadMsgCount = 100
        var icon = part("chatIcon")
        mouseMove(icon, icon.width / 2, icon.height / 2)
        tryVerify(function() { return part("markAllReadPill").visible })
        verify(!part("unreadPlusPicture").visible)
        wait(700)
        verify(part("markAllReadPill").visible, "kept while the icon is hovered")
        mouseMove(page.contentItem, page.width - 5, page.height - 5)
        tryVerify(function() { return !part("markAllReadPill").visible }, 1500)
        verify(part("unreadPlusPicture").visible)

        mouseMove(icon, icon.width / 2, icon.height / 2)
        tryVerify(function() { return part("markAllReadPill").visible })
        var pill = part("markAllReadArea")
        mouseClick(pill)
        tryCompare(sessionListManager, "calls", ["clearAllUnReadMsgCount()"])
    }

    function test_no_pill_without_unread_messages() {
        var icon = part("chatIcon")
        mouseMove(icon, icon.width / 2, icon.height / 2)
        wait(100)
        verify(!part("markAllReadPill").visible)
    }

    function test_the_connection_bar_shows_while_logging_in_again_and_its_hiding_asks_for_new_friends() {
        var bar = part("connectStatusBar")
        verify(!bar.visible)
        imLoginManager.isRelogin = true
        verify(bar.visible)
        compare(contactsManager.calls, [])
        imLoginManager.isRelogin = false
        verify(!bar.visible)
        compare(contactsManager.calls, ["hasNewFriend()"])
    }

    // The bar stands over the open tab's content pane, at the window's
    // smallest width (on a screen at least as wide) and the list column's
    // widest, in every language: the lists beside it stay readable. On a
    // narrower screen the window may be narrower still: with the list at its
    // widest the pane is then narrower than the warning, which the bar cuts
    // with an ellipsis within the pane.
    function test_the_connection_bar_stays_within_the_content_pane_data() {
        var rows = []
        var languages = [["English", HLanguage.EN_US], ["Chinese", HLanguage.ZH_CN],
                         ["Traditional Chinese", HLanguage.ZH_TW], ["Korean", HLanguage.KO_KR]]
        languages.forEach(function(language) {
            [[HPageIndex.ChatPage, "leftContainer", "rightContainer"],
             [HPageIndex.ContactPage, "contactsLeftColumn", "contactsRightPart"]].forEach(function(tab) {
                [[915, 0], [915, 350], [800, 350]].forEach(function(size) {
                    rows.push({ tag: language[0] + ", tab " + tab[0] + ", window " + size[0] + ", list "
                                     + (size[1] || "narrowest"),
                                language: language[1], tab: tab[0], list: tab[1], pane: tab[2],
                                windowWidth: size[0], listWidth: size[1] })
                })
            })
        })
        return rows
    }
    function test_the_connection_bar_stays_within_the_content_pane(data) {
        hTranslator.setCurrentLanguage(data.language)
        page.minimumWidth = data.windowWidth
        page.width = data.windowWidth
        page.setCurrentIndex(data.tab)
        var pane = null
        tryVerify(function() { return (pane = part(data.pane)) !== null && pane.width > 0 })
        if (data.listWidth > 0) {
            part(data.list).width = data.listWidth
            tryCompare(part(data.list), "width", data.listWidth)
        }
        imLoginManager.isRelogin = true
        var bar = part("connectStatusBar")
        var warning = part("warningText", bar)
        waitForRendering(page.contentItem)
        // The part of the pane the window's content shows: below the
        // window's usual smallest width the pane's own smallest width runs
        // past its edge.
        var paneLeft = pane.mapToItem(null, 0, 0).x
        var paneRight = Math.min(paneLeft + pane.width, bar.parent.mapToItem(null, 0, 0).x + bar.parent.width)
        var barLeft = bar.mapToItem(null, 0, 0).x
        var barRight = barLeft + bar.width
        var where = "pane " + paneLeft + " to " + paneRight + ", bar " + barLeft + " to " + barRight
        if (data.windowWidth >= 915)
            verify(paneLeft + pane.width <= page.width, where)
        verify(barLeft >= paneLeft && barRight <= paneRight, where)
        verify(Math.abs((barLeft - paneLeft) - (paneRight - barRight)) <= 1, "centred: " + where)
        var warningRight = warning.mapToItem(null, 0, 0).x + warning.width
        verify(warningRight <= barRight, "the warning within the bar: " + warningRight + ", " + where)
        var clamped = bar.width >= paneRight - paneLeft - 20 - 0.5
        compare(warning.truncated, clamped, "cut exactly where the pane is narrower than it: " + where)
        if (data.windowWidth >= 915)
            verify(!clamped, "the whole warning fits: " + where)
    }

    // Every request of the factory: created on the first request, the same
    // popup while it is open, a fresh one after it closed.
    function test_each_request_creates_its_popup_once_data() {
        var rows = [
            ["forwardMessage", [3, false], "forwardPopupWindow"],
            ["showShareNewsPopupWindow", [webAddress, 0], "shareNewsPopupWindow"],
            ["showQuotesPopupWindow", [webAddress], "quotesPopupWindow"],
            ["showGroupInfoListPopupWindow", [webAddress], "groupInfoListPopupWindow"],
            ["showFixedOnTopMessageDetails", ["pinned"], "fixedOnTopMessageShowPopupWindow"],
            ["showSearchResultMessage", ["Team", "hi"], "showSearchMessageDialog"],
            ["showRequestBecomeFriendPopupWindow", ["a@x", "", "A", "1", "", 0, 0, 0], "requestBecomeFriendPopupWindow"],
            ["showSearchAddFriendPopupWindow", [], "searchAddFriendPopupWindow"],
            ["showCodeEnterGroupPopupWindow", [], "codeEnterGroupPopupWindow"],
            ["showCreateGroupCodePopupWindow", [], "createGroupCodePopupWindow"],
            ["showGroupsInCommon", [], "groupsInCommonPopupWindow"],
            ["showDownloadVordaChatAppPopupWindow", [], "downloadVordaChatAppPopupWindow"],
            ["showPrivacySettingPopupWindow", [], "privacySettingPopupWindow"],
            ["openReportPopupWindow", ["a@x", "A", 0, "t"], "reportPopupWindow"],
            ["openSyncToContactsWindow", [], "syncToContactsPopupWindow"],
            ["openSyncToContactsCheckedConfirmWindow", [], "syncToContactsConfirmPopupWindow"],
            ["createGroupChat", [], "groupMembersManagerPopupWindow"],
            ["addMembersForSingleChat", [], "groupMembersManagerPopupWindow"],
            ["addGroupMembers", [], "groupMembersManagerPopupWindow"],
            ["deleteGroupMembers", [], "groupMembersManagerPopupWindow"],
            ["addGroupManagers", [2], "groupManagersManagerPopupWindow"],
            ["deleteGroupManagers", [], "groupManagersManagerPopupWindow"],
            ["transferGroup", [], "transferGroupPopupWindow"],
            ["groupRemoveInactive", [], "groupRemoveNotActivePopupWindow"],
            ["showGroupAddSingleUserBanPopupWindow", [], "groupAddSingleUserBanPopupWindow"],
            ["crossGroupRemovalDuplicateMembers", [], "crossGroupRemoveDuplicateMembersPopupWindow"],
            ["showSleptLongKickOutPopupWindow", [], "sleptLongKickOutPopupWindow"],
            ["recvKickOut", [1, "elsewhere"], "receiveKickOutPopupWindow", "login"]
        ]
        return rows.map(function(r) { return { tag: r[0], signal: r[0], args: r[1], slot: r[2], login: r[3] === "login" } })
    }

    function test_each_request_creates_its_popup_once(data) {
        var factory = page.backgroundObject
        var emitter = data.login ? imLoginManager : hGlobal
        var request = function() { emitter[data.signal].apply(emitter, data.args) }
        compare(factory[data.slot], null)
        request()
        var first = factory[data.slot]
        verify(first !== null, "created")
        request()
        compare(factory[data.slot], first, "reused while open")
        first.closed()
        compare(factory[data.slot], null, "emptied on close")
        request()
        verify(factory[data.slot] !== null)
        verify(factory[data.slot] !== first, "a fresh one after close")
        factory[data.slot].closed()
    }

    function test_a_second_kick_out_while_one_shows_is_ignored() {
        var factory = page.backgroundObject
        imLoginManager.recvKickOut(1, "first")
        var popup = factory.receiveKickOutPopupWindow
        tryVerify(function() { return popup.visible })
        var message = popup.kickOutMsg
        imLoginManager.recvKickOut(2, "second")
        compare(factory.receiveKickOutPopupWindow, popup)
        compare(popup.kickOutMsg, message)
        popup.close()
    }

    function test_the_bus_events_the_factory_answers() {
        page.willToClearHistoryAccount = "a@x"
        hGlobal.agreedToClearHistory()
        compare(sessionManager.calls, ["clearMsg(a@x)"])
        compare(page.willToClearHistoryAccount, "")
        hGlobal.agreedToClearHistory()
        compare(sessionManager.calls, ["clearMsg(a@x)"], "nothing without an account")
        hGlobal.agreedToOneClickedExitGroup()
        compare(groupManager.calls, ["leaveSelectedGroups()"])
        contactsManagerproxy.clearCalls()
        hGlobal.createGroupChat()
        page.backgroundObject.groupMembersManagerPopupWindow.closed()
        compare(contactsManagerproxy.calls, ["startFilter()"])
    }

    function openSettingsCard() {
        mouseClick(part("avatarArea"))
        tryVerify(function() { return part("leftBar").avatarPopup !== null })
        return part("leftBar").avatarPopup
    }

    function test_the_settings_card_data() {
        return [
            { tag: "no tag", tag_: "", enabled: true, shown: false },
            { tag: "tag not enabled", tag_: "Verified", enabled: false, shown: false },
            { tag: "tag shown", tag_: "Verified", enabled: true, shown: true }
        ]
    }

    function test_the_settings_card(data) {
        hConfig.setValue("MY_LEGALIZETAG", data.tag_)
        contactsManager.setResult("getLegalizeTagEnabled", data.enabled)
        var card = openSettingsCard()
        var root = card.contentItem
        compare(part("userName", root).text, "Ada")
        compare(part("uidLine", root).text, HTr.uid + "100004")
        compare(part("introductionLine", root).text, HTr.introductionString("Hello"))
        compare(part("legalizeLine", root).visible, data.shown)
        if (data.shown)
            compare(part("legalizeLine", root).text, HTr.legalize + " Verified")
        var rows = ["systemSettingsRow", "autoMoveToTopRow", "downloadAppRow", "versionRow", "privacyRow", "quitRow"]
        for (var i = 0; i < rows.length; ++i)
            verify(part(rows[i], root) !== null, rows[i])
        compare(part("versionRowValue", root).text, hConfig.version)
        var privacy = spy(hGlobal, "showPrivacySettingPopupWindow")
        mouseClick(part("privacyRow", root))
        tryCompare(privacy, "count", 1)
        tryCompare(part("leftBar"), "avatarPopup", null)
    }

    // The confirmation box a page asks for, once shown.
    function confirmationBox() {
        var box = part("alertBox")
        tryVerify(function() { return box.visible })
        return box
    }

    // Escape in the main window goes on to the pages, which leave the
    // choosing of rows and close their pickers on it.
    function test_escape_reaches_the_pages() {
        var escapes = spy(hGlobal, "escapePressed")
        keyClick(Qt.Key_Escape)
        compare(escapes.count, 1)
    }

    // A page asks the main window for a confirmation: only the agreeing
    // button answers it, and the avatar's card opens again afterwards.
    function test_a_page_asking_for_confirmation_gets_the_box_data() {
        return [
            { tag: "publish", button: "rightButton", answers: 1 },
            { tag: "cancel", button: "leftButton", answers: 0 },
            { tag: "escape", button: "", answers: 0 }
        ]
    }

    function test_a_page_asking_for_confirmation_gets_the_box(data) {
        var agreed = spy(hGlobal, "agreedToPublishGroupNotice")
        hGlobal.requestPublishOrNo()
        var box = confirmationBox()
        compare(hGlobal.alertMessageShowing, true)
        compare(part("alertTitle", box).text, HTr.groupNotice)
        compare(part("alertMessage", box).text, HTr.requestPublishOrNo)
        compare(part("rightButton", box).text, HTr.publish)
        if (data.button !== "")
            mouseClick(part(data.button, box))
        else
            keyClick(Qt.Key_Escape)
        tryCompare(hGlobal, "alertMessageShowing", false)
        verify(!box.visible)
        compare(agreed.count, data.answers)
        var card = openSettingsCard()
        tryVerify(function() { return card.visible })
        card.close()
        tryCompare(part("leftBar"), "avatarPopup", null)
    }

    // A saved profile is confirmed over the main window; once the box is
    // answered, the card opens again with the new name.
    function test_a_saved_profile_is_confirmed_and_the_card_opens_again() {
        var edit = openProfile()
        mouseClick(part("finishArea", edit.contentItem))
        hConfig.setValue("MY_NAME", "Bob")
        contactsManager.updateUserInfoSuccess()
        var box = confirmationBox()
        compare(part("alertTitle", box).text, HTr.updateSuccessed)
        mouseClick(part("singleButton", box))
        tryCompare(hGlobal, "alertMessageShowing", false)
        var card = openSettingsCard()
        compare(part("userName", card.contentItem).text, "Bob")
        card.close()
    }

    // Logout destroys the window with the box showing: the next windows do
    // not step aside for a box nobody sees.
    function test_a_box_gone_while_showing_is_no_longer_counted() {
        hGlobal.requestPublishOrNo()
        confirmationBox()
        page.destroy()
        wait(0)
        compare(hGlobal.alertMessageShowing, false)
        page = Qt.createComponent("qrc:/qml/HIndexPage.qml").createObject(null)
    }

    function test_the_card_edit_button_opens_profile_editing_with_a_cleared_picture() {
        var card = openSettingsCard()
        var factory = page.backgroundObject
        mouseClick(part("editUserInfoButton", card.contentItem))
        tryVerify(function() { return factory.userInfoEditPopupWindow !== null })
        var edit = factory.userInfoEditPopupWindow
        tryVerify(function() { return edit.visible })
        compare(edit.logoPath, "")
        edit.close()
        factory.editUserInfoClicked()
        compare(factory.userInfoEditPopupWindow, edit, "kept once created")
        edit.close()
    }

    function openProfile() {
        page.backgroundObject.editUserInfoClickedAndClearSelectedIcon()
        var edit = page.backgroundObject.userInfoEditPopupWindow
        tryVerify(function() { return edit.visible })
        return edit
    }

    // Letters, digits, Hangul and every CJK ideograph block stay; blanks,
    // punctuation and symbols go.
    function test_the_nick_keeps_letters_of_every_script_data() {
        return [
            { tag: "ascii", typed: "Ada 1!", kept: "Ada1" },
            { tag: "basic ideographs", typed: "王小明", kept: "王小明" },
            { tag: "hangul", typed: "김민준", kept: "김민준" },
            { tag: "extension A", typed: "\u3400\u4DB5", kept: "\u3400\u4DB5" },
            { tag: "beyond U+9FA5", typed: "\u9FA6\u9FEF", kept: "\u9FA6\u9FEF" },
            { tag: "extension B", typed: "\uD840\uDC00", kept: "\uD840\uDC00" },
            { tag: "punctuation and symbols", typed: "a。，、~@#%&*😀", kept: "a" },
            { tag: "full-width blank", typed: "李\u3000四", kept: "李四" }
        ]
    }

    function test_the_nick_keeps_letters_of_every_script(data) {
        var edit = openProfile()
        var nick = part("nickInput", edit.contentItem)
        nick.text = data.typed
        compare(nick.text, data.kept)
        edit.close()
    }

    function test_the_counters_turn_red_at_the_limit_data() {
        return [
            { tag: "nick below", field: "nickInput", text: "abcdefghi", counter: "9/10", red: false },
            { tag: "nick at", field: "nickInput", text: "abcdefghij", counter: "10/10", red: true },
            { tag: "nick over", field: "nickInput", text: "abcdefghijk", counter: "10/10", red: true },
            { tag: "intro below", field: "introductionInput", text: "x", counter: "1/40", red: false },
            { tag: "intro at", field: "introductionInput", text: Array(41).join("y"), counter: "40/40", red: true }
        ]
    }

    function test_the_counters_turn_red_at_the_limit(data) {
        var edit = openProfile()
        var input = part(data.field, edit.contentItem)
        input.text = data.text
        var counter = part(data.field + "Counter", edit.contentItem)
        compare(counter.text, data.counter)
        compare(Qt.colorEqual(counter.color, "#EB5F48"), data.red)
        edit.close()
    }

    function test_finishing_sends_the_trimmed_profile_and_answers_close_or_warn() {
        var edit = openProfile()
        var root = edit.contentItem
        part("nickInput", root).text = "Bob"
        part("introductionInput", root).text = "  new intro  "
        edit.logoPath = "file:///tmp/me.png"
        mouseClick(part("finishArea", root))
        compare(contactsManager.calls, ["updateUserInfo(Bob,new intro,file:///tmp/me.png,)"])
        compare(part("finishButton", root).state, "finishing")
        var failures = spy(edit, "editUserInfoFailure")
        contactsManager.updateUserInfoFailure()
        compare(failures.count, 1)
        compare(part("finishButton", root).state, "normal")
        compare(part("toast", root).text, HTr.informationModifyFailed)
        verify(edit.visible)

        var updated = spy(hGlobal, "userInfoUpdateSuccessed")
        mouseClick(part("finishArea", root))
        contactsManager.updateUserInfoSuccess()
        compare(updated.count, 1)
        verify(!edit.visible)
        contactsManager.updateUserInfoSuccess()
        compare(updated.count, 1, "an answer to no request of ours changes nothing")
    }

    // The answer of an update can come after the popup went with its window.
    function test_a_late_failure_finds_no_destroyed_popup() {
        var edit = openProfile()
        mouseClick(part("finishArea", edit.contentItem))
        edit.close()
        page.destroy()
        page = null
        wait(0)
        var updated = spy(hGlobal, "userInfoUpdateSuccessed")
        contactsManager.updateUserInfoFailure()
        contactsManager.updateUserInfoSuccess()
        compare(updated.count, 0, "no popup is left to take the answers")
        page = Qt.createComponent("qrc:/qml/HIndexPage.qml").createObject(null)
    }

    // Logout destroys the window with its dialogs; one left showing must not
    // keep the next window dimmed.
    function test_a_dialog_gone_while_showing_leaves_the_next_window_undimmed() {
        hGlobal.showPrivacySettingPopupWindow()
        tryVerify(function() { return page.backgroundObject.privacySettingPopupWindow.visible })
        verify(part("dialogShade").visible)
        page.destroy()
        wait(0)
        page = Qt.createComponent("qrc:/qml/HIndexPage.qml").createObject(null)
        verify(!part("dialogShade").visible)
    }

    function test_privacy_switch_and_black_list() {
        contactsManager.setResult("getContactsBlackList", ["b1@x", "b2@x"])
        contactsManager.setResult("getName", {"b1@x": "Bea", "b2@x": "Ben"})
        hGlobal.showPrivacySettingPopupWindow()
        var privacy = page.backgroundObject.privacySettingPopupWindow
        tryVerify(function() { return privacy.visible })
        waitForRendering(privacy.contentItem)
        var list = part("blackListView", privacy.contentItem)
        compare(list.count, 2)
        verify(!part("blackListEmpty", privacy.contentItem).visible)
        contactsManager.clearCalls()
        var row = part("blackRow_b1@x", privacy.contentItem)
        compare(part("blackName", row).text, "Bea")
        mouseClick(part("removeBlackButton", row))
        compare(contactsManager.calls, ["removeBlack(b1@x)"])
        contactsManager.setResult("getContactsBlackList", ["b2@x"])
        contactsManager.removeBlackResult(1)
        compare(list.count, 2, "a failed removal keeps the list")
        contactsManager.removeBlackResult(0)
        compare(list.count, 1)
        contactsManager.setResult("getContactsBlackList", [])
        contactsManager.removeBlackResult(0)
        compare(list.count, 0)
        verify(part("blackListEmpty", privacy.contentItem).visible)

        contactsManager.clearCalls()
        var toggle = part("joinGroupSwitch", privacy.contentItem)
        toggle.checked = true
        toggle.delayTriggered()
        toggle.checked = false
        toggle.delayTriggered()
        compare(contactsManager.calls, ["setUnjoingroup(1)", "setUnjoingroup(0)"])
        privacy.close()
    }

    function test_the_plus_menu_rows_data() {
        return [
            { tag: "add friend", item: "addFriendItem", signal: "showSearchAddFriendPopupWindow" },
            { tag: "code", item: "codeEnterGroupItem", signal: "showCodeEnterGroupPopupWindow" },
            { tag: "create group", item: "addGroupItem", signal: "createGroupChat" }
        ]
    }

    function test_the_plus_menu_rows(data) {
        var menu = createTemporaryQmlObject("import \"qrc:/qml/popups\"; HAddButtonMenu {}", page.contentItem)
        var requests = spy(hGlobal, data.signal)
        var entry = findChild(menu.contentItem, data.item) || findChild(menu, data.item)
        verify(entry !== null)
        verify(entry.iconSource.toString().indexOf("qrc:/images/index_page/") === 0)
        entry.triggered()
        compare(requests.count, 1)
        var factory = page.backgroundObject
        if (factory.searchAddFriendPopupWindow)
            factory.searchAddFriendPopupWindow.closed()
        if (factory.codeEnterGroupPopupWindow)
            factory.codeEnterGroupPopupWindow.closed()
        if (factory.groupMembersManagerPopupWindow)
            factory.groupMembersManagerPopupWindow.closed()
    }

    function createMemberMenu() {
        var menu = createTemporaryQmlObject("import \"qrc:/qml/popups\"; HUserLogoMenu {}", page.contentItem)
        menu.account = "m@x"
        menu.name = "Max"
        sessionManager.currentSessionId = "g1"
        return menu
    }

    function test_the_member_menu_shows_manager_entries_by_the_member_data() {
        return [
            { tag: "ordinary member", info: "{\"role\":3,\"banuser\":0}", shown: true, baning: false },
            { tag: "banned member", info: "{\"role\":3,\"banuser\":1}", shown: true, baning: true },
            { tag: "admin", info: "{\"role\":2,\"banuser\":0}", shown: false, baning: false },
            { tag: "not JSON", info: "unknown", shown: true, baning: false }
        ]
    }

    function test_the_member_menu_shows_manager_entries_by_the_member(data) {
        var menu = createMemberMenu()
        verify(!menu.banChatVisible)
        verify(!menu.removeThisMemberVisible)
        groupManager.getUserInfoResult(data.info)
        compare(menu.banChatVisible, data.shown)
        compare(menu.removeThisMemberVisible, data.shown)
        compare(menu.baning, data.baning)
    }

    // The removal acts only on the answer to the menu's own request; an
    // unanswered or cancelled one never deletes later.
    function test_the_member_removal_acts_only_on_its_own_answer() {
        var menu = createMemberMenu()
        var requests = spy(hGlobal, "requestDeleteGroupMembers")
        menu.open()
        findChild(menu.contentItem, "removeItem").triggered()
        compare(requests.count, 1)
        verify(menu.requestDeleteGroupMembersFlag)
        mouseClick(part("leftButton", confirmationBox()))
        verify(!menu.requestDeleteGroupMembersFlag)
        hGlobal.agreedToDeleteGroupMembers(false)
        compare(groupManager.calls, [], "another popup's confirmation deletes nothing here")

        menu.open()
        findChild(menu.contentItem, "removeItem").triggered()
        var box = confirmationBox()
        mouseClick(part("checkArea", box))
        mouseClick(part("rightButton", box))
        compare(groupManager.calls, ["deleteGroupMember(g1,m@x,true)"])
        var done = spy(hGlobal, "deleteGroupMembersSuccessed")
        groupManager.delGroupMemResult(0)
        compare(done.count, 1)
        compare(contactsManager.calls, ["resetAllAddState(true)"])
        verify(!menu.requestDeleteGroupMembersFlag)

        menu.open()
        menu.requestDeleteGroupMembersFlag = true
        menu.close()
        verify(!menu.requestDeleteGroupMembersFlag, "closing the menu drops a stale request")
    }

    function test_the_web_popup_retries_a_failed_load_three_times_then_shows_the_failure() {
        hGlobal.showQuotesPopupWindow(webAddress)
        var popup = page.backgroundObject.quotesPopupWindow
        tryVerify(function() { return popup.visible })
        compare(popup.width, 400)
        compare(part("webTitle", popup.contentItem).text, HTr.vordaChat + "-" + HTr.quotes)
        tryVerify(function() { return popup.loadFailed }, 20000)
        compare(popup.retries, 3)
        verify(part("webLoadFailure", popup.contentItem).visible)
        popup.close()
    }

    function test_the_web_popup_titles_data() {
        return [
            { tag: "news", from: HShareType.News, title: HTr.vordaChat + "-" + HTr.news },
            { tag: "author", from: HShareType.Author, title: HTr.vordaChat + "-" + HTr.subscription },
            { tag: "external", from: HShareType.External, title: HTr.vordaChat + "-" + HTr.externalShare },
            { tag: "card", from: HShareType.VordaCard, title: HTr.vordaChat }
        ]
    }

    function test_the_web_popup_titles(data) {
        hGlobal.showShareNewsPopupWindow(webAddress, data.from)
        var popup = page.backgroundObject.shareNewsPopupWindow
        compare(part("webTitle", popup.contentItem).text, data.title)
        compare(popup.currentFrom, data.from)
        popup.close()
    }

    // ---- what received content may open ----

    // A received message row as the conversation model gives it.
    function receivedRow(id, fields) {
        var row = { id: id, msgtype: HMessageType.Message, sendflag: HSendflag.Receive,
                    sendstate: HSendstate.SendSuccessed, revokeflag: 0, showTime: false,
                    sendtime: "2023-11-14 22:13:00", content: "", remark: "", translation: "", audioText: "",
                    seconds: 0, playflag: 0, selected: false, fromuser: "friend-1", name: "Friend", icon: "",
                    width: 0, height: 0, localpath: "", orilocalpath: "", fileurl: "", fileName: "", fileSize: "",
                    downloadState: HDownloadState.Downloaded, oriDownloadState: HDownloadState.Downloaded,
                    progress: 0, totype: 0 }
        for (var key in fields)
            row[key] = fields[key]
        return row
    }

    function showReceived(rows) {
        var chat = part("sessionListPage")
        sessionManager.setResult("openRows", 0)
        chat.openSession("friend-1", false)
        tryCompare(chat, "isCurrentAccountLoading", true)
        tryCompare(chat, "isCurrentAccountLoading", false, 3000)
        sessionManager.setRows(rows)
        var list = part("sessionListView")
        tryCompare(list, "count", rows.length)
        tryVerify(function() {
            for (var i = 0; i < rows.length; ++i) {
                if (list.itemAtIndex(i) === null)
                    return false
            }
            return true
        })
        waitForRendering(list)
        return list
    }

    // Clicks the first link of a message text; its target, or "" when the
    // text has none.
    function clickFirstLink(text) {
        for (var y = 2; y < text.height; y += 4) {
            for (var x = 2; x < text.width; x += 4) {
                var link = text.linkAt(x, y)
                if (link !== "") {
                    mouseClick(text, x, y)
                    return link
                }
            }
        }
        return ""
    }

    function test_received_content_opens_only_web_addresses() {
        var share = function(url) { return JSON.stringify({ type: HShareType.News, url: url, title: "News" }) }
        var list = showReceived([
            receivedRow(1, { content: "FILE:///tmp/x.EXE" }),
            receivedRow(2, { content: "see https://example.com/a now" }),
            receivedRow(3, { msgtype: HMessageType.Share, content: share("file:///etc/passwd") }),
            receivedRow(4, { msgtype: HMessageType.Share, content: share(webAddress) })
        ])
        testSupport.clearOpenedUrls()
        var factory = page.backgroundObject

        // The local file is plain text: a click on it opens nothing.
        var fileText = part("messageText", list.itemAtIndex(0))
        compare(clickFirstLink(fileText), "")
        mouseClick(fileText, fileText.width / 2, fileText.height / 2)
        // The card pointing at a local file shows no web page.
        mouseClick(part("HMessageShareNews", list.itemAtIndex(2)))
        verify(factory.shareNewsPopupWindow === null || !factory.shareNewsPopupWindow.visible)
        verify(factory.shareNewsPopupWindow === null || String(factory.shareNewsPopupWindow.webViewUrl) === "")
        compare(testSupport.openedUrls, [])

        // The web address reaches the desktop; the web card the web view.
        compare(clickFirstLink(part("messageText", list.itemAtIndex(1))), "https://example.com/a")
        compare(testSupport.openedUrls, ["https://example.com/a"])
        mouseClick(part("HMessageShareNews", list.itemAtIndex(3)))
        var popup = factory.shareNewsPopupWindow
        tryVerify(function() { return popup !== null && popup.visible })
        compare(String(popup.webViewUrl), webAddress)
        popup.close()
    }

    function test_the_web_popup_loads_only_web_addresses_data() {
        return [
            { tag: "local file", address: "file:///etc/passwd", shown: false },
            { tag: "local file in capitals", address: "FILE:///tmp/x.txt", shown: false },
            { tag: "script", address: "javascript:alert(1)", shown: false },
            { tag: "inline page", address: "data:text/html,<p>x</p>", shown: false },
            { tag: "user info", address: "http://bank.example@127.0.0.1:9/", shown: false },
            { tag: "web", address: webAddress, shown: true }
        ]
    }

    function test_the_web_popup_loads_only_web_addresses(data) {
        hGlobal.showQuotesPopupWindow(data.address)
        var popup = page.backgroundObject.quotesPopupWindow
        verify(popup !== null)
        compare(popup.visible, data.shown)
        compare(String(popup.webViewUrl), data.shown ? data.address : "")
        var view = part("popupWebView", popup.contentItem)
        verify(!view.settings.localContentCanAccessFileUrls)
        verify(!view.settings.localContentCanAccessRemoteUrls)
        if (!data.shown)
            return
        // A page's new window loads in the popup only with a web address.
        view.openNewView("file:///etc/passwd")
        compare(String(popup.webViewUrl), data.address)
        view.openNewView("http://127.0.0.1:9/other")
        compare(String(popup.webViewUrl), "http://127.0.0.1:9/other")
        popup.close()
    }

    function test_escape_closes_an_inner_dialog_before_the_window_takes_it_data() {
        return [
            { tag: "dialog focused", intoText: false },
            { tag: "its text focused", intoText: true }
        ]
    }

    SignalSpy {
        id: escapes
        target: hGlobal
        signalName: "escapePressed"
    }

    function test_escape_closes_an_inner_dialog_before_the_window_takes_it(data) {
        escapes.clear()
        page.requestActivate()
        tryCompare(page, "active", true)
        hGlobal.showSearchResultMessage("Team", "hi")
        var dialog = page.backgroundObject.showSearchMessageDialog
        tryCompare(dialog, "visible", true)
        if (data.intoText)
            mouseClick(part("searchMessageArea", dialog))
        keyClick(Qt.Key_Escape)
        // Closed: hidden, or already destroyed as every closed popup is.
        tryVerify(function() { return dialog.visible !== true }, 5000, "Escape closes the dialog")
        compare(escapes.count, 0)
        // Without a dialog the window's own Escape acts.
        keyClick(Qt.Key_Escape)
        compare(escapes.count, 1)
    }
}
