import QtQuick 2.9
import "../commons"

HSendMsgComBase {
    objectName: "HSendShareAuthorMsgCom"
    bubble: Component {
        HMessageShareAuthor {}
    }
}
