import QtQuick 2.9
import "../commons"

HReceiveMsgComBase {
    objectName: "HReceiveShareQuicklyMsgCom"
    bubble: Component {
        HMessageShareQuickly {}
    }
}
