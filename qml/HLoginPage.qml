import QtQuick 2.9
import QtQuick.Controls 2.2
import QtQuick.Window 2.2
import "./commons"
import "./translator"

// The login window: the QR code to scan with the mobile app and, in the test
// environment, phone number plus SMS check code. The login itself is
// imLoginManager's; on success the post-login managers are made and the main
// window replaces this one.
HWindow {
    id: loginPage

    property bool qrcodeLogin: true
    property bool loginResult: false
    readonly property bool qrcodeLoginEnable: true
    readonly property bool qrcodeLoginOnly: !hGlobal.isTestEnvironment
    // The QR image: asked for at creation and on a refresh click only, since
    // every new text starts a new poll.
    property string qrcodeSource: ""
    // The country selector opens after the first login attempt.
    property bool loginAttempted: false
    // The backdrops turn until a login starts, and only while this window is
    // the active one: a window nobody looks at draws no cross-fades.
    property bool carouselTurning: false
    // The number whose code the countdown waits for.
    property string codeAskedFor: ""

    function refreshQRcode() {
        qrcodeSource = "image://QZXing/encode/" + encodeURIComponent(imLoginManager.getQRcodeString())
                + "?correctionLevel=M&format=qrcode"
    }

    // Logs in once the code has six digits; refuses a mainland number of the
    // wrong length. A login under way (this form's, or the QR code's) takes
    // no second request. The form enters its loading state before the
    // request, so a refusal given at once (inside the call) finds it and
    // undoes it.
    function verifyAndLogin() {
        if (loginButton.state === "loading")
            return
        if (codeInput.text.length === 6 && phoneInput.text !== "") {
            if (phoneFormatRefused())
                return
            loginButton.enabled = true
            if (loginResult)
                return
            carouselTurning = false
            setLoadingState()
            imLoginManager.login(phoneInput.text, countryCodeSelector.countryCodeText, codeInput.text)
        } else {
            loginButton.enabled = false
            warningTip.closeWarning()
        }
    }

    // A mainland number has 11 digits, whatever the interface's language:
    // one of another length gets neither a code nor a login.
    function phoneFormatRefused() {
        if (countryCodeSelector.countryCodeText !== "+86" || phoneInput.text.length === 11)
            return false
        showWarning(HTr.phoneFormatTip)
        return true
    }

    function setLoadingState() {
        sendVerificationCode.stopTimer()
        loginButton.state = "loading"
    }

    // A new message gets the tip's whole showing time, also when it replaces
    // one that is about to close.
    function showWarning(message) {
        warningTip.closeWarning()
        warningTip.text = message
    }

    width: background.width + 2 * pageMargins
    height: background.height + 2 * pageMargins

    Component.onCompleted: {
        hTranslator.setCurrentLanguage(hTranslator.language)
        hGlobal.isOnline()
        carouselTurning = true
        // Once the length limit has followed the country code, so a stored
        // number is not cut by the input's default limit.
        var stored = hConfig.value(lastLoginAccount)
        phoneInput.text = typeof stored === "string" ? stored : ""
        if (phoneInput.text === "")
            phoneInput.forceActiveFocus()
        else
            codeInput.forceActiveFocus()
        codeAskedFor = phoneInput.text
    }

    Connections {
        target: imLoginManager
        ignoreUnknownSignals: true
        function onLogging() {
            loginPage.loginResult = true
        }
        function onLoginSuccess() {
            loginPage.carouselTurning = false
            classManager.createPostClass()
            if (!loginPage.qrcodeLogin)
                hConfig.setValue(loginPage.lastLoginCountryCode, countryCodeSelector.countryCodeText)
            background.opacity = 0
            background.scale = 0
            hGlobal.showIndexPage()
            contactsManager.hasNewFriend()
        }
        function onLoginFailure(failureMsg) {
            loginPage.loginResult = false
            background.opacity = 1
            background.scale = 1
            loginButton.state = "normal"
            loginPage.carouselTurning = true
            loginPage.showWarning(failureMsg !== "" ? failureMsg : HTr.loginFailed)
        }
    }

    HRectangularGlow {
        anchors.fill: background
        targetObject: background
        glowRadius: pageMargins
        cornerRadius: background.radius + glowRadius
        color: "#30000000"
    }

    Rectangle {
        id: background
        objectName: "loginBackground"
        x: pageMargins
        y: pageMargins
        width: 613
        height: 430
        radius: pageRadius
        color: "#FFFFFF"
        clip: true

        // Moves the window; the moves of one drag are applied at most every
        // 60 ms.
        MouseArea {
            id: moveArea
            property point pressPoint: Qt.point(0, 0)
            property point lastPoint: Qt.point(0, 0)

            anchors.fill: parent
            onPressed: pressPoint = Qt.point(mouse.x, mouse.y)
            onPositionChanged: {
                lastPoint = Qt.point(mouse.x, mouse.y)
                if (!moveTimer.running)
                    moveTimer.start()
            }
            onClicked: background.forceActiveFocus()

            Timer {
                id: moveTimer
                interval: 60
                onTriggered: {
                    loginPage.x += moveArea.lastPoint.x - moveArea.pressPoint.x
                    loginPage.y += moveArea.lastPoint.y - moveArea.pressPoint.y
                }
            }
        }

        Item {
            id: carousel
            property int addIndex: 0

            width: 293
            height: 430
            clip: true

            // The backdrops decode off the GUI thread at the size they are drawn.
            HImageBase {
                id: backPicture
                anchors.fill: parent
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                sourceSize: Qt.size(293, 430)
            }

            HImageBase {
                id: frontPicture
                objectName: "carouselFront"
                anchors.fill: parent
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                sourceSize: Qt.size(293, 430)
                source: "qrc:/images/login_page/login_bg_00.png"
            }

            // The new backdrop fades in over the old one in 2 s, by a timer
            // in steps of 5 %: enough for a slow fade of two like pictures,
            // where an animation would redraw the window at the screen's
            // full rate (each frame wakes the program several times).
            Timer {
                id: fadeIn
                readonly property int duration: 2000
                property double startedMs: 0
                interval: 100
                repeat: true
                onTriggered: {
                    frontPicture.opacity = Math.min(1, (Date.now() - startedMs) / duration)
                    if (frontPicture.opacity === 1)
                        stop()
                }
            }

            Timer {
                id: carouselTimer
                objectName: "carouselTimer"
                interval: 6000
                repeat: true
                running: loginPage.carouselTurning && loginPage.active
                onTriggered: {
                    carousel.addIndex += 1
                    backPicture.source = frontPicture.source
                    frontPicture.source = "qrc:/images/login_page/login_bg_0" + (carousel.addIndex % 3) + ".png"
                    frontPicture.opacity = 0
                    fadeIn.startedMs = Date.now()
                    fadeIn.restart()
                }
            }

            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 30
                anchors.rightMargin: 30
                y: 71
                spacing: 6

                Text { text: HTr.welcomeLabel; color: "white"; font.pixelSize: 20 }
                Text { text: "Vorda Chat"; color: "white"; font.pixelSize: 30; font.weight: Font.Medium }
                Text {
                    width: parent.width
                    text: HTr.welcomeInfo
                    color: "white"
                    font.pixelSize: 14
                    wrapMode: Text.WordWrap
                }
            }
        }

        // The login panel (phone and SMS code).
        Item {
            id: loginPanel
            anchors.right: parent.right
            width: 320
            height: parent.height

            // The phone form. Beneath the QR code view it is drawn at no
            // opacity, which spares its effects and pictures at the first
            // frame; it keeps its focus and state, but its inputs show no
            // cursor there, whose blinking would redraw the window twice a
            // second.
            Item {
                id: phoneForm
                readonly property bool shown: !qrcodeLoader.active
                anchors.fill: parent
                opacity: shown ? 1 : 0

                HRoundImage {
                    id: avatar
                    anchors.top: parent.top
                    anchors.topMargin: 62
                    anchors.right: parent.right
                    anchors.rightMargin: 30
                    width: 40
                    height: 40
                    authtype: hConfig.currentUserAuthType
                    crowntype: hConfig.currentUserCrownType
                    champflag: hConfig.currentUserChampflag
                    source: {
                        var logo = phoneInput.text !== "" ? hConfig.getUserLogo(phoneInput.text) : ""
                        return logo !== "" ? logo : "qrc:/images/login_page/login_default.png"
                    }
                }

                StackView {
                    id: labelStack
                    objectName: "loginLabelStack"
                    anchors.left: parent.left
                    anchors.leftMargin: 30
                    anchors.right: avatar.left
                    anchors.verticalCenter: avatar.verticalCenter
                    height: 36
                    clip: true
                    initialItem: labelComponent
                    pushEnter: Transition {
                        NumberAnimation { property: "y"; from: -36; to: 0; duration: 300 }
                    }
                    pushExit: Transition {
                        NumberAnimation { property: "y"; from: 0; to: 36; duration: 300 }
                    }
                    popEnter: Transition {
                        NumberAnimation { property: "y"; from: 36; to: 0; duration: 300 }
                    }
                    popExit: Transition {
                        NumberAnimation { property: "y"; from: 0; to: -36; duration: 300 }
                    }

                    Component {
                        id: labelComponent
                        Text {
                            property string label: HTr.loginLabel
                            text: label
                            color: "#8E8E93"
                            font.pixelSize: 25
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                }

                Text {
                    id: phoneLabel
                    anchors.top: labelStack.bottom
                    anchors.topMargin: 27
                    anchors.left: labelStack.left
                    text: HTr.loginPhoneInputLabel
                    color: "#8E8E93"
                    font.pixelSize: 14
                }

                Row {
                    id: phoneRow
                    anchors.top: phoneLabel.bottom
                    anchors.topMargin: 8
                    anchors.left: labelStack.left
                    height: 30
                    spacing: 10

                    HCountryCodeSelector {
                        id: countryCodeSelector
                        objectName: "countryCodeSelector"
                        enabled: loginPage.loginAttempted && loginButton.state === "normal"
                        countryCodeText: {
                            var stored = hConfig.value(loginPage.lastLoginCountryCode)
                            return stored !== undefined && stored !== "" ? stored : "+86"
                        }
                    }

                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 1
                        height: 20
                        color: "#EEEEEE"
                    }

                    HTextInput {
                        id: phoneInput
                        objectName: "phoneInput"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 260 - countryCodeSelector.width - 21
                        maximumLength: countryCodeSelector.countryCodeText === "+86" ? 11 : 30
                        font.pixelSize: 16
                        validator: RegExpValidator { regExp: /[0-9]+/ }
                        cursorVisible: activeFocus && phoneForm.shown
                        // Another number may ask for its own code at once.
                        onTextChanged: {
                            if (sendVerificationCode.counting && text !== loginPage.codeAskedFor)
                                sendVerificationCode.forgetCountdown()
                        }
                        placeholderText: HTr.loginPhoneInput
                        KeyNavigation.tab: codeInput
                    }
                }

                Rectangle {
                    id: phoneLine
                    anchors.top: phoneRow.bottom
                    anchors.topMargin: 4
                    anchors.left: labelStack.left
                    width: 260
                    height: 1
                    color: "#EEEEEE"
                }

                Text {
                    id: codeLabel
                    anchors.top: phoneLine.bottom
                    anchors.topMargin: 16
                    anchors.left: labelStack.left
                    text: HTr.loginCodeInputLabel
                    color: "#8E8E93"
                    font.pixelSize: 14
                }

                Item {
                    id: codeRow
                    anchors.top: codeLabel.bottom
                    anchors.topMargin: 8
                    anchors.left: labelStack.left
                    width: 260
                    height: 30

                    HTextInput {
                        id: codeInput
                        objectName: "codeInput"
                        anchors.left: parent.left
                        anchors.right: sendVerificationCode.left
                        anchors.verticalCenter: parent.verticalCenter
                        maximumLength: 6
                        font.pixelSize: 16
                        validator: RegExpValidator { regExp: /[0-9]{0,6}/ }
                        placeholderText: HTr.loginCodeInput
                        cursorVisible: activeFocus && phoneForm.shown
                        KeyNavigation.tab: phoneInput
                        onLengthChanged: loginPage.verifyAndLogin()
                    }

                    HSendVerificationCode {
                        id: sendVerificationCode
                        objectName: "sendCodeButton"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        enabled: phoneInput.text !== "" && !counting && loginButton.state !== "loading"
                        onClicked: {
                            if (phoneInput.text === "" || loginPage.phoneFormatRefused())
                                return
                            loginPage.codeAskedFor = phoneInput.text
                            imLoginManager.sendGetVerifycode(phoneInput.text, countryCodeSelector.countryCodeText)
                            startCountdownNow()
                        }
                    }
                }

                Rectangle {
                    id: codeLine
                    anchors.top: codeRow.bottom
                    anchors.topMargin: 4
                    anchors.left: labelStack.left
                    width: 260
                    height: 1
                    color: "#EEEEEE"
                }

                HRectangularGlow {
                    anchors.fill: loginButton
                    glowRadius: 8
                    cornerRadius: loginButton.radius + glowRadius
                    color: "#30FAE100"
                    opacity: 0.5
                }

                Rectangle {
                    id: loginButton
                    objectName: "loginButton"
                    anchors.top: codeLine.bottom
                    anchors.topMargin: 30
                    anchors.horizontalCenter: codeLine.horizontalCenter
                    width: 260
                    height: 45
                    radius: 2
                    enabled: false
                    color: loginButtonArea.containsMouse ? "#F1DA08" : "#FAE100"
                    opacity: loginButtonArea.pressed || !enabled ? 0.6 : 1
                    state: "normal"

                    Text {
                        id: loginButtonText
                        anchors.centerIn: parent
                        text: HTr.login
                        font.pixelSize: 16
                        color: "#333333"
                    }

                    HImageBase {
                        id: loadingImage
                        anchors.centerIn: parent
                        width: 18
                        height: 18
                        // Only once the label has gone, so the two never overlap.
                        visible: loginButton.state === "loading" && loginButtonText.opacity === 0
                        source: "qrc:/images/loading.png"
                        RotationAnimation on rotation {
                            running: loadingImage.visible
                            loops: Animation.Infinite
                            from: 0
                            to: 360
                            duration: 3200
                        }
                    }

                    MouseArea {
                        id: loginButtonArea
                        objectName: "loginButtonArea"
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        // Takes clicks again once the button is back in shape:
                        // the rest of a double click whose first click was
                        // refused at once sends nothing.
                        enabled: !backToNormal.running
                        onClicked: loginPage.verifyAndLogin()
                    }

                    states: [
                        State {
                            name: "normal"
                            PropertyChanges { target: loginButton; width: 260; radius: 2 }
                            PropertyChanges { target: loginButtonText; scale: 1; opacity: 1 }
                        },
                        State {
                            name: "loading"
                            PropertyChanges { target: loginButton; width: 45; radius: 30 }
                            PropertyChanges { target: loginButtonText; scale: 0; opacity: 0 }
                            PropertyChanges { target: phoneInput; enabled: false }
                            PropertyChanges { target: codeInput; enabled: false }
                            PropertyChanges { target: loginButtonArea; enabled: false }
                        }
                    ]
                    transitions: [
                        Transition {
                            to: "loading"
                            NumberAnimation { properties: "width,radius"; duration: 1000 }
                            // The label leaves before the button is too narrow for it.
                            NumberAnimation { target: loginButtonText; properties: "scale,opacity"; duration: 200 }
                        },
                        Transition {
                            id: backToNormal
                            to: "normal"
                            NumberAnimation { properties: "width,radius,scale,opacity"; duration: 500 }
                        }
                    ]
                    onStateChanged: {
                        if (state === "loading") {
                            loginPage.loginAttempted = true
                            labelStack.push(labelComponent, { label: HTr.loadingWelcomeInfo })
                        } else if (labelStack.depth > 1) {
                            labelStack.pop()
                        }
                    }
                }

                Row {
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 20
                    anchors.horizontalCenter: parent.horizontalCenter
                    // Two separate links: they must not read as one word.
                    spacing: 8

                    Text { text: HTr.loginMeans; color: "#8A8A8A"; font.pixelSize: 12 }
                    Text {
                        text: HTr.terms
                        color: "#5A7ED7"
                        font.pixelSize: 12
                        opacity: termsArea.pressed ? 0.5 : 1

                        MouseArea {
                            id: termsArea
                            objectName: "termsLink"
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: usingTermsContent.state = "show"
                        }
                    }
                }
            }

            HWarningTip {
                id: warningTip
                objectName: "warningTip"
                z: 2
            }

            Loader {
                id: qrcodeLoader
                objectName: "qrcodeView"
                anchors.fill: parent
                active: loginPage.qrcodeLoginEnable && (loginPage.qrcodeLoginOnly || loginPage.qrcodeLogin)
                sourceComponent: qrcodeComponent
            }

            Loader {
                id: switchLoader
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                width: 70
                height: 67
                active: loginPage.qrcodeLoginEnable && !loginPage.qrcodeLoginOnly
                sourceComponent: switchComponent
            }

            HUsingTermsContent {
                id: usingTermsContent
                objectName: "termsContent"
                anchors.right: parent.right
                state: "hide"
                onGoBack: state = "hide"
                states: [
                    State {
                        name: "hide"
                        PropertyChanges { target: usingTermsContent; enabled: false; opacity: 0; scale: 0 }
                    },
                    State {
                        name: "show"
                        PropertyChanges { target: usingTermsContent; enabled: true; opacity: 1; scale: 1 }
                    }
                ]
                transitions: Transition {
                    NumberAnimation { properties: "scale,opacity"; duration: 500 }
                }
            }
        }

        // Close: the macOS button at the top-left, elsewhere at the top-right.
        MouseArea {
            id: closeButton
            objectName: "loginCloseButton"
            readonly property bool mac: Qt.platform.os === "osx"
            x: mac ? 11 : parent.width - width - 10
            y: mac ? 11 : 10
            width: mac ? 20 : 22
            height: width
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            opacity: mac ? (pressed ? 0.5 : 1) : (pressed ? 0.5 : (containsMouse ? 1 : 0.8))
            onClicked: {
                loginPage.close()
                hGlobal.appQuit()
            }

            HImageBase {
                anchors.centerIn: parent
                width: 12
                height: 12
                source: closeButton.mac
                        ? (closeButton.containsMouse ? "qrc:/images/index_page/mac_close_hover.png"
                                                     : "qrc:/images/index_page/mac_close_normal.png")
                        : "qrc:/images/close.png"
            }
        }
    }

    Component {
        id: qrcodeComponent

        Item {
            id: qrcodeView

            Component.onCompleted: {
                if (loginPage.qrcodeSource === "")
                    loginPage.refreshQRcode()
            }

            HImageBase {
                anchors.fill: parent
                asynchronous: true
                sourceSize: Qt.size(320, 430)
                source: "qrc:/images/login_page/login_backgroud.png"
            }

            MouseArea {
                anchors.fill: parent
                anchors.topMargin: 90
            }

            Item {
                id: codeHolder
                objectName: "qrcodeHolder"
                property bool invalid: false

                anchors.top: parent.top
                anchors.topMargin: 90
                anchors.horizontalCenter: parent.horizontalCenter
                width: 170
                height: 170
                opacity: loginPage.loginResult || invalid ? 0.2 : 1

                Behavior on opacity {
                    NumberAnimation { duration: 300 }
                }

                Image {
                    id: qrcodeImage
                    objectName: "qrcodeImage"
                    anchors.fill: parent
                    cache: false
                    smooth: false
                    sourceSize: Qt.size(340, 340)
                    source: loginPage.qrcodeSource
                }

                HImageBase {
                    anchors.centerIn: parent
                    width: 36
                    height: 36
                    sourceSize: Qt.size(84, 84)
                    source: "qrc:/images/login_page/qrcode_logo.png"
                }
            }

            Rectangle {
                id: refreshOverlay
                objectName: "qrcodeRefresh"
                anchors.centerIn: codeHolder
                width: 60
                height: 60
                radius: 30
                color: "#B3FFFFFF"
                visible: !loginPage.loginResult && (codeHolder.invalid || refreshArea.containsMouse)

                HImageBase {
                    anchors.centerIn: parent
                    width: 28
                    height: 28
                    source: "qrc:/images/login_page/qrcode_refresh.png"
                }
            }

            MouseArea {
                id: refreshArea
                objectName: "qrcodeRefreshArea"
                anchors.fill: codeHolder
                hoverEnabled: true
                enabled: !loginPage.loginResult
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    codeHolder.invalid = false
                    loginPage.refreshQRcode()
                }
            }

            HLoadingGif {
                anchors.centerIn: codeHolder
                width: 60
                height: 60
                visible: loginPage.loginResult
            }

            Connections {
                target: imLoginManager
                ignoreUnknownSignals: true
                function onQrcodeInvalid() {
                    if (!loginPage.loginResult)
                        codeHolder.invalid = true
                }
                // A refused sign-in ends the code's poll: the code is dead
                // and waits for a click that fetches a new one.
                function onLoginFailure() {
                    codeHolder.invalid = true
                }
            }

            Text {
                id: scanLabel
                objectName: "qrcodeScanLabel"
                anchors.top: codeHolder.bottom
                anchors.topMargin: 30
                anchors.horizontalCenter: parent.horizontalCenter
                text: loginPage.loginResult ? HTr.loadingWelcomeInfo : HTr.phoneScanLabel
                font.pixelSize: 16
                font.weight: Font.Medium
                color: "#333333"
                // Its lines centred under each other, not one ragged block.
                horizontalAlignment: Text.AlignHCenter
            }

            Text {
                anchors.top: scanLabel.bottom
                anchors.topMargin: 15
                anchors.horizontalCenter: parent.horizontalCenter
                // Wide enough that a wrapped line never holds a lone character.
                width: 240
                visible: !loginPage.loginResult
                text: HTr.phoneScanTip
                font.pixelSize: 13
                color: "#8E8E93"
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
            }

            Row {
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 15
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 2

                HImageBase {
                    objectName: "versionLineLeft"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 1
                    height: 20
                    source: "qrc:/images/session_page/version_left_focus.png"
                }
                Text { text: "v" + hConfig.version; font.pixelSize: 12; color: "#8E8E93" }
                HImageBase {
                    objectName: "versionLineRight"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 1
                    height: 20
                    source: "qrc:/images/session_page/version_right_focus.png"
                }
            }
        }
    }

    Component {
        id: switchComponent

        Item {
            clip: true

            HImageBase {
                anchors.fill: parent
                sourceSize: Qt.size(140, 134)
                source: loginPage.qrcodeLogin ? "qrc:/images/login_page/switch_to_password.png"
                                              : "qrc:/images/login_page/switch_to_qrcode.png"
            }

            MouseArea {
                objectName: "switchLoginMode"
                x: parent.width - 50
                y: parent.height - 50
                width: 100
                height: 100
                rotation: 45
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: loginPage.qrcodeLogin = !loginPage.qrcodeLogin
            }
        }
    }
}
