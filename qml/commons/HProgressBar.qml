import QtQuick 2.9
import QtQuick.Controls 2.2

// A thin yellow progress line on white.
ProgressBar {
    id: progressBar

    height: 2
    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 2
        color: "#FFFFFF"
        radius: progressBar.height
    }
    contentItem: Item {
        implicitWidth: 200
        implicitHeight: 2

        Rectangle {
            width: progressBar.visualPosition * parent.width
            height: parent.height
            radius: progressBar.height
            color: "#FAE100"
        }
    }
}
