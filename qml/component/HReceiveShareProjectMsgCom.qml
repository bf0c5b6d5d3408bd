import QtQuick 2.9
import "../commons"

HReceiveMsgComBase {
    objectName: "HReceiveShareProjectMsgCom"
    bubble: Component {
        HMessageShareProject {}
    }
}
