import QtQuick 2.9

Item {
    property var totalCount: null
    property var okCount: null
}
