// Placeholder first page: the program's version and the server it talks to.
// The real splash and login pages replace it.
import QtQuick 2.12
import QtQuick.Window 2.12

Window {
    id: splashPage
    width: 480
    height: 320
    visible: true
    title: qsTr("Vorda Chat") + hTranslator.i18n
    color: "#f4f6f8"

    Column {
        anchors.centerIn: parent
        spacing: 14

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Vorda Chat") + hTranslator.i18n
            font.pixelSize: 30
            font.bold: true
            color: "#1f6feb"
        }
        Text {
            objectName: "versionText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Version %1").arg(hConfig.version) + hTranslator.i18n
            font.pixelSize: 16
            color: "#333333"
        }
        Text {
            objectName: "serverText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Server %1").arg(imServer) + hTranslator.i18n
            font.pixelSize: 16
            color: "#333333"
        }
    }
}
