import QtQuick 2.9
import QtQuick.Window 2.2
import QtTest 1.2
import "qrc:/qml/commons"
import "shown_as_typed.js" as Typed

// The frames of the secondary windows: dialogs stepping aside for an alert,
// the dialog count, the drawer's speeds and the self-closing toast.
Item {
    id: root
    width: 600
    height: 500

    Component {
        id: dialogComponent
        HDialog {
            width: 300
            height: 200
        }
    }

    Component {
        id: innerDialogComponent
        HInnerDialog {}
    }

    Component {
        id: drawerComponent
        HRightSliderOutDrawer {
            width: 200
            height: 300
            closeOnFocusLost: false
        }
    }

    Component {
        id: focusDrawerComponent
        HRightSliderOutDrawer {
            width: 200
            height: 300
        }
    }

    // A drawer and a dialog whose field takes the keyboard as they open.
    Component {
        id: fieldDrawerComponent
        HRightSliderOutDrawer {
            property alias field: drawerField
            width: 200
            height: 300
            closeOnFocusLost: false
            firstField: drawerField
            TextInput {
                id: drawerField
                width: 100
                height: 20
            }
        }
    }

    Component {
        id: fieldDialogComponent
        HDialog {
            property alias field: dialogField
            width: 300
            height: 200
            firstField: dialogField
            TextInput {
                id: dialogField
                width: 100
                height: 20
            }
        }
    }

    Component {
        id: inputComponent
        TextInput {
            width: 100
            height: 20
        }
    }

    // What lies behind a drawer (the chat's list): counts the wheel turns
    // that reach it.
    Component {
        id: behindComponent
        MouseArea {
            property int wheels: 0
            anchors.fill: parent
            onWheel: ++wheels
        }
    }

    // Content of a drawer that has nothing to scroll: the wheel goes past it.
    Component {
        id: shortContentComponent
        Flickable {
            anchors.fill: parent
            contentHeight: 100
        }
    }

    Component {
        id: warningComponent
        HWarningTip {}
    }

    Component {
        id: toolTipComponent
        HToolTip {}
    }

    Component {
        id: gifTipComponent
        HToolTipGif {}
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    SignalSpy {
        id: dialogCountSpy
        target: hGlobal
        signalName: "dialogShowingChanged"
    }

    TestCase {
        id: testCase
        name: "DialogFrames"
        when: windowShown

        function spy(target, signalName) {
            return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
        }

        function cleanup() {
            hGlobal.alertMessageShowing = false
        }

        function test_an_open_dialog_steps_aside_for_an_alert_and_comes_back_silently_data() {
            return [{ tag: "window", component: dialogComponent }, { tag: "inner", component: innerDialogComponent }]
        }

        function test_an_open_dialog_steps_aside_for_an_alert_and_comes_back_silently(data) {
            var dialog = createTemporaryObject(data.component, root)
            var opened = spy(dialog, "opened")
            var closed = spy(dialog, "closed")
            dialog.show()
            tryCompare(dialog, "visible", true)
            compare(opened.count, 1)
            hGlobal.alertMessageShowing = true
            compare(dialog.visible, false)
            hGlobal.alertMessageShowing = false
            compare(dialog.visible, true)
            compare(opened.count, 1)
            compare(closed.count, 0)
            dialog.close()
            compare(closed.count, 1)
        }

        function test_a_dialog_closed_during_an_alert_stays_closed_data() {
            return [{ tag: "window", component: dialogComponent }, { tag: "inner", component: innerDialogComponent }]
        }

        function test_a_dialog_closed_during_an_alert_stays_closed(data) {
            var dialog = createTemporaryObject(data.component, root)
            var closed = spy(dialog, "closed")
            dialog.show()
            tryCompare(dialog, "visible", true)
            hGlobal.alertMessageShowing = true
            dialog.close()
            hGlobal.alertMessageShowing = false
            compare(dialog.visible, false)
            compare(closed.count, 1)
        }

        function test_only_executing_dialogs_are_counted_data() {
            return [
                { tag: "window, executing", component: dialogComponent, exec: true, changes: 2 },
                { tag: "window, not executing", component: dialogComponent, exec: false, changes: 0 },
                { tag: "inner, executing", component: innerDialogComponent, exec: true, changes: 2 },
                { tag: "inner, not executing", component: innerDialogComponent, exec: false, changes: 0 }
            ]
        }

        function test_only_executing_dialogs_are_counted(data) {
            var dialog = createTemporaryObject(data.component, root, { dialogIsExec: data.exec })
            var changes = dialogCountSpy
            changes.clear()
            dialog.show()
            tryCompare(dialog, "visible", true)
            dialog.close()
            compare(dialog.visible, false)
            compare(changes.count, data.changes)
        }

        function test_outside_clicks_close_only_dialogs_that_allow_it_data() {
            return [
                { tag: "window, allowed", component: dialogComponent, allowed: true },
                { tag: "window, refused", component: dialogComponent, allowed: false },
                { tag: "inner, allowed", component: innerDialogComponent, allowed: true },
                { tag: "inner, refused", component: innerDialogComponent, allowed: false }
            ]
        }

        function test_outside_clicks_close_only_dialogs_that_allow_it(data) {
            var dialog = createTemporaryObject(data.component, root, { closeOnDialogOutsideClicked: data.allowed })
            dialog.show()
            tryCompare(dialog, "visible", true)
            hGlobal.dialogOutsideClicked()
            compare(dialog.visible, !data.allowed)
        }

        // A dialog that grows once it shows (the add-friend search with its
        // result) stays centred on its window instead of growing past it.
        function test_a_dialog_that_grows_stays_centred_on_its_window() {
            var dialog = createTemporaryObject(dialogComponent, root)
            dialog.show()
            tryCompare(dialog, "visible", true)
            var owner = dialog.transientParent
            var centre = Qt.point(owner.x + owner.width / 2, owner.y + owner.height / 2)
            dialog.height = 450
            dialog.width = 400
            tryVerify(function() {
                return dialog.height === 450 && dialog.y + dialog.height / 2 === centre.y
                        && dialog.x + dialog.width / 2 === centre.x
            }, 5000, "centred at " + dialog.x + "," + dialog.y)
        }

        function test_the_drawer_opens_as_fast_as_it_last_closed_data() {
            return [
                { tag: "immediate", close: "closeImmediate", duration: 10 },
                { tag: "normal", close: "close", duration: 300 }
            ]
        }

        function test_the_drawer_opens_as_fast_as_it_last_closed(data) {
            var drawer = createTemporaryObject(drawerComponent, root)
            var opened = spy(drawer, "opened")
            var closed = spy(drawer, "closed")
            drawer.open()
            opened.wait(5000)
            verify(drawer.isShowing)
            verify(drawer.enabled)
            drawer[data.close]()
            compare(drawer.currentAnimationDuration, data.duration)
            verify(!drawer.enabled)
            closed.wait(5000)
            verify(!drawer.isShowing)
            compare(drawer.opacity, 0)
            var start = Date.now()
            drawer.open()
            opened.wait(5000)
            var elapsed = Date.now() - start
            verify(elapsed >= data.duration, "opened after " + elapsed + " ms")
            if (data.duration < 300)
                verify(elapsed < 300, "opened after " + elapsed + " ms")
            compare(drawer.anchors.rightMargin, 0)
        }

        function test_the_drawer_ignores_a_close_while_closing() {
            var drawer = createTemporaryObject(drawerComponent, root)
            var opened = spy(drawer, "opened")
            var aboutToClose = spy(drawer, "aboutToClose")
            var closed = spy(drawer, "closed")
            drawer.trigered()
            opened.wait(5000)
            drawer.trigered()
            drawer.closeImmediate()
            compare(drawer.currentAnimationDuration, 300)
            closed.wait(5000)
            compare(aboutToClose.count, 1)
            compare(closed.count, 1)
        }

        // A second toggle while the drawer slides in (a second click on the
        // title bar's button) takes it back out, not in again from the edge.
        function test_a_toggle_while_sliding_in_closes_the_drawer() {
            var drawer = createTemporaryObject(drawerComponent, root)
            var aboutToOpen = spy(drawer, "aboutToOpen")
            var opened = spy(drawer, "opened")
            var closed = spy(drawer, "closed")
            drawer.trigered()
            compare(drawer.opacity, 1)
            verify(!drawer.isShowing)
            drawer.trigered()
            closed.wait(5000)
            compare(aboutToOpen.count, 1)
            compare(opened.count, 0)
            verify(!drawer.isShowing)
            compare(drawer.opacity, 0)
        }

        // A dialog the drawer opened takes the keyboard and gives it back:
        // the drawer stays; the focus moving on in its window closes it.
        function test_the_drawer_closes_when_the_focus_moves_on_in_its_own_window() {
            var outside = createTemporaryObject(inputComponent, root)
            var drawer = createTemporaryObject(focusDrawerComponent, root)
            var opened = spy(drawer, "opened")
            // The window has the keyboard (a dialog of an earlier case went
            // away with it).
            root.Window.window.requestActivate()
            tryVerify(function() { return root.Window.window.active }, 5000)
            drawer.open()
            opened.wait(5000)
            var inDrawer = function() {
                for (var item = root.Window.activeFocusItem; item; item = item.parent) {
                    if (item === drawer)
                        return true
                }
                return false
            }
            tryVerify(inDrawer, 5000, "the open drawer has the focus")
            var dialog = createTemporaryObject(dialogComponent, root)
            dialog.show()
            tryVerify(function() { return dialog.activeFocusItem !== null && !inDrawer() }, 5000,
                      "the dialog has the keyboard")
            verify(drawer.isShowing && drawer.enabled, "the dialog leaves the drawer open")
            dialog.close()
            tryVerify(inDrawer, 5000, "the keyboard comes back to the drawer")
            verify(drawer.isShowing)
            outside.forceActiveFocus()
            tryCompare(drawer, "isShowing", false, 5000)
        }

        // Keys typed while the drawer slides in land in its field; closed,
        // it gives the keyboard back to the input that had it, unless the
        // keyboard has moved on meanwhile.
        function test_a_drawer_holds_the_keyboard_while_it_shows_data() {
            return [{ tag: "closed with the keyboard", moveOn: false },
                    { tag: "closed after the keyboard moved on", moveOn: true }]
        }

        function test_a_drawer_holds_the_keyboard_while_it_shows(data) {
            var before = createTemporaryObject(inputComponent, root)
            var elsewhere = createTemporaryObject(inputComponent, root, { y: 40 })
            var drawer = createTemporaryObject(fieldDrawerComponent, root)
            var opened = spy(drawer, "opened")
            var closed = spy(drawer, "closed")
            root.Window.window.requestActivate()
            tryVerify(function() { return root.Window.window.active }, 5000)
            before.forceActiveFocus()
            drawer.open()
            verify(!drawer.isShowing, "still sliding in")
            keyClick(Qt.Key_A)
            compare(drawer.field.text, "a")
            opened.wait(5000)
            keyClick(Qt.Key_B)
            compare(drawer.field.text, "ab")
            var kept = before
            if (data.moveOn) {
                elsewhere.forceActiveFocus()
                kept = elsewhere
            }
            drawer.close()
            verify(kept.activeFocus, "the keyboard is back as the drawer starts to close")
            closed.wait(5000)
            verify(kept.activeFocus)
            keyClick(Qt.Key_C)
            compare(kept.text, "c")
            compare(drawer.field.text, "ab")
        }

        // A dialog's field has the keyboard as it shows; closed, the keyboard
        // is back in the window it stood over, where it was.
        function test_a_dialog_gives_its_field_the_keyboard_and_gives_it_back() {
            var before = createTemporaryObject(inputComponent, root)
            root.Window.window.requestActivate()
            tryVerify(function() { return root.Window.window.active }, 5000)
            before.forceActiveFocus()
            var dialog = createTemporaryObject(fieldDialogComponent, root)
            dialog.show()
            tryVerify(function() { return dialog.active && dialog.field.activeFocus }, 5000,
                      "the field has the keyboard")
            dialog.close()
            tryVerify(function() { return root.Window.window.active && before.activeFocus }, 5000,
                      "the keyboard is back where it was")
            keyClick(Qt.Key_D)
            compare(before.text, "d")
        }

        function test_a_wheel_over_an_open_drawer_stays_in_it_data() {
            return [{ tag: "bare drawer", content: null }, { tag: "content with nothing to scroll", content: shortContentComponent }]
        }

        function test_a_wheel_over_an_open_drawer_stays_in_it(data) {
            var behind = createTemporaryObject(behindComponent, root)
            var drawer = createTemporaryObject(drawerComponent, root)
            if (data.content !== null)
                createTemporaryObject(data.content, drawer)
            var opened = spy(drawer, "opened")
            drawer.open()
            opened.wait(5000)
            mouseWheel(drawer, drawer.width / 2, drawer.height / 2, 0, -120)
            compare(behind.wheels, 0)
            // Beside the drawer the wheel reaches what is behind.
            mouseWheel(root, 20, 20, 0, -120)
            compare(behind.wheels, 1)
        }

        function test_the_toast_closes_two_seconds_after_it_first_showed() {
            var tip = createTemporaryObject(warningComponent, root)
            var start = Date.now()
            tip.text = "first"
            verify(tip.showing)
            tryVerify(function() { return Date.now() - start >= 1000 }, 3000)
            var secondAt = Date.now()
            tip.text = "second"
            compare(tip.text, "second")
            tryCompare(tip, "showing", false, 5000)
            var elapsed = Date.now() - start
            verify(elapsed >= 2000, "closed after " + elapsed + " ms")
            verify(Date.now() - secondAt < 2000, "the second text did not restart the clock")
            compare(tip.text, "")
            tryCompare(tip, "height", 0, 5000)
            verify(!tip.visible)
        }

        function test_a_long_toast_wraps_inside_its_parent() {
            var tip = createTemporaryObject(warningComponent, root)
            tip.text = "A warning far too long to stand on one line of a window only six hundred pixels wide, "
                    + "so it wraps onto a second line"
            compare(tip.width, root.width - 30)
            var text = findChild(tip, "warningText")
            verify(text.lineCount > 1)
            tryCompare(tip, "height", text.implicitHeight + 30, 5000)
        }

        function test_texts_from_other_people_show_as_typed_data() {
            var rows = []
            for (var i = 0; i < Typed.remoteNames.length; ++i) {
                var n = Typed.remoteNames[i]
                rows.push({ tag: "toast, " + n.tag, component: warningComponent, label: "warningText", text: n.name })
                rows.push({ tag: "hover tip, " + n.tag, component: toolTipComponent, label: "toolTipText",
                            text: n.name })
            }
            return rows
        }

        function test_texts_from_other_people_show_as_typed(data) {
            var tip = createTemporaryObject(data.component, root)
            tip.text = data.text
            var label = findChild(data.component === toolTipComponent ? tip.contentItem : tip, data.label)
            compare(label.text, data.text)
            compare(Typed.layoutOf(label), Typed.plainLayoutOf(label))
        }

        function test_a_gif_tip_without_animation_never_shows() {
            var tip = createTemporaryObject(gifTipComponent, root)
            tip.open()
            compare(tip.visible, false)
        }
    }
}
