import QtQuick 2.9
import "../commons"

HMenu {
    property var filePath: null
    signal openTriggered()
    function openFolderTriggered() {
    }
}
