import QtQuick 2.9
import "../commons"

HReceiveMsgComBase {
    objectName: "HReceiveShareProductMsgCom"
    bubble: Component {
        HMessageShareProduct {}
    }
}
