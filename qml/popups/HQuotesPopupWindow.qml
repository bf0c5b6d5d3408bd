import QtQuick 2.9
import "../commons"
import "../settings"

// A window of web quotes: a page drawn at twice its size and scaled by one
// half, a loading placeholder lifted a second after the first load starts,
// and a strip at the top that drags the window and closes it.
HPopupWindow {
    id: quotesWindow
    objectName: "quotesPopupWindow"

    property alias containerWidth: container.width
    property alias containerHeight: container.height
    property alias webViewUrl: webView.url

    signal editUserInfoClicked()
    signal systemSettingsClicked()
    signal checkUpdateClicked()

    width: 400
    height: 650
    closeOnActiveLost: false

    Rectangle {
        id: container
        width: 400
        height: 650
        color: "#131F30"
        clip: true

        HWebEngineViewBase {
            id: webView
            objectName: "quotesWebView"
            width: 750
            height: 1170
            scale: 0.5
            transformOrigin: Item.TopLeft
            onLoadingChanged: {
                if (loadRequest.status === 0 && placeholder.visible && !liftTimer.running)
                    liftTimer.start()
            }
        }

        Rectangle {
            id: placeholder
            objectName: "quotesPlaceholder"
            anchors.fill: parent
            color: "#131F30"
            HLoadingGif {
                anchors.centerIn: parent
            }
        }

        Timer {
            id: liftTimer
            interval: 1000
            onTriggered: placeholder.visible = false
        }

        MouseArea {
            id: dragStrip
            objectName: "quotesDragStrip"
            width: parent.width
            height: HSettings.titleBarAreaHeight
            property point pressedAt: Qt.point(0, 0)
            onPressed: pressedAt = Qt.point(mouse.x, mouse.y)
            onPositionChanged: {
                quotesWindow.x += mouse.x - pressedAt.x
                quotesWindow.y += mouse.y - pressedAt.y
            }

            HImageBase {
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 12
                sourceSize: Qt.size(20, 20)
                source: "qrc:/images/close_win_pc.png"
                MouseArea {
                    objectName: "quotesClose"
                    anchors.fill: parent
                    anchors.margins: -6
                    onClicked: quotesWindow.close()
                }
            }
        }
    }
}
