import QtQuick 2.9
import QtTest 1.2
import HGlobal 1.0
import "qrc:/qml/popups" as Popups
import "qrc:/qml/translator"
import "shown_as_typed.js" as Typed

// Outside the test environment: the login window offers only the QR code,
// and the kick-out dialogs always lead back to the login.
Item {
    id: root
    width: 600
    height: 500

    Component {
        id: kickOutComponent
        Popups.HReceiveKickOutPopupWindow {}
    }

    Component {
        id: sleptLongComponent
        Popups.HSleptLongKickOutPopupWindow {}
    }

    SignalSpy {
        id: toLoginSpy
        target: hGlobal
        signalName: "kickOutToLogin"
    }

    TestCase {
        id: testCase
        name: "LoginPopups"
        when: windowShown

        function test_only_the_qr_view_is_offered() {
            var page = Qt.createComponent("qrc:/qml/HLoginPage.qml").createObject(null)
            verify(page !== null)
            verify(page.qrcodeLoginOnly)
            page.qrcodeLogin = false
            var view = findChild(page.contentItem, "qrcodeView")
            verify(view.active, "the QR view still covers the phone form")
            verify(findChild(page.contentItem, "switchLoginMode") === null)
            page.destroy()
        }

        function test_the_kick_out_message_follows_the_reason_data() {
            return [
                { tag: "another device", reason: HEvent.KICKOUT, msg: "ignored", kickOut: true },
                { tag: "administrator, no text", reason: HEvent.SYSKICKOUT, msg: "", shown: HTr.kickOutByAdmin },
                { tag: "administrator, text", reason: HEvent.SYSKICKOUT, msg: "Banned for spam", shown: "Banned for spam" }
            ]
        }

        function test_the_kick_out_message_follows_the_reason(data) {
            var dialog = createTemporaryObject(kickOutComponent, root)
            dialog.openForReason(data.reason, data.msg)
            tryCompare(dialog, "visible", true)
            verify(/^\d\d:\d\d$/.test(dialog.kickOutTime))
            var shown = data.kickOut ? HTr.kickOut(dialog.kickOutTime) : data.shown
            compare(findChild(dialog.contentItem, "kickOutMessage").text, shown)
            dialog.close()
        }

        function test_the_administrators_text_shows_as_typed_data() {
            return Typed.remoteNames
        }

        function test_the_administrators_text_shows_as_typed(data) {
            var dialog = createTemporaryObject(kickOutComponent, root)
            dialog.openForReason(HEvent.SYSKICKOUT, data.name + " removed you")
            tryCompare(dialog, "visible", true)
            var label = findChild(dialog.contentItem, "kickOutMessage")
            compare(label.text, data.name + " removed you")
            compare(Typed.layoutOf(label), Typed.plainLayoutOf(label))
            dialog.close()
        }

        function test_every_way_of_closing_leads_back_to_the_login_once_data() {
            return [
                { tag: "kick-out, OK", component: kickOutComponent, close: "ok" },
                { tag: "kick-out, click outside", component: kickOutComponent, close: "outside" },
                { tag: "kick-out, closed", component: kickOutComponent, close: "close" },
                { tag: "idle, OK", component: sleptLongComponent, close: "ok" },
                { tag: "idle, click outside", component: sleptLongComponent, close: "outside" }
            ]
        }

        function test_every_way_of_closing_leads_back_to_the_login_once(data) {
            var dialog = createTemporaryObject(data.component, root)
            var toLogin = toLoginSpy
            toLogin.clear()
            dialog.openForReason(HEvent.SYSKICKOUT, "")
            tryCompare(dialog, "visible", true)
            if (data.component === sleptLongComponent)
                compare(findChild(dialog.contentItem, "kickOutMessage").text, HTr.noOperationLongTime)
            if (data.close === "ok")
                mouseClick(findChild(dialog.contentItem, "kickOutOkButton"))
            else if (data.close === "outside")
                hGlobal.dialogOutsideClicked()
            else
                dialog.close()
            tryCompare(dialog, "visible", false)
            compare(toLogin.count, 1)
            compare(dialog.kickOutMsg, "")
            hGlobal.dialogOutsideClicked()
            compare(toLogin.count, 1)
        }
    }
}
