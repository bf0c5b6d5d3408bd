import QtQuick 2.9

// A radio mark and its label; a click on the label toggles it when checkable.
Row {
    id: radioButton

    property bool checkable: true
    property alias normalColor: indicator.normalColor
    property alias checkedColor: indicator.checkedColor
    property alias currentColor: indicator.currentColor
    property alias checked: indicator.checked
    property alias radioIndicatorWidth: indicator.width
    property alias radioIndicatorHeight: indicator.height
    property alias font: label.font
    property alias color: label.color
    property alias text: label.text

    signal delayTriggered()

    spacing: 7

    HRadioIndicator {
        id: indicator
        anchors.verticalCenter: parent.verticalCenter
    }

    HText {
        id: label
        anchors.verticalCenter: parent.verticalCenter
        color: indicator.currentColor
        font.pixelSize: 13
        font.weight: Font.Medium

        HHoveredMouseArea {
            anchors.fill: parent
            anchors.margins: -2
            anchors.leftMargin: -(indicator.width + radioButton.spacing + 2)
            onDelayTriggered: {
                if (radioButton.checkable)
                    indicator.checked = !indicator.checked
                radioButton.delayTriggered()
            }
        }
    }
}
