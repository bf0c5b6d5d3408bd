import QtQuick 2.9

// The corner mark of an official group member.
HImageBase {
    width: 20
    height: 20
    source: "qrc:/images/session_page/official_indicator_media.png"
    sourceSize: Qt.size(40, 40)
}
