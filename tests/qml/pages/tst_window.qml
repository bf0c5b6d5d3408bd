import QtQuick 2.9
import QtQuick.Window 2.2
import QtTest 1.2
import "qrc:/qml/commons"

// The frameless window: its frame by window state, its resize borders, and
// how often they resize.
Item {
    width: 400
    height: 400

    TestCase {
        id: testCase
        name: "Window"
        when: windowShown

        Component {
            id: windowComponent
            HWindow {
                width: 400
                height: 300
            }
        }

        Component {
            id: dragComponent
            HDragHelper {}
        }

        Component {
            id: delayComponent
            HDragMouseArea {
                property int triggered: 0
                width: 100
                height: 100
                hoverEnabled: true
                onDelayTriggered: ++triggered
            }
        }

        function test_frame_follows_the_window_state_data() {
            return [
                { tag: "normal", show: "showNormal", margins: 2, radius: 5, dragWidth: 5 },
                { tag: "maximized", show: "showMaximized", margins: 0, radius: 0, dragWidth: 0 },
                { tag: "full screen", show: "showFullScreen", margins: 0, radius: 0, dragWidth: 0 }
            ]
        }

        function test_frame_follows_the_window_state(data) {
            var window = createTemporaryObject(windowComponent, null)
            var helper = dragComponent.createObject(window.contentItem, { mainPage: window })
            window[data.show]()
            tryCompare(window, "pageMargins", data.margins)
            compare(window.pageRadius, data.radius)
            compare(helper.dargAreaWidth, data.dragWidth)
            compare(helper.piecesEnabled, data.dragWidth !== 0)
            window.showNormal()
            tryCompare(window, "pageMargins", 2)
            compare(helper.dargAreaWidth, 5)
        }

        // A stand-in window whose geometry the helper changes.
        Component {
            id: pageComponent
            QtObject {
                property bool isFullScreen: false
                property real x: 100
                property real y: 100
                property real width: 400
                property real height: 300
                property real minimumWidth: 300
                property real minimumHeight: 200
            }
        }

        function test_left_and_top_borders_move_by_the_size_lost_data() {
            return [
                { tag: "left within bounds", dx: -1, dy: 0, px: 40, py: 0, x: 140, y: 100, width: 360, height: 300 },
                { tag: "left past the minimum", dx: -1, dy: 0, px: 150, py: 0, x: 200, y: 100, width: 300, height: 300 },
                { tag: "left outward", dx: -1, dy: 0, px: -50, py: 0, x: 50, y: 100, width: 450, height: 300 },
                { tag: "top past the minimum", dx: 0, dy: -1, px: 0, py: 180, x: 100, y: 200, width: 400, height: 200 },
                { tag: "top-left corner", dx: -1, dy: -1, px: 20, py: 30, x: 120, y: 130, width: 380, height: 270 },
                { tag: "right below the minimum", dx: 1, dy: 0, px: 100, py: 0, x: 100, y: 100, width: 300, height: 300 },
                { tag: "bottom-right corner", dx: 1, dy: 1, px: 500, py: 350, x: 100, y: 100, width: 500, height: 350 }
            ]
        }

        function test_left_and_top_borders_move_by_the_size_lost(data) {
            var page = createTemporaryObject(pageComponent, testCase)
            var helper = createTemporaryObject(dragComponent, testCase, { mainPage: page })
            var rightEdge = page.x + page.width
            var bottomEdge = page.y + page.height
            helper.resizeTo(data.dx, data.dy, data.px, data.py)
            compare(page.x, data.x)
            compare(page.y, data.y)
            compare(page.width, data.width)
            compare(page.height, data.height)
            if (data.dx < 0)
                compare(page.x + page.width, rightEdge, "the right edge stays")
            if (data.dy < 0)
                compare(page.y + page.height, bottomEdge, "the bottom edge stays")
        }

        function test_a_burst_of_moves_resizes_once() {
            // The test case itself is never shown; the area must be, to get the
            // pointer.
            var area = createTemporaryObject(delayComponent, testCase.parent)
            mousePress(area, 5, 5)
            var start = Date.now()
            for (var i = 0; i < 30; ++i)
                mouseMove(area, 5 + i, 5)
            var elapsed = Date.now() - start
            tryVerify(function() { return area.triggered >= 1 })
            verify(area.triggered <= Math.floor(elapsed / 100) + 1, area.triggered + " resizes in " + elapsed + " ms")
            mouseRelease(area, 35, 5)
        }
    }
}
