import QtQuick 2.9

// The empty state of a small view.
HSessionEmptyLoader {
    iconSource: "qrc:/images/session_page/empty/view_empty.png"
    iconSourceSizes: Qt.size(228, 176)
    iconSpacing: 15
    currentWidth: 200
}
