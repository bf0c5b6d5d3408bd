import QtQuick 2.9

Item {
    readonly property var remark: null
    signal rightClicked(int posX, int posY)
}
