import QtQuick 2.9
import "../commons"

HDialog {
    property var currentResult: null
    property var isGetDetailResultFinished: null
    property var currentLegalize: null
}
