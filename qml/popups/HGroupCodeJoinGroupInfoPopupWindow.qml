import QtQuick 2.9
import "../commons"
import "../translator"

// The group a code names, shown for the user to confirm the join.
HDialog {
    id: groupCodeJoinGroupInfoPopupWindow

    property string resultJson: ""
    readonly property var result: {
        try {
            return resultJson === "" ? {} : JSON.parse(resultJson)
        } catch (e) {
            return {}
        }
    }

    signal confirmToJoin()
    signal cancelJoin()

    function showWithResultJson(jsonValue) {
        resultJson = jsonValue
        show()
    }
    function textOf(value) {
        return value === undefined || value === null ? "" : String(value)
    }

    width: 430
    height: 436
    windowTitleVisible: false

    onClosed: resultJson = ""

    Item {
        parent: groupCodeJoinGroupInfoPopupWindow.backgroundObject
        anchors.fill: parent

        HRoundImage {
            id: logo
            objectName: "logo"
            width: 60
            height: 60
            y: 30
            anchors.horizontalCenter: parent.horizontalCenter
            source: groupCodeJoinGroupInfoPopupWindow.textOf(groupCodeJoinGroupInfoPopupWindow.result.logo)

            HOfficialIndicatorVorda {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                visible: groupCodeJoinGroupInfoPopupWindow.result.title === 1
            }
        }
        Text {
            id: groupName
            objectName: "groupName"
            anchors.top: logo.bottom
            anchors.topMargin: 12
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, parent.width - 60)
            elide: Text.ElideRight
            textFormat: Text.PlainText
            font.pixelSize: 16
            color: "#333333"
            text: groupCodeJoinGroupInfoPopupWindow.textOf(groupCodeJoinGroupInfoPopupWindow.result.groupname)
        }
        Text {
            id: info
            objectName: "info"
            anchors.top: groupName.bottom
            anchors.topMargin: 10
            x: 30
            width: parent.width - 60
            horizontalAlignment: Text.AlignHCenter
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: "#999999"
            text: HTr.introductionGroup + ": "
                  + groupCodeJoinGroupInfoPopupWindow.textOf(groupCodeJoinGroupInfoPopupWindow.result.info)
        }
        Text {
            id: founder
            anchors.top: info.bottom
            anchors.topMargin: 20
            x: 30
            font.pixelSize: 12
            color: "#999999"
            text: HTr.founder
        }
        HRoundImage {
            id: ownerLogo
            objectName: "ownerLogo"
            width: 50
            height: 50
            anchors.top: founder.bottom
            anchors.topMargin: 10
            x: 30
            source: groupCodeJoinGroupInfoPopupWindow.textOf(groupCodeJoinGroupInfoPopupWindow.result.ownerlogo)
        }
        Text {
            objectName: "ownerName"
            anchors.left: ownerLogo.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 30
            anchors.verticalCenter: ownerLogo.verticalCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: "#333333"
            text: groupCodeJoinGroupInfoPopupWindow.textOf(groupCodeJoinGroupInfoPopupWindow.result.ownername)
        }

        HButton {
            id: cancelButton
            objectName: "cancelJoinButton"
            width: 290
            height: 45
            radius: 22
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 25
            color: "#F4F4F4"
            opacity: 0.9
            text: HTr.cancelJoin
            onClicked: {
                groupCodeJoinGroupInfoPopupWindow.cancelJoin()
                groupCodeJoinGroupInfoPopupWindow.close()
            }
        }
        HButton {
            objectName: "confirmJoinButton"
            width: 290
            height: 45
            radius: 22
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: cancelButton.top
            anchors.bottomMargin: 12
            color: "#FAE100"
            text: HTr.confirmToJoin
            onClicked: {
                groupCodeJoinGroupInfoPopupWindow.confirmToJoin()
                groupCodeJoinGroupInfoPopupWindow.close()
            }
        }
    }
}
