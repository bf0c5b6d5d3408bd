import QtQuick 2.9

Item {
    property var popup: null
    property var searchInputHolderPlaceText: null
    property string countryCodeText: "+86"
    function togglePopup() {
    }
    function currentCodeChanged() {
    }
}
