import QtQuick 2.9
import "../commons"

HReceiveMsgComBase {
    objectName: "HReceiveAudioMsgCom"
    bubbleTopMargin: 0
    bubble: Component {
        HMessageAudio {}
    }
}
