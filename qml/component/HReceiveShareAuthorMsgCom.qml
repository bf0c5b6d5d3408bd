import QtQuick 2.9
import "../commons"

HReceiveMsgComBase {
    objectName: "HReceiveShareAuthorMsgCom"
    bubble: Component {
        HMessageShareAuthor {}
    }
}
