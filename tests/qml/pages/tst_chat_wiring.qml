import QtQuick 2.9
import QtTest 1.2
import HGlobal 1.0
import "qrc:/qml/settings"
import "qrc:/qml/translator"

// The pieces the chat page holds for the others, over the fakes: the
// settings drawers behind the title bar's buttons, the menus and the player
// the message rows reach, the sync strip above the input, the save result
// in the toast and the conversation search taking clicks.
Item {
    id: root
    width: 1100
    height: 700

    Item {
        id: host
        anchors.fill: parent
    }

    // The main window's save dialog as the screenshot tool drives it.
    property QtObject fileSaveDialog: QtObject {
        property string fileUrl: ""
        signal accepted()
        signal rejected()
        signal saveAsScreenCaptureResult(bool successed)
        function saveAsScreenCapture(to) {}
    }

    SignalSpy {
        id: screenshotSpy
        target: hGlobal
        signalName: "openScreenshot"
    }

    SignalSpy {
        id: developingSpy
        target: hGlobal
        signalName: "functionIsDeveloping"
    }

    SignalSpy {
        id: notMemberSpy
        target: hGlobal
        signalName: "notGroupMember"
    }

    SignalSpy {
        id: fileMissingSpy
        target: hGlobal
        signalName: "fileIsNotExists"
    }

    TestCase {
        id: testCase
        name: "ChatWiring"
        when: windowShown

        property var page: null
        property var list: null

        function part(name) {
            return findChild(page, name)
        }

        // A part the page makes on its first use, made now.
        function made(name) {
            return findChild(page, name + "Holder").get()
        }

        function initTestCase() {
            classManager.createPostClass()
            var reads = { "getCrownType": 0, "getAuthType": 0, "getChampflag": 0, "getLegalizeTag": "",
                          "getSummary": "", "getUserid": "", "containsUserEntity": true, "checkIsFriend": true }
            for (var name in reads)
                contactsManager.setResult(name, reads[name])
            page = Qt.createComponent("qrc:/qml/HSessionListPage.qml").createObject(host, { "anchors.fill": host })
            verify(page !== null)
            list = part("sessionListView")
        }

        function init() {
            var groupReads = ["isBanUrls", "isBanall", "isBanuser", "isBanPics", "getIsAdmin", "getIsOwner"]
            for (var i = 0; i < groupReads.length; ++i)
                groupManager.setResult(groupReads[i], false)
            contactsManager.setResult("isSyncAccounts", undefined)
            groupManager.setResult("isSyncAccounts", undefined)
            sessionListManager.setRows([])
            open("friend-1", HToType.SingleChat)
            part("warningRect").closeWarning()
            screenshotSpy.clear()
            developingSpy.clear()
            fileMissingSpy.clear()
        }

        function cleanup() {
            var drawers = [page.groupSettingsDrawer.object, page.singleSettingsDrawer.object]
            for (var i = 0; i < drawers.length; ++i) {
                if (drawers[i] === null)
                    continue
                if (drawers[i].isShowing)
                    drawers[i].close()
                tryCompare(drawers[i], "isShowing", false)
            }
        }

        function open(account, totype) {
            sessionManager.setResult("openRows", 3)
            page.openSession(account, totype === HToType.GroupChat)
            tryCompare(page, "isCurrentAccountLoading", true)
            tryCompare(page, "isCurrentAccountLoading", false, 3000)
            tryVerify(function() { return list.delegate !== null && list.count === 3 })
        }

        // Told that the user left the open group: the page asks the user to
        // acknowledge it, unless the user left it from the group's drawer
        // (first, before anything made the drawer).
        function test_a_group_left_while_open_data() {
            return [ { tag: "told by the service", fromDrawer: false, asked: 1 },
                     { tag: "left from the drawer", fromDrawer: true, asked: 0 } ]
        }

        function test_a_group_left_while_open(data) {
            open("group-1", HToType.GroupChat)
            if (data.fromDrawer)
                made("groupSettingsDrawer").iWantToLeaveThisGroup = true
            notMemberSpy.clear()
            groupManager.leaveGroupNotify("group-1")
            compare(notMemberSpy.count, data.asked)
            if (data.fromDrawer)
                verify(!page.groupSettingsDrawer.object.iWantToLeaveThisGroup)
        }

        // Each settings button of the title bar slides in the drawer of
        // its kind of conversation, over the messages below the title; the
        // rows then keep their menu closed.
        function test_title_buttons_open_their_drawer_data() {
            return [
                { tag: "group", account: "group-1", totype: HToType.GroupChat, button: "groupSettingsButton",
                  drawer: "groupSettingsDrawer", other: "singleChatDrawer", asks: "getGroupInfo(group-1)" },
                { tag: "person", account: "friend-2", totype: HToType.SingleChat, button: "singleSettingsButton",
                  drawer: "singleChatDrawer", other: "groupSettingsDrawer", asks: "" }
            ]
        }

        function test_title_buttons_open_their_drawer(data) {
            open(data.account, data.totype)
            verify(!page.isDrawerShowing)
            groupManager.clearCalls()
            mouseClick(part(data.button))
            // Made by the click if it was not yet, and opened as a drawer
            // made with the page was: the group's asks for its information.
            var drawer = part(data.drawer)
            verify(drawer !== null, data.drawer)
            tryCompare(drawer, "isShowing", true)
            if (data.asks !== "")
                verify(groupManager.calls.indexOf(data.asks) >= 0, String(groupManager.calls))
            verify(part(data.other) === null || !part(data.other).isShowing)
            compare(drawer.mapToItem(page, 0, 0).y, part("titleContainer").mapToItem(page, 0, 0).y
                    + part("titleContainer").height)
            compare(drawer.height, part("rightContainer").height - part("titleContainer").height)
            verify(page.isDrawerShowing)
            verify(list.itemAtIndex(0).drawerShowing)
            // The same button closes it again.
            mouseClick(part(data.button))
            tryCompare(drawer, "isShowing", false)
        }

        // A drawer's warning shows in the page's toast.
        function test_drawer_warnings_reach_the_toast_data() {
            return [ { tag: "group", drawer: "groupSettingsDrawer" }, { tag: "person", drawer: "singleChatDrawer" } ]
        }

        function test_drawer_warnings_reach_the_toast(data) {
            made(data.drawer).waring("warned by " + data.tag)
            compare(part("warningRect").text, "warned by " + data.tag)
        }

        // The rows find the page's menus and player.
        function test_rows_reach_the_menus_and_the_player() {
            var row = list.itemAtIndex(0)
            verify(row !== null)
            compare(row.itemMenu.get(), made("chatItemMenu"))
            compare(row.fileMenu.get(), made("fileOpenOptionsMenu"))
            verify(part("notificationItemMenu") !== null)
            compare(part("chatItemMenu").player, part("globalQMLMediaPlayer"))
            // The file menu's Open goes through the player: a file that is
            // gone is reported as such.
            var fileMenu = part("fileOpenOptionsMenu")
            fileMenu.filePath = "/nonexistent/vorda/report.pdf"
            fileMenu.open()
            var entry = findChild(fileMenu.contentItem, "menuOpen")
            verify(entry !== null)
            entry.triggered()
            compare(fileMissingSpy.count, 1)
            fileMenu.close()
        }

        // Saving a message's file as: the outcome in the toast.
        function test_save_result_in_the_toast_data() {
            return [ { tag: "saved", succeeded: true, text: HTr.fileSaveFinished },
                     { tag: "failed", succeeded: false, text: HTr.fileSaveFailed } ]
        }

        function test_save_result_in_the_toast(data) {
            made("chatItemMenu").saveFinished(data.succeeded)
            compare(part("warningRect").text, data.text)
        }

        // Hovering the screenshot button shows its menu above it; the menu
        // goes half a second after the mouse left both; its entries start a
        // capture with or without the main window.
        function test_screenshot_menu() {
            var button = part("screenshotButton")
            mouseMove(button, button.width / 2, button.height / 2)
            var menu = part("screenshotMenu")
            verify(menu !== null)
            tryCompare(menu, "opened", true)
            compare(menu.parent.mapToItem(button, 0, 0), Qt.point(0, 0))
            compare(menu.y, -menu.height)
            mouseMove(page, 5, page.height - 5)
            wait(300)
            verify(menu.opened, "not before the half second")
            tryCompare(menu, "opened", false, 2000)
            menu.screenshot()
            menu.screenshotWithoutVordaChat()
            compare(screenshotSpy.count, 2)
            compare(screenshotSpy.signalArguments[0][0], false)
            compare(screenshotSpy.signalArguments[1][0], true)
        }

        // The sync strip appears over the bottom of the messages once
        // accounts are marked, and the list stands above it.
        function test_sync_strip_above_the_input() {
            var bar = part("liveMembersBar")
            verify(bar !== null)
            verify(!bar.visible)
            var listBottom = list.mapToItem(page, 0, list.height).y
            contactsManager.setResult("isSyncAccounts", ["friend-2", "friend-3"])
            contactsManager.isSyncAccountsChanged()
            groupManager.isSyncAccountsChanged()
            tryCompare(bar, "visible", true)
            compare(bar.height, 36)
            compare(bar.mapToItem(page, 0, bar.height).y, part("messageArea").mapToItem(page, 0, 0).y
                    + part("messageArea").height)
            compare(list.mapToItem(page, 0, list.height).y, listBottom - 36)
            contactsManager.setResult("isSyncAccounts", undefined)
            contactsManager.isSyncAccountsChanged()
            tryCompare(bar, "visible", false)
            compare(list.mapToItem(page, 0, list.height).y, listBottom)
        }

        // A click in the conversation search focuses its input instead of
        // telling that the search is not ready.
        function test_conversation_search_takes_clicks() {
            var bar = findChild(part("leftContainer"), "sessionSearchBar")
            verify(bar !== null)
            mouseClick(bar, bar.width / 2, bar.height / 2)
            compare(developingSpy.count, 0)
            tryCompare(bar, "searchInputActiveFocus", true)
            keyClick(Qt.Key_Escape)
        }

        // A recalled text put back for editing lands at the caret.
        function test_reedit_recalled_text() {
            var input = part("textArea")
            input.clear()
            input.insert(0, "before ")
            input.cursorPosition = input.length
            hGlobal.reeditRecallMessage("again <b>")
            compare(input.getText(0, input.length).replace(/\u00a0/g, " "), "before again <b>")
            input.clear()
        }
    }
}
