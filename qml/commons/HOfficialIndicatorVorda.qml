import QtQuick 2.9

// The official badge of groups and accounts.
HImageBase {
    width: 15
    height: 15
    source: "qrc:/images/session_page/official_indicator_vorda.png"
    sourceSize: Qt.size(26, 26)
}
