import QtQuick 2.9
import "../commons"

HMenu {
    property string modelId: ""
    signal delNotificationTriggered()
}
