import QtQuick 2.9
import QtQuick.Window 2.2

Window {
}
