import QtQuick 2.15
import QtQuick.Controls 2.15
import "../translator"

// The group notice, read by members and edited by managers. Publishing asks
// for confirmation first; an empty text asks to clear the notice instead.
// An edit neither published nor cancelled is kept when the panel is taken
// away (its drawer closing or reloading) and shown again at the next opening
// for the same group. A manager's keys go to the text as it opens, after
// the text already there.
HRightSliderOutDrawer {
    id: noticeContent
    objectName: "groupNoticeContent"

    property bool editable: false
    readonly property int maximumLength: 500
    property string loadedText: ""
    // The group whose notice this is, and the kept edit: { groupId, text },
    // or null.
    property string groupId: ""
    property var draft: null

    signal enteredTooLong(bool isTooLong)
    signal published(string text)

    function cancelOrClose() {
        if (editable && noticeArea.text !== loadedText)
            hGlobal.requestExitEditGroupNoticeOrNo()
        else
            close()
    }

    function publish() {
        if (noticeArea.text.trim() === "")
            hGlobal.requestClearGroupNoticeOrNo()
        else
            hGlobal.requestPublishOrNo()
    }

    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    closeOnFocusLost: false
    firstField: editable ? noticeArea : null

    onAboutToOpen: {
        loadedText = groupManager.board
        noticeArea.text = draft !== null && draft.groupId === groupId ? draft.text : loadedText
        noticeArea.cursorPosition = noticeArea.length
    }
    onAboutToClose: {
        if (editable && noticeArea.text !== loadedText)
            draft = { groupId: groupId, text: noticeArea.text }
        else if (draft !== null && draft.groupId === groupId)
            draft = null
    }

    Connections {
        target: hGlobal
        function onAgreedToPublishGroupNotice() {
            if (!noticeContent.isShowing)
                return
            noticeContent.loadedText = noticeArea.text
            noticeContent.published(noticeArea.text)
            noticeContent.close()
        }
        function onAgreedToClearGroupNotice() {
            if (!noticeContent.isShowing)
                return
            noticeArea.text = ""
            noticeContent.loadedText = ""
            noticeContent.published("")
            noticeContent.close()
        }
        function onAgreedToExitEditGroupNotice() {
            if (!noticeContent.isShowing)
                return
            noticeArea.text = noticeContent.loadedText
            noticeContent.close()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "#FFFFFF"

        HText {
            id: title
            x: 20
            y: 20
            textFormat: Text.PlainText
            font.pixelSize: 16
            color: "#333333"
            text: HTr.groupNotice
        }

        Rectangle {
            id: noticeBox
            anchors.top: title.bottom
            anchors.topMargin: 16
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 20
            height: 378
            color: "#F6F6F6"

            ScrollView {
                anchors.fill: parent
                anchors.margins: 10
                clip: true
                TextArea {
                    id: noticeArea
                    objectName: "noticeArea"
                    readOnly: !noticeContent.editable
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    verticalAlignment: TextEdit.AlignTop
                    textFormat: TextEdit.PlainText
                    font.pixelSize: 14
                    color: "#333333"
                    selectionColor: "#FAE100"
                    background: null
                    placeholderText: noticeContent.editable ? HTr.groupNoticeEmptyManagers : HTr.groupNoticeEmptyTip
                    onTextChanged: {
                        if (length > noticeContent.maximumLength) {
                            remove(noticeContent.maximumLength, length)
                            noticeContent.enteredTooLong(true)
                        }
                    }
                }
            }

            HImageBase {
                objectName: "noticeEmptyPicture"
                visible: !noticeContent.editable && noticeArea.text === ""
                anchors.centerIn: parent
                width: 228
                height: 176
                sourceSize: Qt.size(228, 176)
                source: visible ? "qrc:/images/session_page/empty/group_notice_empty.png" : ""
            }
        }

        Text {
            objectName: "noticeCounter"
            visible: noticeContent.editable
            anchors.top: noticeBox.bottom
            anchors.topMargin: 6
            anchors.right: noticeBox.right
            font.pixelSize: 12
            color: noticeArea.length >= noticeContent.maximumLength ? "#EB5F48" : "#8E8E93"
            text: noticeArea.length + "/" + noticeContent.maximumLength
        }

        Row {
            anchors.top: noticeBox.bottom
            anchors.topMargin: 36
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 20

            HButton {
                objectName: "noticeCancelButton"
                width: 90
                height: 30
                textHorizontalMargins: 0
                text: noticeContent.editable ? HTr.cancel : HTr.close
                color: "#F5F6F7"
                onClicked: noticeContent.cancelOrClose()
            }
            HButton {
                objectName: "noticePublishButton"
                visible: noticeContent.editable
                width: 90
                height: 30
                textHorizontalMargins: 0
                text: HTr.publish
                onClicked: noticeContent.publish()
            }
        }
    }
}
