import QtQuick 2.9
import "../commons"

HSendMsgComBase {
    objectName: "HSendShareExternalMsgCom"
    bubble: Component {
        HMessageShareExternal {}
    }
}
