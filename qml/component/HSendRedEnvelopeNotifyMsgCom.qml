import QtQuick 2.9
import "../commons"

HSendMsgComBase {
    objectName: "HSendRedEnvelopeNotifyMsgCom"
    stateMarks: false
    bubble: Component {
        HMessageRedEnvelopeImage {}
    }
}
