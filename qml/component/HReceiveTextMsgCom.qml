import QtQuick 2.9
import "../commons"

HReceiveMsgComBase {
    objectName: "HReceiveTextMsgCom"
    bubble: Component {
        HMessageText {}
    }
}
