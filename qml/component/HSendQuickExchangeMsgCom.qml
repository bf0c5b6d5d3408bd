import QtQuick 2.9
import "../commons"

HSendMsgComBase {
    objectName: "HSendQuickExchangeMsgCom"
    bubble: Component {
        HMessageQuickExchange {}
    }
}
