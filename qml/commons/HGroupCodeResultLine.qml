import QtQuick 2.9
import HGlobal 1.0
import "../translator"

// The result line of the group code dialogs: nothing while resultValue is -1,
// okText in green for OK, otherwise the error's text in red after the error
// icon. A result without a text of its own shows the server's message, or
// the network hint when there is none (a failed transport).
Item {
    id: resultLine

    property int resultValue: -1
    property string message: ""
    property string okText: ""
    property int maximumWidth: 390
    readonly property bool isError: resultValue !== -1 && resultValue !== HGroupError.OK
    readonly property alias text: resultText.text
    readonly property int lineCount: visible ? Math.max(1, resultText.lineCount) : 0

    function textOf(value, otherMessage) {
        switch (value) {
        case HGroupError.OK: return okText
        case HGroupError.ErrorCode: return HTr.codeError
        case HGroupError.Expired: return HTr.codeExpired
        case HGroupError.InviteOnly: return HTr.codeInviteonly
        case HGroupError.Deny: return HTr.codeDeny
        case HGroupError.Conflict: return HTr.codeConflict
        default: return otherMessage !== "" ? otherMessage : HTr.checkNetworkConnection
        }
    }

    visible: resultValue !== -1
    width: Math.min(maximumWidth, errorIcon.width + resultText.implicitWidth)
    height: resultText.height

    Image {
        id: errorIcon
        width: resultLine.isError ? 15 : 0
        height: 15
        y: 2
        visible: resultLine.isError
        sourceSize: Qt.size(15, 15)
        source: "qrc:/images/session_page/code_error.png"
    }

    Text {
        id: resultText
        objectName: "resultText"
        anchors.left: errorIcon.right
        anchors.leftMargin: resultLine.isError ? 5 : 0
        width: Math.min(implicitWidth, resultLine.maximumWidth - errorIcon.width - anchors.leftMargin)
        lineHeight: 20
        lineHeightMode: Text.FixedHeight
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        font.pixelSize: 14
        color: resultLine.isError ? "#EB5F48" : "#03C087"
        text: resultLine.textOf(resultLine.resultValue, resultLine.message)
    }
}
