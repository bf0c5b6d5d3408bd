import QtQuick 2.9
import QtTest 1.2
import HGlobal 1.0
import HTranslator 1.0
import "qrc:/qml/settings"
import "qrc:/qml/translator"

// The chat's popups over the fakes: the forward picker's limit and banned
// groups, the @-picker with and without "All", the emoji pages, the
// translation cells and the quotes window.
Item {
    id: root
    width: 800
    height: 600

    SignalSpy { id: limitSpy; target: hGlobal; signalName: "selectUpToMaxContactsAndGroups" }
    SignalSpy { id: atSpy; target: hGlobal; signalName: "atSomebodyAccount" }
    SignalSpy { id: emojiSpy; target: hGlobal; signalName: "emojiClicked" }
    SignalSpy { id: gifSpy; target: hGlobal; signalName: "emojiGifClicked" }
    SignalSpy { id: forwardedSpy; target: hGlobal; signalName: "forwardFinished" }
    SignalSpy { id: developingSpy; target: hGlobal; signalName: "functionIsDeveloping" }

    // When the quotes page first started loading.
    Connections {
        id: quotesLoads
        property real startedAt: 0
        target: null
        ignoreUnknownSignals: true
        function onLoadingChanged(loadRequest) {
            if (startedAt === 0)
                startedAt = Date.now()
        }
    }

    TestCase {
        name: "ChatPopups"
        when: windowShown

        function initTestCase() {
            classManager.createPostClass()
        }

        // A popup made under an item, as the main window's factory makes
        // them: one without a parent is the garbage collector's, which may
        // take it between its destroy() and its deletion and leave its
        // bindings running while its items are taken apart.
        function create(file, parentItem) {
            var component = Qt.createComponent("qrc:/qml/popups/" + file + ".qml")
            verify(component.status === Component.Ready, component.errorString())
            var popup = component.createObject(parentItem === undefined ? root : parentItem)
            verify(popup !== null)
            return popup
        }

        // An item of a popup window: its items hang under the content item.
        function partOf(popup, name) {
            return findChild(popup.contentItem, name)
        }

        function friends(count) {
            var rows = []
            for (var i = 0; i < count; ++i)
                rows.push({ "account": "friend-" + i, "name": "Friend " + i, "logo": "", "selected": false })
            return rows
        }

        // Ten targets at most, friends and groups together; an eleventh
        // leaves the choice as it was, raises the limit alert and steps the
        // picker aside until the alert asks it back. A group that bans the
        // user is no target.
        function test_forward_picker_limit_and_banned_groups() {
            contactsManagerproxy.setRows(friends(9))
            groupManagerproxy.setRows([
                { "groupid": "group-1", "groupname": "Open group", "grouplogo": "", "title": 0, "banuser": 0, "selected": false },
                { "groupid": "group-2", "groupname": "Quiet group", "grouplogo": "", "title": 0, "banuser": 1, "selected": false },
                { "groupid": "group-3", "groupname": "Third group", "grouplogo": "", "title": 0, "banuser": 0, "selected": false }
            ])
            contactsManagerproxy.clearCalls()
            var picker = create("HForwardPopupWindow")
            picker.open(42, false)
            compare(contactsManagerproxy.calls, ["startFilterAll()"], "every match, not the search preview's three")
            tryCompare(picker, "visible", true)
            tryVerify(function() { return picker.contentItem.width > 0 })
            for (var i = 0; i < 9; ++i)
                picker.toggle(contactsManagerproxy.row(i), false)
            var groupsPage = partOf(picker, "forwardGroupsPage")
            var groupList = findChild(groupsPage, "forwardList")
            tryVerify(function() { return groupList.count === 3 })
            var banned = groupList.itemAtIndex(1)
            verify(findChild(banned, "forwardBanMark").visible)
            verify(!findChild(banned, "forwardCheckBox").visible)
            picker.currentTabIndex = 1
            mouseClick(banned)
            compare(groupManagerproxy.row(1).selected, false)
            compare(picker.selectedCount, 9)
            mouseClick(groupList.itemAtIndex(0))
            compare(picker.selectedCount, 10)
            compare(picker.windowTitle, HTr.forwardTo + "(10)")
            limitSpy.clear()
            mouseClick(groupList.itemAtIndex(2))
            compare(groupManagerproxy.row(2).selected, false)
            compare(picker.selectedCount, 10)
            compare(limitSpy.count, 1)
            compare(limitSpy.signalArguments[0][0], 10)
            tryCompare(picker, "visible", false)
            hGlobal.reshowForwardSelectPopupWindow()
            tryCompare(picker, "visible", true)
            // Dropping one makes room again.
            mouseClick(groupList.itemAtIndex(0))
            compare(picker.selectedCount, 9)
            picker.close()
            picker.destroy()
        }

        // A click right after switching to the groups tab, while the pages
        // slide, lands where the friends' page still stands: it chooses no
        // friend in either picker.
        function test_a_click_while_the_pages_slide_chooses_no_friend_data() {
            return [ { tag: "forward", file: "HForwardPopupWindow", prefix: "forward", flag: "selected" },
                     { tag: "sync", file: "HSyncToContactsPopupWindow", prefix: "sync", flag: "isSync" } ]
        }

        function test_a_click_while_the_pages_slide_chooses_no_friend(data) {
            contactsManagerproxy.setRows(friends(3))
            groupManagerproxy.setRows([{ "groupid": "group-1", "groupname": "Open group", "grouplogo": "", "title": 0,
                                         "banuser": 0, "selected": false, "isSync": false }])
            contactsManager.setResult("isSyncAccounts", [])
            groupManager.setResult("isSyncAccounts", [])
            var picker = create(data.file)
            if (data.file === "HForwardPopupWindow")
                picker.open(42, false)
            else
                picker.show()
            tryCompare(picker, "visible", true)
            tryVerify(function() { return picker.contentItem.width > 0 })
            var friendsList = findChild(partOf(picker, data.prefix + "ContactsPage"), data.prefix + "List")
            tryVerify(function() { return friendsList.count === 3 && friendsList.itemAtIndex(0) !== null })
            var row = friendsList.itemAtIndex(0)
            waitForRendering(row)
            mouseClick(partOf(picker, data.prefix + "Tab1"))
            // The friend's row has hardly moved yet.
            verify(row.mapToItem(picker.contentItem, 0, 0).x > -row.width / 2)
            mouseClick(row, row.width / 2, row.height / 2)
            compare(contactsManagerproxy.row(0)[data.flag] === true, false)
            picker.close()
            tryCompare(picker, "visible", false)
            picker.destroy()
        }

        // A click in either search of the picker reaches its input instead
        // of telling that the search is not ready.
        function test_forward_searches_take_clicks_data() {
            return [ { tag: "friends", tab: 0, page: "forwardContactsPage" },
                     { tag: "groups", tab: 1, page: "forwardGroupsPage" } ]
        }

        function test_forward_searches_take_clicks(data) {
            var picker = create("HForwardPopupWindow")
            picker.open(42, false)
            tryVerify(function() { return picker.contentItem.width > 0 })
            picker.currentTabIndex = data.tab
            var pickerPage = partOf(picker, data.page)
            var bar = findChild(pickerPage, "forwardSearchBar")
            tryCompare(pickerPage, "x", 0)
            developingSpy.clear()
            mouseClick(bar, bar.width / 2, bar.height / 2)
            compare(developingSpy.count, 0)
            picker.close()
            tryCompare(picker, "visible", false)
            picker.destroy()
        }

        function test_forward_sends_to_each_kind_data() {
            return [
                { tag: "one message", multi: false,
                  calls: ["transmitMsg([friend-1],42,0)", "transmitMsg([group-1],42,1)"] },
                { tag: "selected messages", multi: true,
                  calls: ["forwardOneByOne([friend-1],0,false)", "forwardOneByOne([group-1],1,true)"] }
            ]
        }

        function test_forward_sends_to_each_kind(data) {
            contactsManagerproxy.setRows(friends(2))
            var picker = create("HForwardPopupWindow")
            picker.open(42, data.multi)
            tryVerify(function() { return picker.contentItem.width > 0 })
            contactsManager.setResult("selectedAccounts", ["friend-1"])
            groupManager.setResult("selectedAccounts", ["group-1"])
            sessionManager.clearCalls()
            forwardedSpy.clear()
            mouseClick(partOf(picker, "forwardOkButton"))
            compare(sessionManager.calls, data.calls)
            compare(forwardedSpy.count, 1)
            tryCompare(picker, "visible", false)
            contactsManager.setResult("selectedAccounts", [])
            groupManager.setResult("selectedAccounts", [])
            picker.destroy()
        }

        function test_at_picker_data() {
            return [
                { tag: "manager", canAtAll: true, start: -1, header: true },
                { tag: "member", canAtAll: false, start: 0, header: false }
            ]
        }

        // A manager's picker starts on "All"; anyone else's has no such row
        // and starts on the first member. The keys stop at the ends.
        function test_at_picker(data) {
            atSearchUserManager.setRows([{ "account": "m-1", "name": "Ann", "logo": "" },
                                         { "account": "m-2", "name": "Bob", "logo": "" }])
            var host = Qt.createQmlObject("import QtQuick 2.9; Item { width: 800; height: 600 }", root)
            host.anchors.fill = root
            var picker = create("HAtSomebodyPopupWindow", host)
            picker.anchors.fill = host
            picker.canAtAll = data.canAtAll
            picker.show(100, 400)
            verify(picker.visible)
            compare(picker.currentIndex, data.start)
            compare(findChild(picker, "atAllRow") !== null, data.header)
            picker.indexUp()
            compare(picker.currentIndex, data.start)
            picker.indexDown()
            picker.indexDown()
            picker.indexDown()
            compare(picker.currentIndex, 1)
            atSpy.clear()
            picker.acceptCurrentIndex()
            compare(atSpy.count, 1)
            compare(atSpy.signalArguments[0][0], "m-2")
            verify(!picker.visible)
            if (data.header) {
                picker.show(100, 400)
                picker.acceptCurrentIndex()
                compare(atSpy.signalArguments[1][0], hGlobal.atAllMembers)
            }
            // Typing after "@" takes "All" away.
            picker.show(100, 400)
            picker.atAllEnabled = false
            compare(picker.currentIndex, 0)
            picker.close()
            host.destroy()
        }

        function test_emoji_pages_data() {
            return [
                { tag: "faces", tab: 0, index: 0, emoji: "[q_000]", closes: true },
                { tag: "named", tab: 1, index: 0, emoji: "named", closes: true },
                { tag: "animated", tab: 2, index: 0, gif: "animated", closes: false },
                { tag: "zodiac", tab: 3, index: 0, gif: "v25", closes: true },
                { tag: "stickers", tab: 4, index: 69, gif: "emotion_gif_070", closes: true }
            ]
        }

        // A pick of each page: faces and named emoji go to the input,
        // stickers are sent; only an animated sticker keeps the picker open.
        function test_emoji_pages(data) {
            var picker = create("HEmojiPopupWindow")
            // The offscreen platform activates no window.
            picker.closeOnActiveLost = false
            picker.show()
            tryCompare(picker, "visible", true)
            // Laid out once the window took its size.
            tryVerify(function() { return picker.contentItem.width > 0 })
            picker.currentTab = data.tab
            var page = partOf(picker, "emojiPage" + data.tab)
            tryVerify(function() { return page.x + page.parent.x === 0 }, 2000)
            page.positionViewAtIndex(data.index, GridView.Contain)
            var cell = null
            tryVerify(function() { cell = page.itemAtIndex(data.index); return cell !== null })
            emojiSpy.clear()
            gifSpy.clear()
            mouseClick(cell)
            if (data.emoji !== undefined) {
                compare(emojiSpy.count, 1)
                var expected = data.emoji
                if (expected === "named")
                    expected = String(HSettings.emojiListModel.get(0).translator).split("&&")[HLanguage.ZH_CN]
                compare(emojiSpy.signalArguments[0][0], expected)
            } else {
                compare(gifSpy.count, 1)
                var gif = data.gif
                if (gif === "animated")
                    gif = String(HSettings.emojiVordaGifNames[0]).replace(":/images/emoji/vordachat_gif/", "").replace(".gif", "")
                compare(gifSpy.signalArguments[0][0], gif)
            }
            compare(picker.visible, !data.closes)
            if (!data.closes)
                picker.close()
            picker.destroy()
        }

        // The quotes window: it stays when another window takes the focus,
        // draws the page at twice its size halved, lifts the placeholder a
        // second after the first load starts, moves with its top strip and
        // closes with its cross.
        function test_quotes_window() {
            var quotes = create("HQuotesPopupWindow")
            compare([quotes.width, quotes.height, quotes.closeOnActiveLost], [400, 650, false])
            quotes.show()
            tryCompare(quotes, "visible", true)
            tryVerify(function() { return quotes.contentItem.width > 0 })
            var page = partOf(quotes, "quotesWebView")
            compare([page.width, page.height, page.scale], [750, 1170, 0.5])
            var placeholder = partOf(quotes, "quotesPlaceholder")
            verify(placeholder.visible)
            quotesLoads.startedAt = 0
            quotesLoads.target = page
            quotes.webViewUrl = "data:text/html,<p>Quotes</p>"
            tryVerify(function() { return quotesLoads.startedAt > 0 }, 20000)
            tryCompare(placeholder, "visible", false, 10000)
            var lifted = Date.now() - quotesLoads.startedAt
            // A coarse timer may fire up to 5 % early.
            verify(lifted >= 950, "lifted after " + lifted + " ms")
            quotesLoads.target = null

            var strip = partOf(quotes, "quotesDragStrip")
            var x = quotes.x
            var y = quotes.y
            mousePress(strip, 100, 20)
            mouseMove(strip, 130, 35, -1, Qt.LeftButton)
            mouseRelease(strip, 130, 35)
            compare([quotes.x, quotes.y], [x + 30, y + 15])
            mouseClick(partOf(quotes, "quotesClose"))
            tryCompare(quotes, "visible", false)
            quotes.destroy()
        }

        // A language cell closes the picker and asks for that translation.
        function test_translation_cell_asks_for_its_language() {
            var picker = create("HTranslationSwitchPopupWindow")
            picker.toTr = "Bonjour"
            picker.modelId = 17
            picker.show()
            tryCompare(picker, "visible", true)
            tryVerify(function() { return picker.contentItem.width > 0 })
            compare(picker.languages.length, 26)
            sessionManager.clearCalls()
            mouseClick(partOf(picker, "translationCell_kor"))
            compare(sessionManager.calls, ["translate(17,auto,kor,Bonjour)"])
            verify(!picker.visible)
            picker.destroy()
        }
    }
}
