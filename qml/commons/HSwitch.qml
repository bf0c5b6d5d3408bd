import QtQuick 2.9
import QtQuick.Controls 2.2

// An on/off switch: dark when on, light grey when off.
Switch {
    id: hSwitch

    padding: 0
    indicator: Rectangle {
        implicitWidth: 45
        implicitHeight: 25
        x: hSwitch.leftPadding
        y: (hSwitch.height - height) / 2
        radius: 13
        color: hSwitch.checked ? "#333333" : "#E5E5E5"

        Rectangle {
            width: 21
            height: 21
            radius: width / 2
            y: 2
            x: hSwitch.checked ? parent.width - width - 2 : 2
            color: "#FFFFFF"
        }
    }
}
