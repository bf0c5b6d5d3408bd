import QtQuick 2.9
import QtTest 1.2

// Probes of the warning gate, run one function at a time by its test
// (app_qml_gate_test): each makes QML warn in one way, and the run must fail
// naming the line; the last two must pass.
Item {
    id: root
    width: 200
    height: 200

    signal poked()
    property var nothing: null

    onPoked: nothing.size = 1

    Component {
        id: readsNothing
        Item { width: root.nothing.width }
    }

    Component {
        id: unknownName
        Item { height: noSuchName + 1 }
    }

    Component {
        id: loop
        Item { width: height + 1; height: width + 1 }
    }

    Component {
        id: missingPicture
        Image { source: "qrc:/images/no_such_picture.png" }
    }

    TestCase {
        name: "GateProbe"
        when: windowShown

        function test_a_throwing_signal_handler() {
            root.poked()
        }

        function test_a_binding_that_reads_null() {
            readsNothing.createObject(root).destroy()
        }

        function test_an_unknown_name() {
            unknownName.createObject(root).destroy()
        }

        function test_a_binding_loop() {
            loop.createObject(root).destroy()
        }

        function test_a_picture_that_does_not_load() {
            missingPicture.createObject(root).destroy()
        }

        function test_a_console_warning() {
            console.warn("a page's own warning")
        }

        function test_a_held_warning() {
            testSupport.holdWarnings()
            root.poked()
            compare(testSupport.takeHeldWarnings().length, 1)
        }

        function test_nothing_warns() {
            compare(root.width, 200)
        }
    }
}
