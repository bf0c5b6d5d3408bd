import QtQuick 2.9
import QtQuick.Window 2.2
import QtTest 1.2
import HFileSaveDialog 1.0
import "qrc:/qml/screenshot" as Screenshot

// The capture window on the offscreen screen, whose grab fails: selecting,
// resizing, the arrow keys at the screen's edges, where the settings bar
// goes, and what confirming, saving and cancelling hand over when nothing
// can be cut. The pictures themselves: app_screenshot_tool_test under Xvfb.
Item {
    id: root
    width: 300
    height: 200

    // The main window's save dialog as the capture window uses it.
    Item {
        id: fileSaveDialog
        property url fileUrl: "file:///tmp/cut.png"
        property var calls: []
        signal accepted()
        signal rejected()
        signal saveAsScreenCaptureResult(bool successed)
        function setAndOpenDialog(type, fileName) { calls = calls.concat(["open(" + type + "," + fileName + ")"]) }
        function saveAsScreenCapture(fileUrl) { calls = calls.concat(["save(" + fileUrl + ")"]) }
    }

    Component { id: screenshotComponent; Screenshot.HScreenshot {} }

    SignalSpy { id: confirmedSpy; signalName: "confirmed" }
    SignalSpy { id: canceledSpy; signalName: "canceled" }
    SignalSpy { id: savedSpy; signalName: "saveAsResult" }

    TestCase {
        id: testCase
        name: "Screenshot"
        when: windowShown

        property var screenshot: null

        function init() {
            fileSaveDialog.calls = []
            screenshot = screenshotComponent.createObject(root)
            for (var spy of [confirmedSpy, canceledSpy, savedSpy]) {
                spy.clear()
                spy.target = screenshot
            }
        }
        function cleanup() {
            screenshot.close()
            screenshot.destroy()
        }

        function part(name) {
            return findChild(screenshot.contentItem, name)
        }
        function openAt(x, y) {
            screenshot.openAndPostion(x, y)
            tryCompare(screenshot, "visible", true)
            screenshot.requestActivate()
            tryVerify(function() { return screenshot.active }, 5000)
        }
        function select(x1, y1, x2, y2) {
            var area = part("selectingArea")
            mousePress(area, x1, y1)
            mouseMove(area, x2, y2)
            mouseRelease(area, x2, y2)
        }
        function selection() {
            var area = part("captureArea")
            return [area.x, area.y, area.width, area.height]
        }

        function test_a_point_outside_every_screen_opens_on_the_first() {
            var first = Qt.application.screens[0]
            openAt(-50000, -50000)
            compare(screenshot.x, first.virtualX)
            compare(screenshot.width, first.width)
            compare(screenshot.height, first.height)
        }

        function test_a_drag_selects_the_rectangle_between_its_ends() {
            openAt(10, 10)
            verify(!part("captureArea").visible)
            select(100, 40, 40, 10)
            compare(selection(), [40, 10, 60, 30])
            compare(findChild(part("sizeLabel"), "sizeText").text, "60 * 30")
            compare(part("sizeLabel").x, 40 + 13, "no room above: inside the selection")
            compare(part("sizeLabel").y, 10 + 13)
            select(200, 200, 300, 260)
            compare(selection(), [200, 200, 100, 60])
            compare(part("sizeLabel").x, 200)
            compare(part("sizeLabel").y, 200 - part("sizeLabel").height - 13)
        }

        function test_a_handle_dragged_past_the_opposite_corner_flips_the_selection() {
            openAt(10, 10)
            select(100, 100, 200, 150)
            var handle = findChild(part("zoom"), "topLeft")
            mousePress(handle, 3, 3)
            mouseMove(handle, 3 + 150, 3 + 100)
            mouseRelease(handle, 3 + 150, 3 + 100)
            compare(selection(), [200, 150, 50, 50])
            handle = findChild(part("zoom"), "right")
            mousePress(handle, 3, 3)
            mouseMove(handle, 3 - 80, 3 + 40)
            mouseRelease(handle, 3 - 80, 3 + 40)
            compare(selection(), [170, 150, 30, 50], "a side handle changes one axis")
        }

        function test_the_arrow_keys_stop_at_the_screen_edges_data() {
            return [
                { tag: "right", key: Qt.Key_Right, edge: function(s, w, h) { return [w - 60, 100, 60, 40] } },
                { tag: "down", key: Qt.Key_Down, edge: function(s, w, h) { return [100, h - 40, 60, 40] } },
                { tag: "left", key: Qt.Key_Left, edge: function(s, w, h) { return [0, 100, 60, 40] } },
                { tag: "up", key: Qt.Key_Up, edge: function(s, w, h) { return [100, 0, 60, 40] } }
            ]
        }
        function test_the_arrow_keys_stop_at_the_screen_edges(data) {
            openAt(10, 10)
            select(100, 100, 160, 140)
            var image = part("screenImage")
            var steps = Math.max(image.width, image.height)
            for (var i = 0; i < steps; ++i)
                keyClick(data.key)
            compare(selection(), data.edge(selection(), image.width, image.height))
        }

        function test_without_a_selection_return_and_the_arrows_do_nothing() {
            openAt(10, 10)
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Return)
            compare(confirmedSpy.count, 0)
            verify(screenshot.visible)
            verify(!part("captureArea").visible)
        }

        function test_the_settings_bar_goes_inside_near_the_bottom_data() {
            return [
                { tag: "56 px above the bottom", gap: 56, inside: false },
                { tag: "55 px above the bottom", gap: 55, inside: true },
                { tag: "at the bottom", gap: 0, inside: true }
            ]
        }
        function test_the_settings_bar_goes_inside_near_the_bottom(data) {
            openAt(10, 10)
            var height = part("screenImage").height
            select(300, height - data.gap - 100, 500, height - data.gap)
            var bar = part("settingsBar")
            compare(bar.x, data.inside ? 500 - 153 : 500 - 140)
            compare(bar.y, data.inside ? height - data.gap - 53 : height - data.gap + 13)
        }

        function test_a_failed_cut_hands_over_nothing() {
            openAt(10, 10)
            select(20, 20, 80, 70)
            keyClick(Qt.Key_Return)
            compare(confirmedSpy.count, 1)
            compare(confirmedSpy.signalArguments[0][0], "")
            tryCompare(screenshot, "visible", false)
            verify(!part("captureArea").visible, "hiding resets the selection")
        }

        function test_saving_asks_the_save_dialog_and_a_failed_cut_saves_nothing() {
            openAt(10, 10)
            select(20, 20, 80, 70)
            mouseClick(findChild(part("settingsBar"), "saveButton"))
            compare(fileSaveDialog.calls.length, 1)
            verify(/^open\(3,VordaChat_\d{17}\)$/.test(fileSaveDialog.calls[0]), fileSaveDialog.calls[0])
            fileSaveDialog.accepted()
            compare(fileSaveDialog.calls.length, 1, "no save call")
            compare(savedSpy.count, 1)
            compare(savedSpy.signalArguments[0][0], false)
            verify(screenshot.visible, "a failed save leaves the window open")
            fileSaveDialog.accepted()
            compare(savedSpy.count, 1, "another window's save is not this one's")
        }

        function test_cancelling_closes_with_nothing_handed_over_data() {
            return [
                { tag: "Escape" },
                { tag: "the global Escape" },
                { tag: "the cancel icon" }
            ]
        }
        function test_cancelling_closes_with_nothing_handed_over(data) {
            openAt(10, 10)
            select(20, 20, 80, 70)
            if (data.tag === "Escape")
                keyClick(Qt.Key_Escape)
            else if (data.tag === "the global Escape")
                hGlobal.escapePressed()
            else
                mouseClick(findChild(part("settingsBar"), "cancelButton"))
            compare(canceledSpy.count, 1)
            compare(confirmedSpy.count, 0)
            tryCompare(screenshot, "visible", false)
            compare(selection(), [0, 0, 0, 0])
        }
    }
}
