import QtQuick 2.9
import "../translator"

// The empty state of a search without results.
HSessionEmptyLoader {
    tips: HTr.noSearchResult
    iconSource: "qrc:/images/session_page/empty/search_result_empty.png"
    iconSourceSizes: Qt.size(228, 176)
    iconSpacing: 33
}
