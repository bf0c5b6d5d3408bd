import QtQuick 2.9
import "../commons"

HReceiveMsgComBase {
    objectName: "HReceiveShareVordaCardMsgCom"
    bubble: Component {
        HMessageShareVordaCard {}
    }
}
