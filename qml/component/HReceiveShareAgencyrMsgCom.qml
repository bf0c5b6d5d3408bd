import QtQuick 2.9
import "../commons"

HReceiveMsgComBase {
    objectName: "HReceiveShareAgencyrMsgCom"
    bubble: Component {
        HMessageShareAgency {}
    }
}
