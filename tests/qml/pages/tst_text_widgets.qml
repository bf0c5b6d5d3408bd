import QtQuick 2.9
import QtQuick.Window 2.2
import QtTest 1.2
import "qrc:/qml/commons"
import "qrc:/qml/settings"

// The text widgets: measured labels, the marquee, the length check, the
// chat input's keys, mentions and pastes (through a clipboard the test
// fills), and the edit menu's entries.
Item {
    id: root
    width: 600
    height: 500

    readonly property string redPixels: "89504e470d0a1a0a0000000d494844520000000200000002080600000072b60d24"
                                        + "0000001149444154789c63f8cfc0f01f8419600c0047ca07f967596eb70000000049454e44ae426082"

    Component {
        id: textComponent
        HText {}
    }

    // The contact card's introduction: a set width, up to three lines.
    Component {
        id: wrappedComponent
        HText {
            width: 120
            maximumLineCount: 3
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            elide: Text.ElideRight
        }
    }

    Component {
        id: rollingComponent
        HRollingText { width: 100; height: 30 }
    }

    // A marquee in a window of its own, as in a dialog or the main window.
    Component {
        id: rollingWindowComponent
        Window {
            property alias marquee: marquee
            width: 120
            height: 40
            HRollingText {
                id: marquee
                width: 100
                height: 30
                text: "A label far too long for its hundred pixels of room"
            }
        }
    }

    Component {
        id: inputComponent
        HTextInput { width: 200; height: 30 }
    }

    Component {
        id: areaComponent
        HTextArea {
            width: 300
            height: 100
            textFormat: TextEdit.RichText
            canPasteImage: true
            canAtSomebody: true
        }
    }

    SignalSpy { id: spy }
    SignalSpy { id: secondSpy }
    SignalSpy { id: thirdSpy }

    TestCase {
        name: "TextWidgets"
        when: windowShown

        function init() {
            testSupport.setClipboard({})
            hGlobal.clearAtSomebodyList()
        }

        function cleanup() {
            var spies = [spy, secondSpy, thirdSpy]
            for (var i = 0; i < spies.length; ++i) {
                spies[i].clear()
                spies[i].target = null
            }
        }

        function typeText(text) {
            for (var i = 0; i < text.length; ++i)
                keyClick(text.charAt(i))
        }

        // The input's text as a person sees it.
        function plain(area) {
            return area.getText(0, area.length).replace(/\u00a0/g, " ")
        }

        function test_a_label_measures_its_text() {
            var label = createTemporaryObject(textComponent, root)
            compare(label.textWidth, 0)
            compare(label.textHeight, 0)
            label.text = "Vorda 聊天"
            verify(label.textWidth > 0 && label.textHeight > 0)
            compare(label.textWidth, label.paintedWidth)
            compare(label.width, label.textWidth)
        }

        function test_a_wrapped_label_grows_to_its_lines_as_its_text_grows() {
            var label = createTemporaryObject(wrappedComponent, root, { text: "Intro: short" })
            var oneLine = label.height
            verify(oneLine > 0)
            label.text = "Intro: a summary of many words that cannot fit on one line of a hundred and twenty pixels, nor on three"
            compare(label.lineCount, 3)
            verify(label.truncated)
            tryVerify(function() { return label.height >= 2.5 * oneLine }, 1000,
                      "the label stayed " + label.height + " high, one line of " + oneLine)
            label.text = "Intro: short"
            tryCompare(label, "height", oneLine)
            label.text = ""
            compare(label.height, 0)
        }

        function test_a_label_shows_markup_as_characters() {
            var label = createTemporaryObject(textComponent, root, { text: "<b>Ann</b><img src=\"http://x/y.png\">" })
            compare(label.textFormat, Text.PlainText)
            verify(label.textWidth > 100, "the tags take room as characters")
        }

        function test_a_fitting_marquee_stands_still() {
            var marquee = createTemporaryObject(rollingComponent, root, { text: "Hi" })
            wait(200)
            compare(marquee.textItem.x, 0)
            verify(!marquee.tooWide)
        }

        function test_the_marquee_starts_its_second_copy_after_70_pixels() {
            var marquee = createTemporaryObject(rollingComponent, root, { running: false })
            var text = "W"
            marquee.text = text
            while (marquee.textItem.textWidth < 120) {
                text += "W"
                marquee.text = text
            }
            marquee.width = marquee.textItem.textWidth - 20
            marquee.update()
            var second = marquee.children[1]
            var steps = 0
            while (!second.moving && steps < 200) {
                marquee.step()
                ++steps
            }
            compare(steps, 70)
            compare(second.x, marquee.width)
        }

        function test_the_marquee_steps_only_while_its_window_is_shown() {
            var window = createTemporaryObject(rollingWindowComponent, root)
            var timer = findChild(window.marquee, "stepTimer")
            verify(window.marquee.tooWide)
            verify(!timer.running, "a window not yet shown")
            window.show()
            tryCompare(timer, "running", true)
            window.hide()
            tryCompare(timer, "running", false)
            window.showMinimized()
            tryCompare(timer, "running", false)
            window.showNormal()
            tryCompare(timer, "running", true)
            window.marquee.visible = false
            tryCompare(timer, "running", false)
        }

        function test_the_length_check_data() {
            return [
                { tag: "80 pasted into 60, cursor at the end", length: 80, limit: 60, cursor: 80 },
                { tag: "80 pasted into 60, cursor at 3", length: 80, limit: 60, cursor: 3 },
                { tag: "exactly the limit", length: 60, limit: 60, cursor: 60 },
                { tag: "below the limit", length: 59, limit: 60, cursor: 59 }
            ]
        }

        // Characters named by their position, so what was removed shows.
        function numbered(count) {
            var text = ""
            for (var i = 0; i < count; ++i)
                text += String.fromCharCode(0x4e00 + i)
            return text
        }

        function test_the_length_check(data) {
            var area = createTemporaryObject(areaComponent, root, { textFormat: TextEdit.PlainText, maximumLength: 1000 })
            var text = numbered(data.length)
            area.text = text
            area.maximumLength = data.limit
            area.cursorPosition = data.cursor
            spy.target = area
            spy.signalName = "enteredTooLong"
            area.checkTooLong()
            var excess = Math.max(0, data.length - data.limit)
            var fromCursor = Math.min(excess, data.cursor)
            var expected = text.substring(0, data.cursor - fromCursor) + text.substring(data.cursor)
            expected = expected.substring(0, expected.length - (excess - fromCursor))
            compare(area.text, expected)
            verify(area.length <= data.limit)
            compare(spy.count, data.length === data.limit ? 0 : 1)
            if (spy.count > 0)
                compare(spy.signalArguments[0][0], data.length > data.limit)
        }

        function test_a_one_line_input_stops_at_its_limit() {
            var input = createTemporaryObject(inputComponent, root)
            input.forceActiveFocus()
            spy.target = input
            spy.signalName = "enteredTooLong"
            typeText("0123456789")
            spy.clear()
            keyClick("a")
            compare(input.text, "0123456789")
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], true)
            keyClick(Qt.Key_Backspace)
            compare(spy.signalArguments[1][0], false)
        }

        function test_the_placeholder_shows_only_on_an_empty_input() {
            var input = createTemporaryObject(inputComponent, root, { placeholderText: "Phone number" })
            var placeholder = input.children[0]
            compare(placeholder.text, "Phone number")
            tryCompare(placeholder, "opacity", 1)
            input.text = "138"
            tryCompare(placeholder, "opacity", 0)
        }

        function test_enter_sends_and_control_enter_breaks_the_line() {
            var area = createTemporaryObject(areaComponent, root, { textFormat: TextEdit.PlainText })
            area.forceActiveFocus()
            spy.target = area
            spy.signalName = "returnPressed"
            secondSpy.target = area
            secondSpy.signalName = "returnAndControlPressed"
            typeText("hi")
            keyClick(Qt.Key_Return)
            compare(spy.count, 1)
            compare(area.text, "hi")
            keyClick(Qt.Key_Return, Qt.ControlModifier)
            compare(secondSpy.count, 1)
            compare(area.text, "hi\n")
            compare(spy.count, 1)
        }

        function test_typing_a_mention() {
            var area = createTemporaryObject(areaComponent, root, { textFormat: TextEdit.PlainText })
            area.forceActiveFocus()
            spy.target = area
            spy.signalName = "showAtSomebody"
            secondSpy.target = area
            secondSpy.signalName = "needAtSomebody"
            thirdSpy.target = area
            thirdSpy.signalName = "closeAtSomebody"
            typeText("@")
            compare(spy.count, 1)
            typeText("an")
            compare(secondSpy.count, 2)
            compare(secondSpy.signalArguments[0][0], "a")
            compare(secondSpy.signalArguments[1][0], "an")
            compare(thirdSpy.count, 0)
            keyClick(Qt.Key_Space)
            compare(thirdSpy.count, 1)
        }

        function test_backspace_after_a_mention_data() {
            return [
                { tag: "a chosen name", recorded: true, left: "hi " },
                { tag: "typed only", recorded: false, left: "hi @Ann" }
            ]
        }

        function test_backspace_after_a_mention(data) {
            var area = createTemporaryObject(areaComponent, root, { textFormat: TextEdit.PlainText })
            area.forceActiveFocus()
            if (data.recorded)
                hGlobal.atSomebody("10001", "Ann")
            area.text = "hi @Ann "
            area.cursorPosition = area.length
            keyClick(Qt.Key_Backspace)
            compare(area.text, data.left)
        }

        function test_a_chosen_name_replaces_the_typed_mention() {
            var area = createTemporaryObject(areaComponent, root, { textFormat: TextEdit.PlainText })
            area.forceActiveFocus()
            typeText("hi @an")
            hGlobal.atSomebody("10001", "Ann <b>")
            compare(area.text, "hi @Ann <b> ")
        }

        function test_pastes_data() {
            return [
                { tag: "text", clipboard: { text: "a <b>b</b> [挨打]" }, shown: "a <b>b</b> \ufffc", pictures: 1 },
                { tag: "our HTML with an emoji name", clipboard: { html: "<p>hi [挨打]</p>", text: "hi" },
                  shown: "hi \ufffc", pictures: 1 },
                { tag: "foreign HTML", clipboard: { html: "<b>bold</b> <img src=\"file:///etc/passwd\"> <a href=\"x\">link</a>" },
                  shown: "bold link", pictures: 0 },
                { tag: "foreign HTML with a web picture", clipboard: { html: "x<img src='http://203.0.113.9/p.png'/>y" },
                  shown: "xy", pictures: 0 },
                { tag: "URL of a picture", picture: true, shown: "\ufffc", pictures: 1 },
                { tag: "URL of a file", file: true, shown: "", pictures: 0, sentFile: true },
                { tag: "image", image: true, shown: "\ufffc", pictures: 1 }
            ]
        }

        function test_pastes(data) {
            var area = createTemporaryObject(areaComponent, root)
            area.forceActiveFocus()
            var clipboard = data.clipboard
            if (data.picture)
                clipboard = { urls: [testSupport.fileUrl(testSupport.writeFixture("red.png", root.redPixels))] }
            if (data.file)
                clipboard = { urls: [testSupport.fileUrl(testSupport.writeFixture("notes.txt", "6869"))] }
            if (data.image)
                clipboard = { image: testSupport.writeFixture("red.png", root.redPixels) }
            testSupport.setClipboard(clipboard)
            spy.target = hGlobal
            spy.signalName = "sendFileOnly"
            secondSpy.target = hGlobal
            secondSpy.signalName = "sendPicture"
            keyClick(Qt.Key_V, Qt.ControlModifier)
            compare(plain(area), data.shown)
            compare((area.text.match(/<img /g) || []).length, data.pictures)
            compare(spy.count, data.sentFile ? 1 : 0)
            // Sending sends only the pictures the input inserted itself.
            HSettings.htmlTextToPlainText(area.text)
            compare(secondSpy.count, data.image || data.picture ? 1 : 0)
        }

        function test_default_pastes_take_the_same_path_data() {
            return [
                { tag: "shift insert" },
                { tag: "middle click" }
            ]
        }

        function test_default_pastes_take_the_same_path(data) {
            var area = createTemporaryObject(areaComponent, root)
            area.forceActiveFocus()
            testSupport.setClipboard({ html: "<img src=\"file:///etc/passwd\">p" })
            if (data.tag === "shift insert")
                keyClick(Qt.Key_Insert, Qt.ShiftModifier)
            else
                mouseClick(area, 10, 10, Qt.MiddleButton)
            compare(plain(area), "p")
            verify(area.text.indexOf("passwd") < 0)
        }

        function test_a_copy_of_the_input_pastes_back_with_its_picture() {
            var area = createTemporaryObject(areaComponent, root)
            area.forceActiveFocus()
            area.insertPicture(testSupport.writeFixture("mine.png", root.redPixels))
            area.insert(area.cursorPosition, "ok")
            area.selectAll()
            keyClick(Qt.Key_C, Qt.ControlModifier)
            area.cursorPosition = area.length
            keyClick(Qt.Key_V, Qt.ControlModifier)
            compare(plain(area), "\ufffcok\ufffcok")
        }

        function test_the_edit_menu_entries_data() {
            var none = { undo: false, redo: false, cut: false, copy: false, paste: false, del: false, selectAll: false }
            function entries(changes) {
                var result = {}
                for (var key in none)
                    result[key] = changes[key] !== undefined ? changes[key] : none[key]
                return result
            }
            return [
                { tag: "empty input, empty clipboard", widget: "input", entries: none },
                { tag: "input with text", widget: "input", text: "abc", entries: entries({ selectAll: true }) },
                { tag: "input with a selection and text to paste", widget: "input", text: "abc", select: true,
                  clipboard: { text: "x" },
                  entries: entries({ cut: true, copy: true, paste: true, del: true, selectAll: true }) },
                { tag: "input with only HTML on the clipboard", widget: "input", clipboard: { html: "<b>x</b>" },
                  entries: none },
                { tag: "rich area with HTML on the clipboard", widget: "area", clipboard: { html: "<b>x</b>" },
                  entries: entries({ paste: true }) },
                { tag: "plain area with HTML on the clipboard", widget: "area", plain: true,
                  clipboard: { html: "<b>x</b>" }, entries: none },
                { tag: "area all selected", widget: "area", text: "abc", select: true,
                  entries: entries({ cut: true, copy: true, del: true }) },
                { tag: "read-only area with a selection", widget: "area", text: "abc", select: true, readOnly: true,
                  clipboard: { text: "x" }, entries: entries({ copy: true }) }
            ]
        }

        function test_the_edit_menu_entries(data) {
            var widget = data.widget === "input"
                    ? createTemporaryObject(inputComponent, root, { maximumLength: 100 })
                    : createTemporaryObject(areaComponent, root, { textFormat: data.plain ? TextEdit.PlainText : TextEdit.RichText })
            widget.readOnly = data.readOnly === true
            if (data.text)
                widget.text = data.text
            if (data.select)
                widget.selectAll()
            testSupport.setClipboard(data.clipboard || {})
            compare(JSON.stringify(widget.contextMenuEntries()), JSON.stringify(data.entries))
            var area = findChild(widget, "inputMenuArea")
            mouseClick(widget, 5, 5, Qt.RightButton)
            var menu = area.menu
            tryCompare(menu, "opened", true)
            compare(menu.pasteVisible, data.entries.paste)
            compare(menu.selectAllVisible, data.entries.selectAll)
            compare(widget.selectedText !== "", data.select === true, "the selection is kept")
            menu.close()
            tryCompare(menu, "visible", false)
            compare(menu.pasteVisible, false)
        }

        function test_menu_paste_keeps_the_inputs_limit() {
            var input = createTemporaryObject(inputComponent, root, { maximumLength: 5 })
            testSupport.setClipboard({ text: "0123456789" })
            mouseClick(input, 5, 5, Qt.RightButton)
            var menu = findChild(input, "inputMenuArea").menu
            tryCompare(menu, "opened", true)
            menu.pasteTriggered()
            compare(input.text, "01234")
        }
    }
}
