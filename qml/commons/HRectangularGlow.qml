import QtQuick 2.9
import QtGraphicalEffects 1.0

RectangularGlow {
    property var targetObject: null
}
