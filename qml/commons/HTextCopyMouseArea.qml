import QtQuick 2.9

MouseArea {
    signal wantToCopyText()
}
