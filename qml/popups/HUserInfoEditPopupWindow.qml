import QtQuick 2.9
import "../commons"
import "../translator"

// Profile editing: a new picture, the nick and the introduction, sent with
// the Finished button. Answers are taken only for a request this popup sent.
HDialog {
    id: editPopup
    objectName: "userInfoEditWindow"

    property string logoPath: ""
    readonly property int nickMaximum: 10
    readonly property int introductionMaximum: 40
    property bool requestPending: false

    signal openUploadDialog()
    signal editUserInfoSuccess()
    signal editUserInfoFailure()

    // The nick keeps ASCII letters and digits, Hangul syllables and the CJK
    // ideographs (the basic block, extension A, the compatibility block and
    // the supplementary ones); punctuation, symbols and blanks go.
    function filteredNick(text) {
        var kept = text.match(/[A-Za-z0-9\u3400-\u4DBF\u4E00-\u9FFF\uF900-\uFAFF\uAC00-\uD7A3]|[\uD840-\uD87E\uD880-\uD884][\uDC00-\uDFFF]/g)
        return kept === null ? "" : kept.join("")
    }

    function showToast(message) {
        toast.closeWarning()
        toast.text = message
    }

    function finish() {
        if (finishButton.state === "finishing") {
            finishButton.state = "normal"
            requestPending = false
            return
        }
        finishButton.state = "finishing"
        requestPending = true
        contactsManager.updateUserInfo(nickField.input.text.trim(), introductionField.input.text.trim(), logoPath, "")
    }

    width: 350
    height: 450
    windowTitle: HTr.dataEditing
    firstField: nickField.input

    onOpened: {
        nickField.input.text = hConfig.currentUserName
        introductionField.input.text = hConfig.currentUserSummary
        logoPath = ""
    }

    HRoundImage {
        id: logo
        objectName: "editLogo"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: containerMargins + windowTitleHeight + 20
        width: 60
        height: 60
        source: logoPath !== "" ? logoPath : hConfig.currentUserLogo
        champflag: contactsManager.getChampflag(hConfig.currentAccount)
        crowntype: contactsManager.getCrownType(hConfig.currentAccount)
        authtype: contactsManager.getAuthType(hConfig.currentAccount)
    }

    HHoveredMouseArea {
        id: uploadButton
        objectName: "localUploadButton"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: logo.bottom
        anchors.topMargin: 8
        width: uploadText.implicitWidth + 10
        height: 24
        onDelayTriggered: editPopup.openUploadDialog()

        Text {
            id: uploadText
            anchors.centerIn: parent
            text: HTr.localUpload
            font.pixelSize: 13
            color: "#3D7DD8"
        }
    }

    // A labelled single-line field with its length counter.
    component LimitedField: Item {
        property alias label: fieldLabel.text
        property alias input: fieldInput

        width: parent.width
        height: 58

        Text {
            id: fieldLabel
            font.pixelSize: 13
            color: "#999999"
        }

        Text {
            objectName: fieldInput.objectName + "Counter"
            anchors.right: parent.right
            anchors.top: parent.top
            text: fieldInput.length + "/" + fieldInput.maximumLength
            font.pixelSize: 12
            color: fieldInput.length >= fieldInput.maximumLength ? "#EB5F48" : "#999999"
        }

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 34
            radius: 3
            border.color: fieldInput.activeFocus ? "#FAE100" : "#E5E5E5"

            HTextInput {
                id: fieldInput
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                verticalAlignment: TextInput.AlignVCenter
                font.pixelSize: 14
                clip: true
                onEnteredTooLong: {
                    if (isTooLong)
                        editPopup.showToast(HTr.enteredTooLong)
                }
            }
        }
    }

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: uploadButton.bottom
        anchors.leftMargin: 35
        anchors.rightMargin: 35
        anchors.topMargin: 15
        spacing: 6

        LimitedField {
            id: nickField
            label: HTr.nick
            input.objectName: "nickInput"
            input.maximumLength: nickMaximum
        }

        LimitedField {
            id: introductionField
            label: HTr.introduction
            input.objectName: "introductionInput"
            input.maximumLength: introductionMaximum
        }
    }

    Rectangle {
        id: finishButton
        objectName: "finishButton"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: containerMargins + 30
        height: 45
        radius: height / 2
        color: "#FAE100"
        state: "normal"
        states: [
            State { name: "normal"; PropertyChanges { target: finishButton; width: 240 } },
            State { name: "finishing"; PropertyChanges { target: finishButton; width: 45 } }
        ]
        transitions: [
            Transition { to: "finishing"; NumberAnimation { property: "width"; duration: 1000 } },
            Transition { to: "normal"; NumberAnimation { property: "width"; duration: 500 } }
        ]

        Text {
            anchors.centerIn: parent
            visible: finishButton.state === "normal"
            text: HTr.finished
            font.pixelSize: 16
            color: "#333333"
        }

        HLoadingGif {
            anchors.centerIn: parent
            width: 24
            height: 24
            visible: finishButton.state === "finishing"
        }

        MouseArea {
            objectName: "finishArea"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: editPopup.finish()
        }
    }

    Connections {
        target: nickField.input
        function onTextChanged() {
            var kept = filteredNick(nickField.input.text)
            if (kept !== nickField.input.text)
                nickField.input.text = kept
        }
    }

    HWarningTip {
        id: toast
        objectName: "toast"
    }

    Connections {
        target: contactsManager
        function onUpdateUserInfoSuccess() {
            if (!editPopup.requestPending)
                return
            editPopup.requestPending = false
            finishButton.state = "normal"
            editPopup.editUserInfoSuccess()
            editPopup.close()
            hGlobal.userInfoUpdateSuccessed()
        }
        function onUpdateUserInfoFailure() {
            if (!editPopup.requestPending)
                return
            editPopup.requestPending = false
            finishButton.state = "normal"
            editPopup.editUserInfoFailure()
            if (editPopup.visible)
                editPopup.showToast(HTr.informationModifyFailed)
        }
    }
}
