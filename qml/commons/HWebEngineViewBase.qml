import QtQuick 2.9
import QtWebEngine 1.5

// A web view without a context menu, whose pages reach no local files and
// nothing of the desktop: the addresses it shows come from other people, so
// every navigation of every frame (a redirect included) and every new window
// goes only to http and https addresses, and no other scheme is handed to
// the desktop's handlers. A page's new window opens in this view. Its
// certificate errors are accepted only for a server the program's own CA
// file vouches for.
WebEngineView {
    id: view

    // Loads the address of a page's new window here, when it may load.
    function openNewView(requestedUrl) {
        if (hGlobal.webViewMayLoad(requestedUrl))
            view.url = requestedUrl
    }

    settings.localContentCanAccessFileUrls: false
    settings.localContentCanAccessRemoteUrls: false
    onContextMenuRequested: request.accepted = true
    onCertificateError: webCertificateCheck.review(error)
    onNavigationRequested: {
        if (!hGlobal.webViewMayLoad(request.url))
            request.action = WebEngineNavigationRequest.IgnoreRequest
    }
    onNewViewRequested: openNewView(request.requestedUrl)
}
