import QtQuick 2.9
import "../commons"
import "../settings"
import "../translator"

// Shown before the first synchronisation: what it does, and whether to ask
// again next time.
HDialog {
    id: confirmWindow
    objectName: "syncToContactsConfirmWindow"

    readonly property int maxSyncContacts: 200
    property bool noMorePrompts: true

    width: 350 + 2 * containerMargins
    height: 213 + tipText.height + 2 * containerMargins
    windowTitle: HTr.syncToTitle

    onVisibleChanged: {
        if (visible)
            noMorePrompts = true
    }

    HText {
        id: tipText
        objectName: "syncTipText"
        x: containerMargins + 25
        y: containerMargins + windowTitleHeight + 25
        width: 300
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        font.pixelSize: 14
        color: "#333333"
        text: HTr.syncToTip
    }

    Row {
        id: promptRow
        objectName: "noMorePromptsRow"
        x: tipText.x
        anchors.top: tipText.bottom
        anchors.topMargin: 20
        spacing: 6
        HImageBase {
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            sourceSize: Qt.size(24, 24)
            source: confirmWindow.noMorePrompts ? "qrc:/images/session_page/sync_has_checked.png"
                                                : "qrc:/images/session_page/sync_not_checked.png"
        }
        HText {
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: "#8E8E93"
            text: HTr.nomorePrompts
        }
    }

    MouseArea {
        anchors.fill: promptRow
        onClicked: confirmWindow.noMorePrompts = !confirmWindow.noMorePrompts
    }

    HButton {
        objectName: "syncConfirmOkButton"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: containerMargins + 25
        width: 240
        height: 45
        text: HTr.ok
        onClicked: {
            hConfig.setValue(HSettings.noMorePromptsNextTimeSyncToImageClicked,
                             confirmWindow.noMorePrompts ? HSettings.nomore : HSettings.none)
            hGlobal.syncToContactsCheckedConfirmOKClicked()
            confirmWindow.close()
        }
    }
}
