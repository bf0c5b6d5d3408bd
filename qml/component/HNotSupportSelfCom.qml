import QtQuick 2.9
import "../commons"

HSendMsgComBase {
    objectName: "HNotSupportSelfCom"
    stateMarks: false
    bubble: Component {
        HMessageNotSupport {}
    }
}
