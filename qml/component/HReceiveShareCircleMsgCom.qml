import QtQuick 2.9
import "../commons"

HReceiveMsgComBase {
    objectName: "HReceiveShareCircleMsgCom"
    bubble: Component {
        HMessageShareCircle {}
    }
}
