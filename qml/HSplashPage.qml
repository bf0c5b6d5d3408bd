// Placeholder first page: the program's version and the server it talks to.
// The real splash and login pages replace it. Once loaded it reports, as one
// warning line, which of the objects the pages use it can see.
import QtQuick 2.12
import QtQuick.Window 2.12
import HGlobal 1.0

Window {
    id: splashPage
    width: 480
    height: 320
    visible: true
    title: qsTr("Vorda Chat") + hTranslator.i18n
    color: "#f4f6f8"

    Component.onCompleted: {
        var seen = {
            "classManager": typeof classManager, "imLoginManager": typeof imLoginManager,
            "hConfig": typeof hConfig, "hTranslator": typeof hTranslator, "hGlobal": typeof hGlobal,
            "hClipboard": typeof hClipboard, "sApp": typeof sApp,
            "hIconImageCacheHelper": typeof hIconImageCacheHelper
        }
        var missing = []
        for (var name in seen) {
            if (seen[name] !== "object") missing.push(name)
        }
        console.warn("HSplashPage loaded; missing context properties: [" + missing.join(" ")
                     + "]; HMessageType.HLocation = " + HMessageType.HLocation)
    }

    Column {
        anchors.centerIn: parent
        spacing: 14

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: "qrc:/images/logo.png"
        }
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
