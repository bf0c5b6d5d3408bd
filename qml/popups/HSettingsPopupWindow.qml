import QtQuick 2.9
import "../commons"
import "../translator"

// The card under the avatar: the user's picture, name, legalize tag, uid and
// introduction, then the rows of settings, download, version, privacy and
// quit.
HPopupWindow {
    id: settingsPopup

    // Opened by the version row.
    readonly property string webSiteUrl: "https://www.vorda.chat/"
    readonly property bool legalizeVisible: hConfig.currentUserLegalizetag !== ""
                                            && contactsManager.getLegalizeTagEnabled(hConfig.currentUserChampflag)

    signal editUserInfoClicked()
    signal systemSettingsClicked()
    signal checkUpdateClicked()

    function rowTriggered(name) {
        switch (name) {
        case "systemSettingsRow":
            systemSettingsClicked()
            break
        case "downloadAppRow":
            hGlobal.showDownloadVordaChatAppPopupWindow()
            break
        case "versionRow":
            hGlobal.openLink(webSiteUrl)
            break
        case "privacyRow":
            hGlobal.showPrivacySettingPopupWindow()
            break
        case "quitRow":
            hGlobal.appQuit()
            break
        }
        close()
    }

    width: 380
    height: 440

    HRectangularGlow {
        anchors.fill: card
        targetObject: card
        glowRadius: popMargins
        cornerRadius: card.radius + glowRadius
        color: "#30000000"
    }

    Rectangle {
        id: card
        anchors.fill: parent
        anchors.margins: popMargins
        radius: popRadius
        color: "#FFFFFF"

        HRoundImage {
            id: logo
            objectName: "settingsLogo"
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.leftMargin: 25
            anchors.topMargin: 25
            width: 60
            height: 60
            source: hConfig.currentUserLogo
            authtype: hConfig.currentUserAuthType
            crowntype: hConfig.currentUserCrownType
            champflag: hConfig.currentUserChampflag
        }

        HHoveredMouseArea {
            objectName: "editUserInfoButton"
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.rightMargin: 20
            anchors.topMargin: 25
            width: 24
            height: 24
            onDelayTriggered: {
                settingsPopup.editUserInfoClicked()
                settingsPopup.close()
            }

            HImageBase {
                anchors.centerIn: parent
                width: 18
                height: 18
                sourceSize: Qt.size(36, 36)
                source: "qrc:/images/index_page/edit_user_info.png"
            }
        }

        Column {
            anchors.left: logo.right
            anchors.right: parent.right
            anchors.top: logo.top
            anchors.leftMargin: 15
            anchors.rightMargin: 50
            spacing: 5

            Text {
                objectName: "userName"
                width: parent.width
                text: hConfig.currentUserName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 18
                font.weight: Font.Medium
                color: "#333333"
            }

            Text {
                objectName: "legalizeLine"
                width: parent.width
                visible: legalizeVisible
                text: HTr.legalize + " " + hConfig.currentUserLegalizetag
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 12
                color: "#B08A3E"
            }

            Text {
                objectName: "uidLine"
                text: HTr.uid + hConfig.currentUserID
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: "#999999"
            }
        }

        Text {
            id: introduction
            objectName: "introductionLine"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: logo.bottom
            anchors.margins: 25
            anchors.topMargin: 15
            text: HTr.introductionString(hConfig.currentUserSummary)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: 12
            color: "#666666"
        }

        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 10

            Repeater {
                // The rows; "" is a divider.
                model: [
                    { name: "systemSettingsRow", text: HTr.systemSettings },
                    { name: "autoMoveToTopRow", text: HTr.autoMoveToTop, toggle: true },
                    "",
                    { name: "downloadAppRow", text: HTr.downloadVordaChatApp },
                    { name: "versionRow", text: HTr.version, value: hConfig.version },
                    { name: "privacyRow", text: HTr.privacy },
                    "",
                    { name: "quitRow", text: HTr.quit }
                ]

                Loader {
                    width: parent.width
                    sourceComponent: modelData === "" ? divider : (modelData.toggle ? switchRow : row)
                    property var entry: modelData
                }
            }
        }
    }

    Component {
        id: divider

        Item {
            height: 11

            HHLine {
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 25
                anchors.rightMargin: 25
                height: 1
                color: "#E5E5E5"
            }
        }
    }

    Component {
        id: row

        HHoveredMouseArea {
            objectName: entry.name
            height: 35
            opacityChangedEnabled: false
            onDelayTriggered: settingsPopup.rowTriggered(entry.name)

            Rectangle {
                anchors.fill: parent
                color: "#ECECEC"
                visible: parent.containsMouse
            }

            Text {
                anchors.left: parent.left
                anchors.leftMargin: 25
                anchors.verticalCenter: parent.verticalCenter
                text: entry.text
                font.pixelSize: 14
                color: "#333333"
            }

            Text {
                objectName: entry.name + "Value"
                anchors.right: parent.right
                anchors.rightMargin: 25
                anchors.verticalCenter: parent.verticalCenter
                visible: entry.value !== undefined
                text: entry.value !== undefined ? entry.value : ""
                font.pixelSize: 14
                color: "#999999"
            }

        }
    }

    Component {
        id: switchRow

        HDelayTriggeredSwitch {
            objectName: entry.name
            height: 35
            leftPadding: 25
            rightPadding: 20
            text: entry.text
            checked: hConfig.autoMoveToTop
            onDelayTriggered: hConfig.autoMoveToTop = checked
        }
    }
}
