import QtQuick 2.9
import "../commons"

HSendMsgComBase {
    objectName: "HSendShareRedEnvelopeMsgCom"
    stateMarks: false
    bubble: Component {
        HMessageShareRedEnvelope {}
    }
}
