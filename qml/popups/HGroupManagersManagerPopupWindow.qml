import QtQuick 2.9
import "../commons"

HDialog {
    readonly property int maxManagersCount: 5
    function addManagers(managersCount) {
    }
    function deleteManagers() {
    }
}
