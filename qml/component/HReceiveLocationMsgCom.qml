import QtQuick 2.9
import "../commons"

HReceiveMsgComBase {
    objectName: "HReceiveLocationMsgCom"
    bubbleTopMargin: 11
    downloadSpinner: true
    downloadRetry: true
    bubble: Component {
        HMessageLocation {}
    }
}
