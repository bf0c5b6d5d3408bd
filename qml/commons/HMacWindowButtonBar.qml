import QtQuick 2.9
import QtQuick.Window 2.2

// Close, minimize and maximize in the macOS order and look; while the main
// window is full screen, minimize does nothing and maximize restores it.
Item {
    id: buttonBar

    readonly property bool pageFullScreen: typeof mainPage !== "undefined" && mainPage
                                           && mainPage.visibility === Window.FullScreen
    property string minimizeIcon: minimizeIconFor(false)

    signal minimize()
    signal maximize()
    signal close()

    function minimizeIconFor(hovered) {
        if (pageFullScreen)
            return "qrc:/images/index_page/mac_min_on_max_hover.png"
        return hovered ? "qrc:/images/index_page/mac_min_hover.png" : "qrc:/images/index_page/mac_min_normal.png"
    }

    width: 60
    height: 20
    onPageFullScreenChanged: minimizeIcon = minimizeIconFor(false)

    Row {
        MouseArea {
            objectName: "closeButton"
            width: 20
            height: 20
            hoverEnabled: true
            onPressed: opacity = 0.5
            onReleased: opacity = 1
            onCanceled: opacity = 1
            onClicked: buttonBar.close()

            Image {
                anchors.centerIn: parent
                width: 12
                height: 12
                sourceSize: Qt.size(24, 24)
                source: parent.containsMouse ? "qrc:/images/index_page/mac_close_hover.png"
                                             : "qrc:/images/index_page/mac_close_normal.png"
            }
        }
        MouseArea {
            objectName: "minimizeButton"
            width: 20
            height: 20
            hoverEnabled: true
            onEntered: buttonBar.minimizeIcon = buttonBar.minimizeIconFor(true)
            onExited: buttonBar.minimizeIcon = buttonBar.minimizeIconFor(false)
            onPressed: opacity = 0.5
            onReleased: opacity = 1
            onCanceled: opacity = 1
            onClicked: {
                if (!buttonBar.pageFullScreen)
                    buttonBar.minimize()
            }

            Image {
                anchors.centerIn: parent
                width: 12
                height: 12
                sourceSize: Qt.size(24, 24)
                source: buttonBar.minimizeIcon
            }
        }
        MouseArea {
            objectName: "maximizeButton"
            width: 20
            height: 20
            hoverEnabled: true
            onPressed: opacity = 0.5
            onReleased: opacity = 1
            onCanceled: opacity = 1
            onClicked: {
                if (buttonBar.pageFullScreen)
                    mainPage.showNormal()
                else
                    buttonBar.maximize()
            }

            Image {
                anchors.centerIn: parent
                width: 12
                height: 12
                sourceSize: Qt.size(24, 24)
                source: !parent.containsMouse ? "qrc:/images/index_page/mac_max_normal.png"
                        : (buttonBar.pageFullScreen ? "qrc:/images/index_page/mac_to_normal_hover.png"
                                                    : "qrc:/images/index_page/mac_max_hover.png")
            }
        }
    }
}
