import QtQuick 2.9

HImageBase {
    property var authtype: null
}
