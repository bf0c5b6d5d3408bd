import QtQuick 2.9
import "../commons"

HReceiveMsgComBase {
    objectName: "HReceiveShareExternalMsgCom"
    bubble: Component {
        HMessageShareExternal {}
    }
}
