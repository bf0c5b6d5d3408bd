import QtQuick 2.9
import "../commons"

HDialog {
    property string logoPath: ""
    signal openUploadDialog()
    function editUserInfoSuccess() {
    }
    function editUserInfoFailure() {
    }
}
