import QtQuick 2.9
import "../translator"

// The green "load more" text under a list.
Text {
    id: loadingMoreButtonBase

    property int normalShowCount: 5
    property int allMemberCount: normalShowCount
    property int currentMaxShowCount: normalShowCount

    signal loadMoreMembers()
    signal clicked()

    width: parent ? parent.width : implicitWidth
    height: paintedHeight
    text: HTr.loadMore
    color: "#03C087"
    font.pixelSize: 13
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter

    HImageHoveredHelper {
        anchors.fill: parent
        anchors.margins: -2
        onClicked: loadingMoreButtonBase.clicked()
    }
}
