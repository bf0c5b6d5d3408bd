import QtQuick 2.9
import "../commons"

HReceiveMsgComBase {
    objectName: "HReceiveShareActivityMsgCom"
    bubble: Component {
        HMessageShareActivity {}
    }
}
