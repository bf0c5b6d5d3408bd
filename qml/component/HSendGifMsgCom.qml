import QtQuick 2.9
import "../commons"

HSendMsgComBase {
    objectName: "HSendGifMsgCom"
    bubble: Component {
        HMessageGif {}
    }
}
