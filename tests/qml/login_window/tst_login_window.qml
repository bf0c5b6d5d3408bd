import QtQuick 2.9
import QtTest 1.2
import QZXing 2.3
import HGlobal 1.0
import HTranslator 1.0
import "qrc:/qml/translator"

// The login window of the test environment: the phone form's automatic
// login, its answers, the SMS countdown, the QR view and the country list.
Item {
    width: 700
    height: 500

TestCase {
    id: testCase
    name: "LoginWindow"
    when: windowShown

    property var page: null
    // A test's reaction to the manager's calls, undone after the test.
    property var onCalls: null

    Component {
        id: spyComponent
        SignalSpy {}
    }

    QZXing {
        id: decoder
        enabledDecoders: QZXing.DecoderFormat_QR_CODE
        tryHarder: true
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    function part(name) {
        return findChild(page.contentItem, name)
    }

    function createPage(phoneView) {
        page = Qt.createComponent("qrc:/qml/HLoginPage.qml").createObject(null)
        verify(page !== null)
        page.qrcodeLogin = !phoneView
        waitForRendering(page.contentItem)
        return page
    }

    function typeCode(code) {
        var input = part("codeInput")
        for (var i = 1; i <= code.length; ++i)
            input.text = code.substr(0, i)
    }

    // The managers' names are published once before the tests: a name new
    // to the engine makes it evaluate every binding again, this test case's
    // own "when" among them, while a test runs.
    function initTestCase() {
        classManager.createPostClass()
    }

    function init() {
        imLoginManager.clearCalls()
        classManager.clearCalls()
        hConfig.setValue("lastStartSendVerificationCodeTime", 0)
        hConfig.setValue("LastLoginCountryCode", "")
        hConfig.setValue("LastloginAccount", "")
        hTranslator.setCurrentLanguage(HLanguage.EN_US)
    }

    function cleanup() {
        if (onCalls) {
            imLoginManager.callsChanged.disconnect(onCalls)
            onCalls = null
        }
        if (page) {
            page.destroy()
            page = null
        }
        wait(0)
    }

    function test_the_sixth_digit_logs_in_and_a_fifth_disables_the_button() {
        createPage(true)
        part("phoneInput").text = "13800138000"
        typeCode("12345")
        verify(!part("loginButton").enabled)
        compare(imLoginManager.calls, ["getQRcodeString()"])
        typeCode("123456")
        compare(imLoginManager.calls, ["getQRcodeString()", "login(13800138000,+86,123456)"])
        compare(part("loginButton").state, "loading")
        verify(!part("phoneInput").enabled)
        verify(!part("codeInput").enabled)
        verify(!part("sendCodeButton").enabled)
        verify(!part("loginButtonArea").enabled)
        imLoginManager.loginFailure("")
        compare(part("loginButton").state, "normal")
        part("codeInput").text = "12345"
        verify(!part("loginButton").enabled)
        compare(part("warningTip").text, "", "a fifth digit closes the warning")
    }

    // A mainland number of another length than 11 gets neither a code nor a
    // login, in either language.
    function test_a_ten_digit_mainland_number_is_refused_data() {
        return [
            { tag: "Chinese", language: HLanguage.ZH_CN },
            { tag: "English", language: HLanguage.EN_US }
        ]
    }

    function test_a_ten_digit_mainland_number_is_refused(data) {
        hTranslator.setCurrentLanguage(data.language)
        createPage(true)
        imLoginManager.clearCalls()
        part("phoneInput").text = "1380013800"
        mouseClick(part("sendCodeButton"))
        compare(part("warningTip").text, HTr.phoneFormatTip)
        verify(part("sendCodeButton").enabled, "no countdown for a refused number")
        typeCode("123456")
        compare(imLoginManager.calls, [])
        compare(part("warningTip").text, HTr.phoneFormatTip)
        compare(part("loginButton").state, "normal")
    }

    // The phone field keeps the digits its country's numbers have.
    function test_the_phone_field_keeps_its_countrys_length_data() {
        return [
            { tag: "mainland", country: "+86", typed: "138001380001234567", kept: "13800138000" },
            { tag: "elsewhere", country: "+1", typed: "138001380001234567", kept: "138001380001234567" }
        ]
    }

    function test_the_phone_field_keeps_its_countrys_length(data) {
        createPage(true)
        part("countryCodeSelector").countryCodeText = data.country
        var input = part("phoneInput")
        input.text = ""
        page.requestActivate()
        tryVerify(function() { return page.active }, 5000)
        input.forceActiveFocus()
        for (var i = 0; i < data.typed.length; ++i)
            keyClick(data.typed[i])
        compare(input.text, data.kept)
    }

    // The hints of both inputs read whole in either language, and the two
    // lines of the scan label stand centred under each other.
    function test_the_hints_and_the_scan_label_read_whole_data() {
        return [{ tag: "English", language: HLanguage.EN_US }, { tag: "Chinese", language: HLanguage.ZH_CN }]
    }

    function test_the_hints_and_the_scan_label_read_whole(data) {
        hTranslator.setCurrentLanguage(data.language)
        createPage(true)
        for (var name of ["phoneInput", "codeInput"]) {
            var hint = part(name).children[0]
            verify(hint.text !== "", name)
            verify(!hint.truncated, name + ": " + hint.text)
        }
        page.qrcodeLogin = true
        var label = part("qrcodeScanLabel")
        tryVerify(function() { return label !== null && label.visible })
        compare(label.horizontalAlignment, Text.AlignHCenter)
    }

    // The lines beside the version fade out at their ends: no hard bars.
    function test_the_version_lines_fade_out_at_their_ends() {
        createPage(false)
        for (var name of ["versionLineLeft", "versionLineRight"]) {
            var line = part(name)
            verify(line !== null, name)
            tryCompare(line, "status", Image.Ready)
            var grabbed = null
            verify(line.grabToImage(function(result) { grabbed = result.image }))
            tryVerify(function() { return grabbed !== null }, 5000)
            var alpha = function(y) { return testSupport.pixel(grabbed, 0, y).a }
            verify(alpha(10) > 0.5, name + " middle " + alpha(10))
            verify(alpha(0) < 0.2, name + " top " + alpha(0))
            verify(alpha(19) < 0.2, name + " foot " + alpha(19))
        }
    }

    // The stored number of the last sign-in shows whole.
    function test_the_stored_number_shows_whole() {
        hConfig.setValue("LastloginAccount", "13800138000")
        createPage(true)
        compare(part("phoneInput").text, "13800138000")
    }

    // Another number during the countdown may ask for its own code at once,
    // which starts a countdown of its own.
    function test_a_new_number_asks_for_its_own_code() {
        createPage(true)
        var button = part("sendCodeButton")
        var label = findChild(button, "verificationCodeLabel")
        part("phoneInput").text = "13800138000"
        mouseClick(button)
        tryCompare(label, "text", "59s")
        part("phoneInput").text = "13800138001"
        verify(button.enabled)
        compare(label.text, HTr.resend)
        mouseClick(button)
        compare(imLoginManager.calls, ["getQRcodeString()", "sendGetVerifycode(13800138000,+86)",
                                       "sendGetVerifycode(13800138001,+86)"])
        tryCompare(label, "text", "59s")
        verify(!button.enabled)
    }

    function test_a_failure_restores_the_form_and_a_click_retries_data() {
        return [
            { tag: "server text", message: "Wrong code", shown: "Wrong code" },
            { tag: "no text", message: "", shown: "Login failed" }
        ]
    }

    function test_a_failure_restores_the_form_and_a_click_retries(data) {
        createPage(true)
        part("phoneInput").text = "13800138000"
        typeCode("654321")
        imLoginManager.logging()
        verify(page.loginResult)
        imLoginManager.loginFailure(data.message)
        verify(!page.loginResult)
        compare(part("warningTip").text, data.shown)
        compare(part("loginButton").state, "normal")
        verify(part("phoneInput").enabled)
        verify(part("codeInput").enabled)
        verify(part("countryCodeSelector").enabled, "the country opens after a first attempt")
        compare(part("loginBackground").opacity, 1)
        imLoginManager.clearCalls()
        tryCompare(part("loginButton"), "width", 260, 5000)
        tryVerify(function() { return part("loginButtonArea").enabled }, 5000, "the button back in shape")
        mouseClick(part("loginButtonArea"))
        compare(imLoginManager.calls, ["login(13800138000,+86,654321)"])
        compare(part("loginButton").state, "loading")
    }

    function test_a_code_request_twenty_seconds_old_resumes_the_countdown() {
        var stored = Date.now() - 20000
        hConfig.setValue("lastStartSendVerificationCodeTime", stored)
        createPage(true)
        var button = part("sendCodeButton")
        var shown = findChild(button, "verificationCodeLabel").text
        // 39s when the page came up within the same second; a slow machine
        // may have moved on by a second or two, never back towards 60.
        var elapsed = Math.floor((Date.now() - stored) / 1000)
        verify(/^[0-9]+s$/.test(shown), shown)
        var left = parseInt(shown)
        verify(left <= 39 && left >= 59 - elapsed - 1, shown + " after " + elapsed + " s")
        verify(!button.enabled)
    }

    function test_the_code_button_asks_for_a_code_and_counts_down() {
        createPage(true)
        var button = part("sendCodeButton")
        verify(!button.enabled, "no phone number yet")
        part("phoneInput").text = "13800138000"
        verify(button.enabled)
        mouseClick(button)
        compare(imLoginManager.calls, ["getQRcodeString()", "sendGetVerifycode(13800138000,+86)"])
        tryCompare(findChild(button, "verificationCodeLabel"), "text", "59s")
        verify(!button.enabled)
        var stored = Number(hConfig.value("lastStartSendVerificationCodeTime"))
        verify(Math.abs(Date.now() - stored) < 5000)
    }

    function test_success_makes_the_managers_then_shows_the_main_window_data() {
        return [
            { tag: "phone view", phoneView: true, stored: "+86" },
            { tag: "QR view", phoneView: false, stored: "" }
        ]
    }

    function test_success_makes_the_managers_then_shows_the_main_window(data) {
        createPage(data.phoneView)
        var steps = []
        var onShow = function() {
            steps.push("showIndexPage")
            steps.push("country " + hConfig.value("LastLoginCountryCode"))
            steps.push("classManager " + classManager.calls.join(";"))
            steps.push("contacts " + contactsManager.calls.join(";"))
        }
        hGlobal.showIndexPage.connect(onShow)
        contactsManager.clearCalls()
        imLoginManager.loginSuccess()
        hGlobal.showIndexPage.disconnect(onShow)
        compare(steps, ["showIndexPage", "country " + data.stored, "classManager createPostClass()", "contacts "])
        compare(contactsManager.calls, ["hasNewFriend()"])
        compare(part("loginBackground").opacity, 0)
    }

    // A code dies when it expires, and when the sign-in it led to is refused
    // after the scan (its poll has ended); an expiry reported while a login
    // runs is ignored.
    function test_a_dead_code_waits_for_a_click_data() {
        return [
            { tag: "expired", refusal: null, warning: "" },
            { tag: "refused after the scan, with the server's text", refusal: "Scan refused",
              warning: "Scan refused" },
            { tag: "refused after the scan, without text", refusal: "", warning: "Login failed" }
        ]
    }

    function test_a_dead_code_waits_for_a_click(data) {
        createPage(false)
        var refresh = part("qrcodeRefresh")
        if (data.refusal === null) {
            imLoginManager.qrcodeInvalid()
        } else {
            imLoginManager.logging()
            imLoginManager.qrcodeInvalid()
            verify(!refresh.visible, "an expiry during the login is ignored")
            imLoginManager.loginFailure(data.refusal)
        }
        verify(refresh.visible)
        compare(part("warningTip").text, data.warning)
        tryCompare(part("qrcodeHolder"), "opacity", 0.2, 5000)
        imLoginManager.clearCalls()
        mouseClick(part("qrcodeRefreshArea"))
        compare(imLoginManager.calls, ["getQRcodeString()"])
        tryVerify(function() { return !refresh.visible || part("qrcodeRefreshArea").containsMouse })
        tryCompare(part("qrcodeHolder"), "opacity", 1, 5000)
    }

    // The toast's colour at its left edge, as the window shows it: dark when
    // the toast lies above the view, the view's own colour otherwise.
    function toastIsOnTop() {
        var tip = part("warningTip")
        var point = tip.mapToItem(page.contentItem, 8, tip.height / 2)
        var image = grabImage(page.contentItem)
        return image.red(point.x, point.y) < 128 && image.green(point.x, point.y) < 128
    }

    function test_a_refusal_shows_above_the_view_shown_data() {
        return [
            { tag: "phone view", phoneView: true },
            { tag: "QR view", phoneView: false }
        ]
    }

    function test_a_refusal_shows_above_the_view_shown(data) {
        createPage(data.phoneView)
        imLoginManager.logging()
        imLoginManager.loginFailure("Refused by the server")
        var tip = part("warningTip")
        tryCompare(tip, "height", findChild(tip, "warningText").implicitHeight + 30, 5000)
        waitForRendering(page.contentItem)
        verify(toastIsOnTop())
    }

    // A refusal that replaces an earlier message still shows for the toast's
    // whole time (2000 ms; a coarse timer may end it up to 5% early).
    function test_a_refusal_stays_for_the_toasts_whole_time() {
        createPage(true)
        var tip = part("warningTip")
        var start = Date.now()
        imLoginManager.loginFailure("First refusal")
        tryVerify(function() { return Date.now() - start >= 1000 }, 3000)
        var secondAt = Date.now()
        imLoginManager.loginFailure("Second refusal")
        compare(tip.text, "Second refusal")
        tryCompare(tip, "showing", false, 5000)
        var shown = Date.now() - secondAt
        verify(shown >= 1900, "the second refusal showed " + shown + " ms")
    }

    // One gesture sends one request: a login under way takes no click or key,
    // and the button takes clicks again only once it is back in shape, so the
    // rest of a double click whose first click was refused at once sends
    // nothing. A refusal given inside the login call leaves the form usable.
    function test_one_gesture_sends_one_login_data() {
        return [
            { tag: "double click while the request is out", refusal: "none", input: "double click" },
            { tag: "keys while the request is out", refusal: "none", input: "keys" },
            { tag: "clicks with a refusal after each request", refusal: "after each", input: "clicks" },
            { tag: "double click after a refusal inside the call", refusal: "inside the call",
              input: "double click" }
        ]
    }

    function test_one_gesture_sends_one_login(data) {
        createPage(true)
        var area = part("loginButtonArea")
        if (data.refusal === "inside the call") {
            onCalls = function() {
                var calls = imLoginManager.calls
                if (calls.length > 0 && calls[calls.length - 1].indexOf("login(") === 0) {
                    imLoginManager.logging()
                    imLoginManager.loginFailure("")
                }
            }
            imLoginManager.callsChanged.connect(onCalls)
        }
        part("phoneInput").text = "13800138000"
        imLoginManager.clearCalls()
        typeCode("123456")
        compare(imLoginManager.calls, ["login(13800138000,+86,123456)"])
        if (data.refusal === "inside the call")
            compare(part("loginButton").state, "normal", "the form is not left loading")
        if (data.input === "double click") {
            mouseDoubleClickSequence(area)
        } else if (data.input === "keys") {
            page.requestActivate()
            tryVerify(function() { return page.active }, 5000)
            keyClick(Qt.Key_Backspace)
            keyClick(Qt.Key_5)
            keyClick(Qt.Key_Return)
            compare(part("codeInput").text, "123456")
        } else {
            imLoginManager.loginFailure("")
            mouseClick(area)
            imLoginManager.loginFailure("")
            mouseClick(area)
        }
        compare(imLoginManager.calls, ["login(13800138000,+86,123456)"])
        if (onCalls) {
            imLoginManager.callsChanged.disconnect(onCalls)
            onCalls = null
        }
        if (data.refusal === "none")
            imLoginManager.loginFailure("")
        compare(part("loginButton").state, "normal")
        tryVerify(function() { return area.enabled }, 5000, "the button back in shape")
        compare(part("loginButton").width, 260)
        mouseClick(area)
        compare(imLoginManager.calls.length, 2, "a click on the button back in shape retries")
    }

    // A code typed while the QR code's sign-in runs sends nothing; once that
    // is refused, the button sends it.
    function test_the_phone_form_waits_for_a_qr_sign_in_under_way() {
        createPage(false)
        imLoginManager.logging()
        page.qrcodeLogin = false
        part("phoneInput").text = "13800138000"
        imLoginManager.clearCalls()
        typeCode("123456")
        compare(imLoginManager.calls, [])
        imLoginManager.loginFailure("")
        var area = part("loginButtonArea")
        tryVerify(function() { return area.enabled && part("loginButton").enabled }, 5000)
        mouseClick(area)
        compare(imLoginManager.calls, ["login(13800138000,+86,123456)"])
    }

    function test_the_code_shown_decodes_to_the_login_text() {
        createPage(false)
        compare(imLoginManager.calls, ["getQRcodeString()"], "one code per window")
        var image = part("qrcodeImage")
        tryCompare(image, "status", Image.Ready, 5000)
        var holder = part("qrcodeHolder")
        waitForRendering(holder)
        var path = testSupport.missingFixture("login-qr.png")
        var saved = null
        holder.grabToImage(function(result) { saved = result.saveToFile(path) })
        tryVerify(function() { return saved !== null }, 5000)
        verify(saved)
        var text = decoder.decodeImageFromFile(path)
        compare(text, imLoginManager.lastQRcodeString)
        verify(text.indexOf("?") > 0 && text.indexOf("&") > 0)
        compare(imLoginManager.calls, ["getQRcodeString()"], "showing the code starts no second poll")
    }

    // A turn of the backdrops fades the new one in over 2 s in small steps,
    // and draws the window no more often than such a fade needs (10 frames
    // a second), not at the screen's full rate.
    function test_a_turn_fades_the_backdrop_in_at_a_modest_frame_rate() {
        createPage(true)
        var front = part("carouselFront")
        var frames = spy(page, "frameSwapped")
        var steps = spy(front, "opacityChanged")
        var started = Date.now()
        findChild(page, "carouselTimer").triggered()
        tryCompare(front, "opacity", 1, 10000)
        var seconds = (Date.now() - started) / 1000
        verify(seconds >= 1.9, "the fade took " + seconds + " s")
        verify(steps.count >= 15, steps.count + " steps")
        verify(frames.count <= 10 * seconds + 10, frames.count + " frames in " + seconds + " s")
    }

    function test_a_filter_that_hides_every_country_leaves_the_keys_idle() {
        createPage(true)
        page.loginAttempted = true
        var selector = part("countryCodeSelector")
        selector.togglePopup()
        var popup = selector.popup
        verify(popup !== null)
        var model = popup.countriesModel
        model.reshow("+852")
        var shown = []
        for (var i = 0; i < model.count; ++i)
            if (model.get(i).show)
                shown.push(model.get(i).code)
        compare(shown, [852])
        popup.moveCurrent(1)
        compare(model.get(popup.countryList.currentIndex).code, 852)
        popup.moveCurrent(1)
        compare(model.get(popup.countryList.currentIndex).code, 852, "the end of the list goes back")
        model.reshow("no such country")
        popup.moveCurrent(1)
        popup.moveCurrent(-1)
        compare(model.get(popup.countryList.currentIndex).code, 852)
        model.reshow("hong")
        popup.currentCode = 852
        compare(selector.countryCodeText, "+852")
        tryVerify(function() { return selector.popup === null })
    }
}
}
