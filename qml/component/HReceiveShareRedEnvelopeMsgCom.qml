import QtQuick 2.9
import "../commons"

HReceiveMsgComBase {
    objectName: "HReceiveShareRedEnvelopeMsgCom"
    bubble: Component {
        HMessageShareRedEnvelope {}
    }
}
