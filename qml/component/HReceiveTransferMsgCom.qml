import QtQuick 2.9
import "../commons"

HReceiveMsgComBase {
    objectName: "HReceiveTransferMsgCom"
    bubble: Component {
        HMessageTransfer {}
    }
}
