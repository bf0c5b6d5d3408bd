import QtQuick 2.9
import QtQuick.Window 2.2

// Minimize, maximize (or restore) and close buttons of the main window.
Item {
    id: buttonBar

    signal minimize()
    signal maximize()
    signal close()

    width: 75
    height: 25

    Repeater {
        model: [
            { name: "minimize", icon: "qrc:/images/min_win_pc.png" },
            { name: "maximize", icon: "" },
            { name: "close", icon: "qrc:/images/close_win_pc.png" }
        ]

        MouseArea {
            objectName: modelData.name + "Button"
            x: index * 25
            width: 25
            height: 25
            cursorShape: Qt.PointingHandCursor
            hoverEnabled: true
            onEntered: opacity = 1
            onExited: opacity = 0.8
            onCanceled: opacity = 0.8
            onReleased: opacity = 0.8
            onPressed: opacity = 0.5
            onClicked: buttonBar[modelData.name]()

            Image {
                anchors.centerIn: parent
                width: 10
                height: 10
                sourceSize: Qt.size(20, 20)
                source: modelData.icon !== "" ? modelData.icon
                        : (buttonBar.Window.window && buttonBar.Window.window.visibility === Window.Maximized
                           ? "qrc:/images/normal_win_pc.png" : "qrc:/images/max_win_pc.png")
            }
        }
    }
}
