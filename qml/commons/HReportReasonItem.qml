import QtQuick 2.9

// A reason of a report form: a grey check label. No view uses it yet.
HCheckLabel {
    color: "#8E8E93"
    checkSize: 14
    labelFont: Qt.font({ pixelSize: 12 })
}
