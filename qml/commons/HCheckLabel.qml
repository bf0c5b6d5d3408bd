import QtQuick 2.9

Item {
    property string checkBorderColor: "#979797"
    property var labelFont: null
    property var color: null
    property var text: null
    property var checked: null
    property var checkSize: null
    property var checkColor: null
}
