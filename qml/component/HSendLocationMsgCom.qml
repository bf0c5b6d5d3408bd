import QtQuick 2.9
import "../commons"

HSendMsgComBase {
    objectName: "HSendLocationMsgCom"
    bubble: Component {
        HMessageLocation {}
    }
}
