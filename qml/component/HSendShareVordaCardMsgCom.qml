import QtQuick 2.9
import "../commons"

HSendMsgComBase {
    objectName: "HSendShareVordaCardMsgCom"
    bubble: Component {
        HMessageShareVordaCard {}
    }
}
