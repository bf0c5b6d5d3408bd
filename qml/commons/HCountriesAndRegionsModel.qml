import QtQuick 2.9

ListModel {
    function reshow(text) {
    }
}
