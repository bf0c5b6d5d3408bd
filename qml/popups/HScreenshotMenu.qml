import QtQuick 2.9
import "../commons"

HMenu {
    readonly property var pos: null
    property var itemHovered: null
    signal screenshot()
    function screenshotWithoutVordaChat() {
    }
}
