import QtQuick 2.9
import "../commons"

HSendMsgComBase {
    objectName: "HSendTextMsgCom"
    bubble: Component {
        HMessageText {}
    }
}
