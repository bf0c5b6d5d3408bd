import QtQuick 2.9
import "../commons"

HReceiveMsgComBase {
    objectName: "HReceiveFileMsgCom"
    bubbleTopMargin: 11
    progressShown: true
    bubble: Component {
        HMessageFile {}
    }
}
