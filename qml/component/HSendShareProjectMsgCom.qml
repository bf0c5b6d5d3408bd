import QtQuick 2.9
import "../commons"

HSendMsgComBase {
    objectName: "HSendShareProjectMsgCom"
    bubble: Component {
        HMessageShareProject {}
    }
}
