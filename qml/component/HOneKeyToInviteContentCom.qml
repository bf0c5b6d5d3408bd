import QtQuick 2.15
import HFileSaveDialog 1.0
import "../commons"
import "../translator"

// Invitations from a contacts file: save the template, choose a filled-in
// file and start. The file is read on the contacts thread; an unreadable
// file or one without numbers is refused with its own message.
Item {
    id: inviteView
    objectName: "inviteView"

    property string selectedUrl: ""
    property string templateUrl: ""
    property bool inviting: false
    property int inviteResult: -1
    // The contacts manager's result for a file it could not read or that
    // held no number.
    readonly property int unreadableFileResult: 9999

    function fileName(url) {
        var text = String(url)
        return decodeURIComponent(text.substring(text.lastIndexOf("/") + 1))
    }

    function saveDialog() {
        return typeof fileSaveDialog !== "undefined" ? fileSaveDialog : null
    }

    function openDialog() {
        return typeof fileDialog !== "undefined" ? fileDialog : null
    }

    function reset() {
        selectedUrl = ""
        inviting = false
        inviteResult = -1
    }

    function startInvite() {
        if (selectedUrl === "" || inviting)
            return
        inviting = true
        inviteResult = -1
        contactsManager.batchInvite(selectedUrl)
    }

    function resultText(result) {
        if (result === 0)
            return HTr.invitationSuccess
        if (result === unreadableFileResult)
            return HTr.contactsFileUnreadable
        return HTr.invitationFailed
    }

    Column {
        anchors.top: parent.top
        anchors.topMargin: 40
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 24

        Row {
            spacing: 8
            anchors.horizontalCenter: parent.horizontalCenter
            HImageBase {
                width: 14
                height: 14
                sourceSize: Qt.size(28, 28)
                source: "qrc:/images/contact_page/tip_icon.png"
                anchors.verticalCenter: parent.verticalCenter
            }
            HText {
                text: HTr.onlySupportsVCF
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: "#8E8E93"
            }
        }

        BorderedButton {
            objectName: "downloadTemplateButton"
            text: inviteView.templateUrl === "" ? HTr.downloadTemplate : HTr.openTemplateFolder
            textColor: inviteView.templateUrl === "" ? "#333333" : "#00D091"
            onClicked: {
                if (inviteView.templateUrl !== "") {
                    hGlobal.showFileInFolder(inviteView.templateUrl)
                } else if (inviteView.saveDialog()) {
                    inviteView.saveDialog().setAndOpenDialog(HSaveAsType.SaveTemplate, HTr.contacts + ".vcf")
                }
            }
        }

        BorderedButton {
            objectName: "chooseFileButton"
            text: inviteView.selectedUrl === "" ? HTr.chooseFile : inviteView.fileName(inviteView.selectedUrl)
            onClicked: {
                if (inviteView.openDialog())
                    inviteView.openDialog().setAndOpenDialog(HOpenFileType.ChooseTemplate)
            }
        }

        HButton {
            objectName: "inviteStartButton"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 240
            height: 45
            text: HTr.inviteStart
            enabled: inviteView.selectedUrl !== "" && !inviteView.inviting
            opacity: enabled ? 1 : 0.3
            onClicked: inviteView.startInvite()
        }
    }

    // The overlay while inviting, then the outcome for two seconds.
    Rectangle {
        objectName: "inviteOverlay"
        anchors.centerIn: parent
        width: 250
        height: 160
        radius: 5
        color: "#CC333333"
        visible: inviteView.inviting

        HLoadingGif {
            visible: inviteView.inviteResult < 0
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: 36
            width: 40
            height: 40
        }
        HImageBase {
            visible: inviteView.inviteResult >= 0
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: 30
            width: 50
            height: 50
            sourceSize: Qt.size(100, 100)
            source: inviteView.inviteResult === 0 ? "qrc:/images/contact_page/invite_finished.png"
                                                  : "qrc:/images/contact_page/invite_failed.png"
        }
        HText {
            objectName: "inviteOverlayText"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 12
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 28
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: "white"
            text: inviteView.inviteResult < 0 ? HTr.invitating : inviteView.resultText(inviteView.inviteResult)
        }
    }

    Timer {
        id: resetTimer
        interval: 2000
        onTriggered: inviteView.reset()
    }

    HWarningTip {
        id: warningTip
        objectName: "inviteWarningTip"
    }

    Connections {
        target: contactsManager
        ignoreUnknownSignals: true
        function onBatchInviteComplete(result) {
            if (!inviteView.inviting)
                return
            inviteView.inviteResult = result
            resetTimer.restart()
        }
    }

    Connections {
        target: inviteView.saveDialog()
        ignoreUnknownSignals: true
        function onAccepted() {
            if (inviteView.saveDialog().saveAsType === HSaveAsType.SaveTemplate)
                inviteView.saveDialog().saveVCardFile(inviteView.saveDialog().fileUrl)
        }
        function onSaveVCardFileResult(successed) {
            warningTip.text = successed ? HTr.templateDownloadSucceeded : HTr.templateDownloadFailed
            if (successed)
                inviteView.templateUrl = String(inviteView.saveDialog().fileUrl)
        }
    }

    Connections {
        target: inviteView.openDialog()
        ignoreUnknownSignals: true
        function onAcceptedAndVerified() {
            if (inviteView.openDialog().openFileType === HOpenFileType.ChooseTemplate)
                inviteView.selectedUrl = String(inviteView.openDialog().fileUrl)
        }
    }

    // A button with a border, 240 x 45.
    component BorderedButton: Rectangle {
        id: borderedButton
        property string text: ""
        property color textColor: "#333333"
        signal clicked()
        anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
        width: 240
        height: 45
        radius: 5
        border.width: 1
        border.color: "#E4E4E4"
        color: buttonArea.containsMouse ? "#F5F6F7" : "#FFFFFF"
        HText {
            anchors.fill: parent
            anchors.margins: 8
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideMiddle
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: borderedButton.textColor
            text: borderedButton.text
        }
        MouseArea {
            id: buttonArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: borderedButton.clicked()
        }
    }
}
