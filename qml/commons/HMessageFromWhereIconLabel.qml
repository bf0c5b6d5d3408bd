import QtQuick 2.9

Text {
    property string source: ""
}
