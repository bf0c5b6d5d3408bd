import QtQuick 2.9
import "../commons"

HReceiveMsgComBase {
    objectName: "HReceiveRedEnvelopeNotifyMsgCom"
    bubble: Component {
        HMessageRedEnvelopeImage {}
    }
}
