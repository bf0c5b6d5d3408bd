import QtQuick 2.9

Flickable {
    readonly property var living: null
    property var canShrink: null
    property var canFullExpand: null
    property var expanding: null
    property var hoveredMouseAreaEntered: null
    property var initCompletedValue: null
}
