import QtQuick 2.9
import "../commons"

HSendMsgComBase {
    objectName: "HSendShareProductMsgCom"
    bubble: Component {
        HMessageShareProduct {}
    }
}
