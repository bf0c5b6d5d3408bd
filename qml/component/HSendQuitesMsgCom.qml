import QtQuick 2.9
import "../commons"

HSendMsgComBase {
    objectName: "HSendQuitesMsgCom"
    bubble: Component {
        HMessageQuotes {}
    }
}
