import QtQuick 2.9
import "../commons"

HReceiveMsgComBase {
    objectName: "HReceiveQuitesMsgCom"
    bubble: Component {
        HMessageQuotes {}
    }
}
