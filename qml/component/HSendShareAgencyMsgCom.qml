import QtQuick 2.9
import "../commons"

HSendMsgComBase {
    objectName: "HSendShareAgencyMsgCom"
    bubble: Component {
        HMessageShareAgency {}
    }
}
