import QtQuick 2.9
import "../commons"

HDialog {
    property var fromid: null
    property var loadFinished: null
    property var isSelect: null
    property var selectedEmpty: null
}
