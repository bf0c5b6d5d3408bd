import QtQuick 2.9
import "../commons"

HSendMsgComBase {
    objectName: "HSendShareCircleMsgCom"
    bubble: Component {
        HMessageShareCircle {}
    }
}
