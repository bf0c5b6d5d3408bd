import QtQuick 2.9

// The official badge of groups and accounts. Lists hold one in every row
// and show few: the picture is read only while the badge shows.
HImageBase {
    width: 15
    height: 15
    source: visible ? "qrc:/images/session_page/official_indicator_vorda.png" : ""
    sourceSize: Qt.size(26, 26)
}
