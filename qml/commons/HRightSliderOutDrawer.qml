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
Item {
    id: drawer

    readonly property bool isShowing: d.showing
    readonly property int animationDuration: 300
    readonly property int animationImmediateDuration: 10
    property bool closeOnFocusLost: true
    property int currentAnimationDuration: animationDuration
    default property alias content: contentScope.data

    signal aboutToOpen()
    signal opened()
    signal aboutToClose()
    signal closed()
    signal waring(string waringInfo)
    signal clicked()

    function open() {
        contentScope.forceActiveFocus()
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
                drawer.enabled = true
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
