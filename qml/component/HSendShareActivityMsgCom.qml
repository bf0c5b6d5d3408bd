import QtQuick 2.9
import "../commons"

HSendMsgComBase {
    objectName: "HSendShareActivityMsgCom"
    bubble: Component {
        HMessageShareActivity {}
    }
}
