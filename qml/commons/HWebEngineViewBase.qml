import QtQuick 2.9
import QtWebEngine 1.5

// A web view without a context menu, whose pages reach no local files: the
// addresses it shows come from other people.
WebEngineView {
    settings.localContentCanAccessFileUrls: false
    settings.localContentCanAccessRemoteUrls: false
    onContextMenuRequested: request.accepted = true
}
