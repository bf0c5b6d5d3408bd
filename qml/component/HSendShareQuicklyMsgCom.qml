import QtQuick 2.9
import "../commons"

HSendMsgComBase {
    objectName: "HSendShareQuicklyMsgCom"
    bubble: Component {
        HMessageShareQuickly {}
    }
}
