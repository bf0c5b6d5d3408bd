import QtQuick 2.9

// A horizontal divider.
Rectangle {
    height: 1
    color: "#EDEDED"
}
