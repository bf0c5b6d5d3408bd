import QtQuick 2.9
import QtQuick.Controls 1.4

SplitView {
}
