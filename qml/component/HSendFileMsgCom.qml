import QtQuick 2.9
import HGlobal 1.0
import "../commons"

HSendMsgComBase {
    objectName: "HSendFileMsgCom"
    sendingMarkShown: false
    progressShown: modelData !== null && (modelData.sendstate === HSendstate.Sending
                                          || modelData.downloadState === HDownloadState.Downloading)
    bubble: Component {
        HMessageFile {}
    }
}
