import QtQuick 2.9
import QtQuick.Controls 2.15
import QtQuick.Window 2.2
import "../settings"

// A panel that slides in from the right edge of its parent. A close started
// by closeImmediate() is quick, and so is the open that follows it. A toggle
// while it slides in closes it, as it would once in place. With
// closeOnFocusLost it closes when the focus moves elsewhere in its window;
// another window taking the keyboard (a dialog it opened) leaves it open,
// and so does a popup of its window (a box asking about one of its rows).
// It takes the keyboard as it starts to slide in (into firstField when one
// is set), so keys typed at once land in it, and gives it back to the item
// that had it once it closes with the keyboard still inside.
Item {
    id: drawer

    readonly property bool isShowing: d.showing
    readonly property int animationDuration: 300
    readonly property int animationImmediateDuration: 10
    property bool closeOnFocusLost: true
    property int currentAnimationDuration: animationDuration
    // The field that takes the keyboard as the drawer opens; null: its
    // content as a whole.
    property Item firstField: null
    default property alias content: contentScope.data

    signal aboutToOpen()
    signal opened()
    signal aboutToClose()
    signal closed()
    signal waring(string waringInfo)
    signal clicked()

    function open() {
        closeAnimation.stop()
        openAnimation.restart()
    }

    function close() {
        startClosing(animationDuration)
    }

    function closeImmediate() {
        startClosing(animationImmediateDuration)
    }

    function startClosing(duration) {
        if (closeAnimation.running)
            return
        currentAnimationDuration = duration
        openAnimation.stop()
        closeAnimation.start()
    }

    function trigered() {
        if (d.showing || openAnimation.running)
            close()
        else
            open()
    }

    QtObject {
        id: d
        property bool showing: false
        // The item that had the keyboard before the drawer took it.
        property Item returnTo: null

        function holdsKeyboard() {
            return HSettings.isWithin(drawer.Window.activeFocusItem, drawer)
        }

        function takeKeyboard() {
            if (!holdsKeyboard())
                returnTo = drawer.Window.activeFocusItem
            if (drawer.firstField)
                drawer.firstField.forceActiveFocus()
            else
                contentScope.forceActiveFocus()
        }

        // Called as the drawer starts to close and once it has: a box over
        // it (a confirmation) may hold the keyboard at the start and hand
        // it back into the drawer afterwards.
        function giveKeyboardBack() {
            var item = returnTo
            if (!item || !holdsKeyboard())
                return
            returnTo = null
            item.forceActiveFocus()
        }
    }

    anchors.right: parent ? parent.right : undefined
    enabled: false
    opacity: 0
    // Closed, it is hidden, not only transparent: a busy mark or anything
    // else that runs while shown stops, and draws no frames nobody sees.
    visible: opacity > 0

    SequentialAnimation {
        id: openAnimation
        ScriptAction {
            script: {
                drawer.aboutToOpen()
                drawer.anchors.rightMargin = -drawer.width
                drawer.opacity = 1
                drawer.enabled = true
                d.takeKeyboard()
            }
        }
        NumberAnimation {
            target: drawer
            property: "anchors.rightMargin"
            to: 0
            duration: drawer.currentAnimationDuration
        }
        ScriptAction {
            script: {
                drawer.anchors.rightMargin = 0
                d.showing = true
                drawer.opened()
            }
        }
    }

    SequentialAnimation {
        id: closeAnimation
        ScriptAction {
            script: {
                drawer.aboutToClose()
                d.giveKeyboardBack()
                drawer.enabled = false
            }
        }
        NumberAnimation {
            target: drawer
            property: "anchors.rightMargin"
            to: -drawer.width
            duration: drawer.currentAnimationDuration
        }
        ScriptAction {
            script: {
                drawer.opacity = 0
                drawer.anchors.rightMargin = 0
                d.showing = false
                d.giveKeyboardBack()
                drawer.closed()
            }
        }
    }

    // Takes what the content leaves: a wheel turned over the drawer never
    // scrolls what lies behind it, even where its own content cannot move.
    MouseArea {
        anchors.fill: parent
        enabled: drawer.enabled
        onClicked: drawer.clicked()
        onWheel: wheel.accepted = true
    }

    FocusScope {
        id: contentScope
        anchors.fill: parent
        onActiveFocusChanged: {
            var focused = drawer.Window.activeFocusItem
            if (!activeFocus && closeOnFocusLost && d.showing && focused !== null
                    && !HSettings.isWithin(focused, drawer.Overlay.overlay))
                drawer.close()
        }
    }
}
