import QtQuick 2.9
import QtWebEngine 1.5

// A web view without a context menu, whose pages reach no local files (the
// addresses it shows come from other people), and whose certificate errors
// are accepted only for a server the program's own CA file vouches for.
WebEngineView {
    settings.localContentCanAccessFileUrls: false
    settings.localContentCanAccessRemoteUrls: false
    onContextMenuRequested: request.accepted = true
    onCertificateError: webCertificateCheck.review(error)
}
