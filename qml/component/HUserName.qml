import QtQuick 2.9

Text {
    readonly property string normalColor: "#575757"
    property string hoverColor: "#F7334B"
    property string ownerColor: "#FF9800"
    property string adminColor: "#3390FE"
}
