import QtQuick 2.9

Text {
    property int normalShowCount: 5
    property var allMemberCount: null
    property var currentMaxShowCount: null
    signal loadMoreMembers()
    signal clicked()
}
