import QtQuick 2.9
import "../commons"

HReceiveMsgComBase {
    objectName: "HReceiveVideoMsgCom"
    bubbleTopMargin: 11
    downloadSpinner: true
    progressShown: true
    downloadState: modelData !== null ? modelData.oriDownloadState : 0
    bubble: Component {
        HMessageVideo {}
    }
}
