import QtQuick 2.15
import QtQuick.Controls 2.15
import "../commons"
import "../translator"

// A raw group command typed by a tester and sent as it is. Test builds
// only: elsewhere the window closes as soon as it shows and the group
// manager refuses the text anyway.
HDialog {
    id: commandWindow
    objectName: "testGroupCommandWindow"

    readonly property int maximumLength: 40000

    function finish() {
        var text = commandArea.text.trim()
        if (text !== "" && hGlobal.isTestEnvironment)
            groupManager.testGroupCommand(text)
        close()
    }

    width: 600
    height: 800
    windowTitle: HTr.dataEditing
    closeOnDialogOutsideClicked: false

    onVisibleChanged: {
        if (visible && !hGlobal.isTestEnvironment)
            Qt.callLater(commandWindow.close)
    }

    Item {
        id: content
        parent: backgroundObject
        anchors.fill: parent

        Rectangle {
            anchors.fill: parent
            anchors.topMargin: windowTitleHeight + 10
            anchors.bottomMargin: 80
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            border.width: 1
            border.color: "#E4E4E4"
            ScrollView {
                anchors.fill: parent
                anchors.margins: 6
                TextArea {
                    id: commandArea
                    objectName: "commandArea"
                    selectByMouse: true
                    wrapMode: TextEdit.WrapAnywhere
                    textFormat: TextEdit.PlainText
                    font.pixelSize: 13
                    onTextChanged: {
                        if (length > commandWindow.maximumLength) {
                            remove(commandWindow.maximumLength, length)
                            toast.text = HTr.enteredTooLong
                        }
                    }
                }
            }
        }

        HButton {
            objectName: "commandFinishButton"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            anchors.horizontalCenter: parent.horizontalCenter
            width: 240
            text: HTr.finished
            onClicked: commandWindow.finish()
        }

        HWarningTip {
            id: toast
        }
    }

}
