import QtQuick 2.9
import "../commons"

HSendMsgComBase {
    objectName: "HSendAudioMsgCom"
    stateMarks: false
    bubble: Component {
        HMessageAudio {}
    }
}
