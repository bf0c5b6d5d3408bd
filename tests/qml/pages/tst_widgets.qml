import QtQuick 2.9
import QtQuick.Controls 2.2
import QtQuick.Window 2.2
import QtTest 1.2
import "qrc:/qml/commons"
import "qrc:/qml/component" as Pieces
import "qrc:/qml/popups" as Popups
import "qrc:/qml/settings"
import "qrc:/qml/translator"

// The basic widgets: delayed clicks, the switch row, the expanding list
// footer, avatar badges, the repeating timer and the menu's size.
Item {
    id: root
    width: 600
    height: 500

    // A busy mark in a window of its own, as in a dialog.
    Component {
        id: busyWindowComponent
        Window {
            property alias mark: mark
            width: 100
            height: 100
            HLoadingGif { id: mark }
        }
    }

    Component {
        id: hoveredAreaComponent
        HHoveredMouseArea { width: 40; height: 40 }
    }

    // A move area under a row that, like a contact row, opens another page
    // at its click: the row goes, and the second click lands on the area.
    Component {
        id: moveAreaComponent
        Item {
            width: 200; height: 100
            property alias area: area
            property alias row: row
            Pieces.HWindowMoveArea { id: area; anchors.fill: parent }
            MouseArea { id: row; anchors.fill: parent; onClicked: visible = false }
        }
    }

    Component {
        id: switchComponent
        HDelayTriggeredSwitch { width: 300; text: "Mute" }
    }

    Component {
        id: holderComponent
        Item { width: 300; height: 50 }
    }

    Component {
        id: moreButtonComponent
        HLoadingMoreButton { width: 200 }
    }

    Component {
        id: roundImageComponent
        HRoundImage { source: ""; callCacheVisible: false }
    }

    Component {
        id: timerComponent
        HMultiTimesTimer { interval: 100 }
    }

    Component {
        id: menuComponent
        HMenu {
            property alias first: first
            property alias hidden: hidden
            property alias wide: wide
            HMenuItem { id: first; text: "Copy"; visible: true }
            MenuSeparator { height: 9 }
            HMenuItem { id: hidden; text: "Forward"; visible: false }
            HMenuIconItem { id: wide; text: "A rather long entry of the menu"; visible: true }
        }
    }

    Component {
        id: searchBarComponent
        HSearchBar {}
    }

    SignalSpy { id: spy }

    TestCase {
        name: "Widgets"
        when: windowShown

        function cleanup() {
            spy.clear()
            spy.target = null
        }

        // The busy mark of a dialog turns only while the dialog shows: one
        // closed while it loaded keeps no timer waking the program.
        function test_the_busy_mark_turns_only_while_its_window_is_shown() {
            var window = createTemporaryObject(busyWindowComponent, root)
            var turning = window.mark.children[0]
            verify(!turning.playing, "a window not yet shown")
            window.show()
            tryCompare(turning, "playing", true)
            window.hide()
            tryCompare(turning, "playing", false)
            window.show()
            tryCompare(turning, "playing", true)
            window.mark.visible = false
            tryCompare(turning, "playing", false)
        }

        function test_a_double_click_gives_one_delayed_trigger_data() {
            return [
                { tag: "double click", pause: 0, triggers: 1 },
                { tag: "two clicks with a pause", pause: 400, triggers: 2 }
            ]
        }

        function test_a_double_click_gives_one_delayed_trigger(data) {
            var area = createTemporaryObject(hoveredAreaComponent, root)
            spy.target = area
            spy.signalName = "delayTriggered"
            if (data.pause === 0) {
                mouseDoubleClickSequence(area)
            } else {
                mouseClick(area)
                tryCompare(spy, "count", 1, 1000)
                wait(data.pause)
                mouseClick(area)
            }
            wait(200)
            compare(spy.count, data.pause === 0 ? 0 : 1, "nothing before the 300 ms are over")
            tryCompare(spy, "count", data.triggers, 1000)
            wait(400)
            compare(spy.count, data.triggers)
        }

        function test_the_move_area_answers_only_its_own_double_click() {
            var holder = createTemporaryObject(moveAreaComponent, root)
            spy.target = holder.area
            spy.signalName = "ownDoubleClicked"
            mouseDoubleClickSequence(holder, 50, 50)
            verify(!holder.row.visible, "the first click opened the other page")
            compare(spy.count, 0, "a click on the row and one on the area make no double click of the area")
            mouseDoubleClickSequence(holder, 50, 50)
            compare(spy.count, 1, "both clicks on the area")
        }

        function test_five_switch_clicks_give_one_action_after_a_second() {
            var row = createTemporaryObject(switchComponent, root)
            spy.target = row
            spy.signalName = "delayTriggered"
            for (var i = 0; i < 5; ++i)
                mouseClick(row, 20, row.height / 2)
            verify(row.checked, "five flips leave it on")
            wait(900)
            compare(spy.count, 0)
            tryCompare(spy, "count", 1, 600)
            wait(1100)
            compare(spy.count, 1)
        }

        // Its drawer closing disables the row: a flip still waiting is
        // acted on then, once.
        function test_a_waiting_flip_acts_when_the_row_is_disabled() {
            var holder = createTemporaryObject(holderComponent, root)
            var row = switchComponent.createObject(holder)
            spy.target = row
            spy.signalName = "delayTriggered"
            mouseClick(row, 20, row.height / 2)
            verify(row.checked)
            holder.enabled = false
            compare(spy.count, 1, "acted on at once")
            verify(row.checked)
            wait(1100)
            compare(spy.count, 1, "and only then")
        }

        function test_a_disabled_switch_row_keeps_its_state() {
            var row = createTemporaryObject(switchComponent, root, { switchEnabled: false })
            spy.target = row
            spy.signalName = "clicked"
            mouseClick(row, 20, row.height / 2)
            verify(!row.checked)
            compare(spy.count, 1)
        }

        function test_the_list_footer_steps_through_its_pages() {
            var button = createTemporaryObject(moreButtonComponent, root, { allMemberCount: 450, loadFinished: true })
            var shown = []
            for (var i = 0; i < 4; ++i) {
                button.clicked()
                shown.push(button.currentMaxShowCount)
            }
            compare(shown, [200, 400, 450, 5])
            compare(button.text, HTr.loadMore)
        }

        function test_the_list_footer_asks_for_more_until_all_are_loaded() {
            var button = createTemporaryObject(moreButtonComponent, root, { allMemberCount: 450 })
            spy.target = button
            spy.signalName = "loadMoreMembers"
            button.clicked()
            compare(spy.count, 1)
            compare(button.currentMaxShowCount, 5)
        }

        function test_a_footer_with_all_shown_collapses() {
            var button = createTemporaryObject(moreButtonComponent, root,
                                               { allMemberCount: 150, currentMaxShowCount: 150, loadFinished: true })
            compare(button.text, HTr.collectMore)
            button.clicked()
            compare(button.currentMaxShowCount, 5)
        }

        function test_avatar_badges_data() {
            return [
                { tag: "width 35", width: 35, champflag: 2, badge: 10, crown: false },
                { tag: "width 36", width: 36, champflag: 2, badge: 12, crown: false },
                { tag: "width 100", width: 100, champflag: 2, badge: 25, crown: false },
                { tag: "champflag 5", width: 60, champflag: 5, badge: 20, crown: true,
                  picture: "official_indicator_media.png" },
                { tag: "champflag 2", width: 60, champflag: 2, badge: 20, crown: false,
                  picture: "personal_indicatori.png" },
                { tag: "champflag 1", width: 60, champflag: 1, badge: 0, crown: true }
            ]
        }

        function test_avatar_badges(data) {
            var avatar = createTemporaryObject(roundImageComponent, root,
                                               { width: data.width, height: data.width, champflag: data.champflag })
            var badge = findChild(avatar, "badgeLoader")
            var crown = findChild(avatar, "crownLoader")
            compare(crown.active, data.crown)
            compare(badge.active, data.badge > 0)
            if (data.badge > 0) {
                tryCompare(badge, "status", Loader.Ready)
                compare(badge.width, data.badge)
                compare(badge.height, data.badge)
            }
            if (data.picture !== undefined)
                verify(String(badge.item.source).indexOf(data.picture) > 0, String(badge.item.source))
        }

        // A test of the item drawn on its own: whether it is pure red at a
        // point.
        function grabbedRed(item) {
            var grabbed = null
            verify(item.grabToImage(function(result) { grabbed = result.image }))
            tryVerify(function() { return grabbed !== null }, 5000)
            return function(x, y) { return Qt.colorEqual(testSupport.pixel(grabbed, x, y), "red") }
        }

        // The avatar is cut round by the program itself, so the software
        // renderer (these tests') draws it round too.
        function test_an_avatar_is_cut_round() {
            var red = "89504e470d0a1a0a0000000d494844520000000200000002080600000072b60d24"
                    + "0000001149444154789c63f8cfc0f01f8419600c0047ca07f967596eb70000000049454e44ae426082"
            var avatar = createTemporaryObject(roundImageComponent, root, { width: 40, height: 40,
                source: testSupport.fileUrl(testSupport.writeFixture("red.png", red)) })
            tryCompare(avatar, "status", Image.Ready)
            verify(!avatar.showingDefault)
            var isRed = grabbedRed(avatar)
            verify(isRed(20, 20) && isRed(20, 1) && isRed(1, 20))
            verify(!isRed(2, 2) && !isRed(37, 2) && !isRed(2, 37) && !isRed(37, 37))
        }

        function test_a_broken_avatar_shows_the_default_portrait_data() {
            return [
                { tag: "a missing file", source: "file:///nowhere/none.png" },
                { tag: "an address nothing answers", source: "http://127.0.0.1:9/none.png" }
            ]
        }

        function test_a_broken_avatar_shows_the_default_portrait(data) {
            var avatar = createTemporaryObject(roundImageComponent, root,
                                               { width: 60, height: 60, source: data.source })
            tryCompare(avatar, "status", Image.Error)
            verify(avatar.showingDefault)
            compare(avatar.diameter, 0)
        }

        function test_the_repeating_timer_fires_its_count_and_stops() {
            var timer = createTemporaryObject(timerComponent, root)
            spy.target = timer
            spy.signalName = "multiTriggered"
            timer.start()
            tryCompare(spy, "count", 5, 3000)
            tryCompare(timer, "running", false)
            compare(timer.remainingTimes, 5)
            wait(250)
            compare(spy.count, 5)
        }

        function test_the_menu_is_sized_by_its_visible_entries() {
            var menu = createTemporaryObject(menuComponent, root)
            menu.open()
            tryCompare(menu, "opened", true)
            compare(menu.height, 31 + 9 + 40, "the hidden entry takes no room, the separator does")
            verify(menu.width >= menu.wide.textPaintedWidth && menu.width > 56)
            menu.wide.visible = false
            menu.first.visible = false
            menu.updateHeight()
            compare(menu.height, 9)
            menu.close()
        }

        function test_a_menu_of_hidden_entries_keeps_its_height() {
            var menu = createTemporaryObject(menuComponent, root)
            menu.open()
            tryCompare(menu, "opened", true)
            var height = menu.height
            menu.close()
            var children = [menu.first, menu.hidden, menu.wide]
            for (var i = 0; i < children.length; ++i)
                children[i].visible = false
            menu.itemAt(1).visible = false
            menu.updateHeight()
            compare(menu.height, height)
        }

        function test_the_search_bar_waits_until_its_owner_makes_it_usable() {
            var bar = createTemporaryObject(searchBarComponent, root)
            spy.target = hGlobal
            spy.signalName = "functionIsDeveloping"
            mouseClick(bar)
            compare(spy.count, 1)
            verify(!bar.searchInputActiveFocus)
            bar.functionIsDeveloping = false
            mouseClick(bar)
            compare(spy.count, 1)
            verify(bar.searchInputActiveFocus)
            keyClick("a")
            compare(bar.text, "a")
            var clear = findChild(bar, "searchClear")
            verify(clear.visible)
            mouseClick(clear)
            compare(bar.text, "")
            verify(!clear.visible)
        }

        function test_a_menu_entry_triggers_and_closes_its_menu() {
            var menu = createTemporaryObject(menuComponent, root)
            menu.open()
            tryCompare(menu, "opened", true)
            spy.target = menu.first
            spy.signalName = "triggered"
            menu.first.delayTriggered()
            compare(spy.count, 1)
            tryCompare(menu, "visible", false)
        }
    }
}
