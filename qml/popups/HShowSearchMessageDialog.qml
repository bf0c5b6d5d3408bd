import QtQuick 2.9
import "../commons"

HInnerDialog {
    property var text: null
    function showMessage(name, msg) {
    }
}
