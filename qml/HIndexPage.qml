import QtQuick 2.9
import "./commons"

HWindow {
}
