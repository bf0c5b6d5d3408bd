import QtQuick 2.9
import "../commons"

HDialog {
    readonly property int maxSyncContacts: 200
}
