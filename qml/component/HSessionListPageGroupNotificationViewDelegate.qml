import QtQuick 2.9

Item {
    readonly property var content: null
    property var returnStatus: null
    signal rightClicked(int posX, int posY)
}
