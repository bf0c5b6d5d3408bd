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

    function init() {
        imLoginManager.clearCalls()
        classManager.clearCalls()
        hConfig.setValue("lastStartSendVerificationCodeTime", 0)
        hConfig.setValue("LastLoginCountryCode", "")
        hTranslator.setCurrentLanguage(HLanguage.EN_US)
    }

    function cleanup() {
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

    function test_a_ten_digit_mainland_number_is_refused_only_in_chinese_data() {
        return [
            { tag: "Chinese", language: HLanguage.ZH_CN, sent: false },
            { tag: "English", language: HLanguage.EN_US, sent: true }
        ]
    }

    function test_a_ten_digit_mainland_number_is_refused_only_in_chinese(data) {
        hTranslator.setCurrentLanguage(data.language)
        createPage(true)
        imLoginManager.clearCalls()
        part("phoneInput").text = "1380013800"
        typeCode("123456")
        if (data.sent) {
            compare(imLoginManager.calls, ["login(1380013800,+86,123456)"])
        } else {
            compare(imLoginManager.calls, [])
            compare(part("warningTip").text, HTr.phoneFormatTip)
            compare(part("loginButton").state, "normal")
        }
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
        if (typeof contactsManager !== "undefined")
            contactsManager.clearCalls()
        imLoginManager.loginSuccess()
        hGlobal.showIndexPage.disconnect(onShow)
        compare(steps, ["showIndexPage", "country " + data.stored, "classManager createPostClass()", "contacts "])
        compare(contactsManager.calls, ["hasNewFriend()"])
        compare(part("loginBackground").opacity, 0)
    }

    function test_an_invalid_code_waits_for_a_click_unless_a_login_runs() {
        createPage(false)
        var refresh = part("qrcodeRefresh")
        imLoginManager.logging()
        imLoginManager.qrcodeInvalid()
        verify(!refresh.visible)
        imLoginManager.loginFailure("")
        verify(!refresh.visible, "the earlier invalid signal was ignored")
        imLoginManager.qrcodeInvalid()
        verify(refresh.visible)
        tryCompare(part("qrcodeHolder"), "opacity", 0.2, 5000)
        imLoginManager.clearCalls()
        mouseClick(part("qrcodeRefreshArea"))
        compare(imLoginManager.calls, ["getQRcodeString()"])
        tryVerify(function() { return !refresh.visible || part("qrcodeRefreshArea").containsMouse })
        tryCompare(part("qrcodeHolder"), "opacity", 1, 5000)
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
