import QtQuick 2.13
import QtQuick.Window 2.2
import QtWebEngine 1.5
import HGlobal 1.0
import "../commons"
import "../settings"
import "../translator"

// A web page beside the main window: shared news and the like, quotes, or a
// group's member list (with its leaderboard). A failed load is retried at
// most three times, then the failure shows with a button to try again. The
// addresses come from other people's cards: only http and https load (the
// view checks its pages' navigations and new windows itself); any other
// shows nothing.
HPopupWindow {
    id: webPopup

    property int viewIndex: viewNone
    readonly property int viewNone: 0
    readonly property int viewQuotes: 1
    readonly property int viewShare: 2
    readonly property int viewList: 3
    property int currentFrom: -1
    property bool isLeaderboard: false
    property string viewListUrl: ""
    property bool wantToGoBack: false
    property alias containerWidth: container.width
    property alias containerHeight: container.height
    property alias webViewUrl: webView.url

    readonly property int maximumRetries: 3
    property int retries: 0
    property bool loadFailed: false
    property bool firstLoadStarted: false

    function showWindow(background, showUrl, currentFrom, vIndex) {
        var link = hGlobal.webPageLink(showUrl)
        if (link === "")
            return
        viewIndex = vIndex
        isLeaderboard = false
        retries = 0
        loadFailed = false
        firstLoadStarted = false
        webView.url = link
        webPopup.currentFrom = currentFrom
        width = vIndex === viewList ? 800 : 400
        height = vIndex === viewList ? 500 : (vIndex === viewQuotes ? 650 : 600)
        if (vIndex !== viewList) {
            flags = Qt.Window | Qt.FramelessWindowHint
            var window = background.Window.window
            var margins = 2 * popMargins
            if (window && window.visibility === Window.FullScreen) {
                height = Math.min(850, background.height + margins)
                hGlobal.placePopup(webPopup, background, Qt.rect(background.width, HSettings.titleBarAreaHeight, 0, 0),
                                   HPopupSide.BelowLeft)
            } else {
                height = Math.max(650, background.height + margins)
                hGlobal.placePopup(webPopup, background, Qt.rect(background.width, -5, 0, 0), HPopupSide.Below)
            }
        } else {
            viewListUrl = link
            flags = Qt.Window | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
        }
        show()
    }

    function shareKindText(from) {
        switch (from) {
        case HShareType.News: return HTr.news
        case HShareType.Product: return HTr.product
        case HShareType.Project: return HTr.project
        case HShareType.Circle: return HTr.circle
        case HShareType.Author: return HTr.subscription
        case HShareType.Agency: return HTr.investmentAgency
        case HShareType.Activity: return HTr.activity
        case HShareType.External: return HTr.externalShare
        }
        return ""
    }

    function titleText() {
        if (viewIndex === viewQuotes)
            return HTr.vordaChat + "-" + HTr.quotes
        var kind = shareKindText(currentFrom)
        return kind === "" ? HTr.vordaChat : HTr.vordaChat + "-" + kind
    }

    function retry() {
        loadFailed = false
        webView.reload()
    }

    function goBack() {
        if (!webView.canGoBack)
            return
        wantToGoBack = true
        webView.url = ""
        imLoginManager.getTicket()
    }

    closeOnActiveLost: false

    Item {
        id: container
        anchors.fill: parent

        HRectangularGlow {
            anchors.fill: frame
            targetObject: frame
            glowRadius: popMargins
            cornerRadius: frame.radius + glowRadius
            color: "#30000000"
        }

        Rectangle {
            id: frame
            anchors.fill: parent
            anchors.margins: popMargins
            radius: popRadius
            color: viewIndex === viewQuotes ? "#131F30" : "#FFFFFF"
            clip: true

            Rectangle {
                id: titleBar
                objectName: "webTitleBar"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                height: viewIndex === viewList ? 55 : 42
                color: "transparent"
                gradient: viewIndex === viewList ? goldGradient : null

                Gradient {
                    id: goldGradient
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "#856227" }
                    GradientStop { position: 1; color: "#AC822D" }
                }

                HImageBase {
                    anchors.centerIn: parent
                    height: 24
                    fillMode: Image.PreserveAspectFit
                    sourceSize.height: 48
                    visible: viewIndex === viewList && !isLeaderboard
                    source: visible ? "qrc:/images/index_page/group_info_title_icon.png" : ""
                }

                HHoveredMouseArea {
                    objectName: "leaderboardBack"
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: 32
                    height: 32
                    visible: viewIndex === viewList && isLeaderboard
                    onDelayTriggered: webPopup.goBack()

                    HImageBase {
                        anchors.centerIn: parent
                        width: 16
                        height: 16
                        sourceSize: Qt.size(32, 32)
                        source: parent.visible ? "qrc:/images/back.png" : ""
                    }
                }

                Text {
                    objectName: "webTitle"
                    anchors.centerIn: parent
                    visible: viewIndex !== viewList || isLeaderboard
                    text: viewIndex === viewList ? HTr.dragonTigerRanking : webPopup.titleText()
                    font.pixelSize: 14
                    color: viewIndex === viewQuotes || viewIndex === viewList ? "#FFFFFF" : "#333333"
                }
            }

            Item {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: titleBar.bottom
                anchors.bottom: parent.bottom
                clip: true

                HWebEngineViewBase {
                    id: webView
                    objectName: "popupWebView"
                    width: viewIndex === viewQuotes ? 750 : parent.width
                    height: viewIndex === viewQuotes ? 1100 : parent.height
                    scale: viewIndex === viewQuotes ? 0.5 : 1
                    transformOrigin: Item.TopLeft
                    onUrlChanged: webPopup.isLeaderboard = String(url).indexOf("Leaderboard") !== -1
                    onLoadingChanged: {
                        if (loadRequest.status === WebEngineView.LoadStartedStatus) {
                            if (!webPopup.firstLoadStarted) {
                                webPopup.firstLoadStarted = true
                                placeholderTimer.restart()
                            }
                        } else if (loadRequest.status === WebEngineView.LoadFailedStatus) {
                            if (webPopup.retries < webPopup.maximumRetries) {
                                ++webPopup.retries
                                webView.reload()
                            } else {
                                webPopup.loadFailed = true
                            }
                        } else if (loadRequest.status === WebEngineView.LoadSucceededStatus) {
                            webPopup.retries = 0
                        }
                    }
                }

                Rectangle {
                    objectName: "webPopupPlaceholder"
                    anchors.fill: parent
                    color: frame.color
                    visible: webView.loading || placeholderTimer.running || webPopup.loadFailed

                    HLoadingGif {
                        anchors.centerIn: parent
                        visible: !webPopup.loadFailed
                    }

                    Column {
                        objectName: "webLoadFailure"
                        anchors.centerIn: parent
                        spacing: 12
                        visible: webPopup.loadFailed

                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: HTr.openFailed
                            font.pixelSize: 16
                            color: viewIndex === viewQuotes ? "#FFFFFF" : "#333333"
                        }

                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: HTr.checkNetworkConnection
                            font.pixelSize: 13
                            color: "#999999"
                        }

                        HButton {
                            objectName: "webRetryButton"
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 120
                            height: 32
                            radius: 16
                            color: "#FAE100"
                            text: HTr.refreshRetry
                            onClicked: webPopup.retry()
                        }
                    }
                }
            }

            // Drags the popup and holds the close button.
            MouseArea {
                property point pressPoint: Qt.point(0, 0)

                anchors.right: parent.right
                anchors.top: parent.top
                width: 42
                height: 42
                onPressed: pressPoint = Qt.point(mouse.x, mouse.y)
                onPositionChanged: {
                    webPopup.x += mouse.x - pressPoint.x
                    webPopup.y += mouse.y - pressPoint.y
                }

                HHoveredMouseArea {
                    objectName: "webPopupClose"
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    onDelayTriggered: webPopup.close()

                    HImageBase {
                        anchors.centerIn: parent
                        width: 12
                        height: 12
                        sourceSize: Qt.size(24, 24)
                        source: viewIndex === viewList ? "qrc:/images/index_page/group_info_list_close.png"
                                                       : "qrc:/images/close_win_pc.png"
                    }
                }
            }
        }
    }

    Timer {
        id: placeholderTimer
        interval: 1000
    }

    Connections {
        target: imLoginManager
        function onGetTicketResult(result) {
            if (webPopup.visible && webPopup.wantToGoBack) {
                webView.url = sessionManager.getShowGroupInfoListUrl(sessionManager.currentSessionId, result)
                webPopup.wantToGoBack = false
                webPopup.isLeaderboard = false
            }
        }
    }
}
