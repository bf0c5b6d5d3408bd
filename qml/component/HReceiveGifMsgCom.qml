import QtQuick 2.9
import "../commons"

HReceiveMsgComBase {
    objectName: "HReceiveGifMsgCom"
    bubbleTopMargin: 11
    bubble: Component {
        HMessageGif {}
    }
}
