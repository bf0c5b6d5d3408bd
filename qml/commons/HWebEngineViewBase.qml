import QtQuick 2.9
import QtWebEngine 1.5

// A web view without a context menu.
WebEngineView {
    onContextMenuRequested: request.accepted = true
}
