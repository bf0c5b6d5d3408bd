import QtQuick 2.9
import "../commons"

HReceiveMsgComBase {
    objectName: "HReceiveQuickExchangeMsgCom"
    bubble: Component {
        HMessageQuickExchange {}
    }
}
