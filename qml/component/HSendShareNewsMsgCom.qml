import QtQuick 2.9
import "../commons"

HSendMsgComBase {
    objectName: "HSendShareNewsMsgCom"
    bubble: Component {
        HMessageShareNews {}
    }
}
