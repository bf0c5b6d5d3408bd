import QtQuick 2.9
import "../translator"

// Tells the user the session ended after a long idle time; it closes back
// to the login like the kick-out.
HReceiveKickOutPopupWindow {
    function openForReason(reason) {
        show()
    }

    messageText: HTr.noOperationLongTime
}
