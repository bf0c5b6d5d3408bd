import QtQuick 2.9
import "../commons"

HReceiveMsgComBase {
    objectName: "HNotSupportCom"
    bubble: Component {
        HMessageNotSupport {}
    }
}
