import QtQuick 2.9
import "../commons"
import "../settings"
import "../translator"

// The report form: the service's report page in a web view. The page names
// its step in the "clickItem" parameter (then Back leads out of it) and
// asks to be closed with the console message "canCelInAppliCation".
HDialog {
    id: reportWindow
    objectName: "reportWindow"

    property alias webViewUrl: webView.url
    property bool loadingShown: true

    function open(toId, toName, type, ticket) {
        loadingShown = true
        windowTitle = HTr.report
        windowBackButtonVisible = false
        webView.url = sessionManager.getOpenReportUrl(toId, toName, type, ticket)
        show()
    }

    width: 410
    height: 530
    windowTitle: HTr.report

    onWindowBackClicked: {
        webView.goBack()
        windowTitle = HTr.report
        windowBackButtonVisible = false
    }
    onVisibleChanged: {
        if (!visible && !hiddenForAlert && !reshowAfterAlert)
            webView.stop()
    }

    HWebEngineViewBase {
        id: webView
        objectName: "reportWebView"
        anchors.fill: parent
        anchors.margins: containerMargins
        anchors.topMargin: containerMargins + windowTitleHeight
        onLoadingChanged: {
            if (loadRequest.status === 0 && reportWindow.loadingShown)
                placeholderTimer.restart()
        }
        onUrlChanged: {
            var text = String(url)
            if (text.indexOf("clickItem") >= 0) {
                reportWindow.windowBackButtonVisible = true
                reportWindow.windowTitle = HSettings.getUrlParamValue(text, "clickItem", HTr.report)
            }
        }
        onJavaScriptConsoleMessage: {
            if (message === "canCelInAppliCation")
                reportWindow.close()
        }
    }

    Rectangle {
        objectName: "reportPlaceholder"
        anchors.fill: webView
        visible: reportWindow.loadingShown
        color: "#FFFFFF"
        HLoadingGif {
            anchors.centerIn: parent
            width: 40
            height: 40
        }
    }

    Timer {
        id: placeholderTimer
        interval: 1000
        onTriggered: reportWindow.loadingShown = false
    }
}
