import QtQuick 2.9
import "../commons"

HReceiveMsgComBase {
    objectName: "HReceiveShareNewsMsgCom"
    bubble: Component {
        HMessageShareNews {}
    }
}
