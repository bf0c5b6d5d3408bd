import QtQuick 2.9
import "../commons"

HSendMsgComBase {
    objectName: "HSendTransferMsgCom"
    bubble: Component {
        HMessageTransfer {}
    }
}
