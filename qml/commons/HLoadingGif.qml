import QtQuick 2.9

// A dark rounded box with the turning loading mark, centred in its parent.
Rectangle {
    width: 80
    height: 80
    radius: 5
    color: "#80000000"
    anchors.centerIn: parent

    HAnimatedImageBase {
        anchors.centerIn: parent
        width: parent.width * 3 / 4
        height: parent.height * 3 / 4
        source: "qrc:/images/index_page/loading.gif"
        playing: parent.visible
    }
}
