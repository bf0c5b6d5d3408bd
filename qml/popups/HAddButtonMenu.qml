import QtQuick 2.9
import "../commons"

HMenu {
    signal addFriendTriggered()
    signal codeEnterGroupTriggered()
    signal addGroupTriggered()
}
