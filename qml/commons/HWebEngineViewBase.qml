import QtQuick 2.9
import QtWebEngine 1.5

// A web view without a context menu, whose certificate errors are accepted
// only for a server the program's own CA file vouches for.
WebEngineView {
    onContextMenuRequested: request.accepted = true
    onCertificateError: webCertificateCheck.review(error)
}
