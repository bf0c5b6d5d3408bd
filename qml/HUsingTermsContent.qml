import QtQuick 2.9

Rectangle {
    signal goBack(bool agree)
}
