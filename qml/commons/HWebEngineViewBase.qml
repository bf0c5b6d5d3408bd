import QtQuick 2.9
import QtWebEngine 1.5

WebEngineView {
}
