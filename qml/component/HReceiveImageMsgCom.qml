import QtQuick 2.9
import "../settings"
import "../commons"

HReceiveMsgComBase {
    objectName: "HReceiveImageMsgCom"
    bubbleTopMargin: 11
    downloadSpinner: true
    downloadRetry: true
    bubble: Component {
        Loader {
            property bool isSend: true
            sourceComponent: HSettings.endsWidthGif(modelData.localpath) ? messageAnimatedImage : messageImage
            onLoaded: item.isSend = Qt.binding(function() { return isSend })
            Component {
                id: messageImage
                HMessageImage {}
            }
            Component {
                id: messageAnimatedImage
                HMessageAnimatedImage {}
            }
        }
    }
}
