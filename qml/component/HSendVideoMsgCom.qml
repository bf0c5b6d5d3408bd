import QtQuick 2.9
import HGlobal 1.0
import "../commons"

HSendMsgComBase {
    objectName: "HSendVideoMsgCom"
    progressShown: modelData !== null && (modelData.sendstate === HSendstate.Sending
                                          || modelData.oriDownloadState === HDownloadState.Downloading)
    bubble: Component {
        HMessageVideo {}
    }
}
