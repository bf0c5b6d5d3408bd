import QtQuick 2.9
import QtQuick.Controls 2.2

// A thin yellow progress line on white.
ProgressBar {
    id: progressBar

    implicitWidth: 200
    implicitHeight: 2
    height: 2
    padding: 0
    background: Rectangle {
        color: "#FFFFFF"
        radius: progressBar.height
    }
    contentItem: Item {
        Rectangle {
            width: progressBar.visualPosition * progressBar.width
            height: progressBar.height
            radius: progressBar.height
            color: "#FAE100"
        }
    }
}
