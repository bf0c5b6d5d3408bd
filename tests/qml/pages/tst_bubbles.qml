import QtQuick 2.9
import QtTest 1.2
import HGlobal 1.0
import HFileSaveDialog 1.0
import HTranslator 1.0
import "qrc:/qml"
import "qrc:/qml/commons"
import "qrc:/qml/component"
import "qrc:/qml/popups"
import "qrc:/qml/settings"
import "qrc:/qml/translator"

// The message rows: which row a message gets, the sizes and marks of the
// bubbles, the texts from others shown as typed, the recall notice and its
// re-edit link, and the message menu's entries.
Item {
    id: root
    width: 800
    height: 600

    // The page's state and the holder of its menu the rows read.
    property bool isMultiSelecting: false
    property bool isDrawerShowing: false
    property var chatItemMenu: null
    property bool isGroupChat: false
    property bool isGroupManager: false
    property var popup: null
    // A card under watch: an object property turns null when it is destroyed.
    property QtObject watchedCard: null
    property string currentName: ""

    // A menu made already, held as the page holds its menus.
    function holding(menu) {
        return { object: menu, get: function() { return menu } }
    }

    // The page's translation picker, as the switch of a translation opens it.
    property var translationSwitchCalls: []
    function showTranslationSwitchMenu(x, y, toTr, modelId) {
        translationSwitchCalls.push({ x: x, y: y, toTr: toTr, modelId: modelId })
    }

    // The program's clock in these tests stands at 1700000000 s.
    readonly property double nowMs: 1700000000 * 1000

    function sendtimeBefore(ms) {
        return Qt.formatDateTime(new Date(nowMs - ms), "yyyy-MM-dd hh:mm:ss")
    }

    function message(fields) {
        var data = { id: 7, msgtype: HMessageType.Message, sendflag: HSendflag.Receive,
                     sendstate: HSendstate.SendSuccessed, revokeflag: 0, showTime: false,
                     sendtime: sendtimeBefore(1000), content: "hello", remark: "", translation: "",
                     audioText: "", seconds: 3, playflag: 0, selected: false, fromuser: "friend",
                     name: "Friend", icon: "", width: 0, height: 0, localpath: "", orilocalpath: "",
                     fileurl: "", fileName: "", fileSize: "", downloadState: HDownloadState.Downloaded,
                     oriDownloadState: HDownloadState.Downloaded, progress: 0 }
        for (var key in fields)
            data[key] = fields[key]
        return data
    }

    Component {
        id: timeLineComponent
        HTimeMsgCom {}
    }

    Component {
        id: delegateComponent
        HSessionDelegate {
            width: 800
        }
    }
    Component {
        id: fileMenuComponent
        HFileOpenOptionsMenu {}
    }
    Component {
        id: notificationMenuComponent
        HNotificationItemMenu {}
    }
    Component {
        id: screenshotMenuComponent
        HScreenshotMenu {}
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }
    Component {
        id: menuComponent
        HChatItemMenu {}
    }
    Component {
        id: spinnerComponent
        HSendingComponent {
            waiting: false
        }
    }

    // The shared player as the voice bubbles drive it: what they ask of it
    // in order, and the state it answers with.
    property QtObject globalQMLMediaPlayer: QtObject {
        property int modelId: -1
        property int playbackState: 0
        property string source: ""
        property real position: 0
        property real duration: 2000
        property var log: []
        signal playing()
        function sourceModelId() { return modelId }
        function doPlay() { log.push("play"); playbackState = 1; playing() }
        function pause() { log.push("pause"); playbackState = 2 }
        function stop() { playbackState = 0 }
        function seek(ms) { log.push("seek " + Math.round(ms)); position = ms }
        function doOpenWebUrl(url) { log.push("open " + url) }
        function reset() { modelId = -1; playbackState = 0; source = ""; position = 0; log = [] }
    }

    // The main window's save dialog as the menu drives it.
    property QtObject fileSaveDialog: QtObject {
        property int saveAsType: 0
        property string fileUrl: ""
        property var log: []
        signal accepted()
        signal rejected()
        signal saveAsResult(bool successed)
        function setAndOpenDialog(type, name) { saveAsType = type; log.push("open " + type + " " + name) }
        function saveAs(from, to) { log.push("save " + from + " " + to); saveAsResult(true); return true }
    }

    SignalSpy {
        id: warningSpy
        signalName: "warning"
    }

    SignalSpy {
        id: reeditSpy
        target: hGlobal
        signalName: "reeditRecallMessage"
    }

    TestCase {
        id: testCase
        name: "Bubbles"
        when: windowShown

        function initTestCase() {
            classManager.createPostClass()
        }

        function row(fields, extra) {
            var properties = { modelData: message(fields) }
            for (var key in extra)
                properties[key] = extra[key]
            var made = createTemporaryObject(delegateComponent, root, properties)
            verify(made !== null)
            return made
        }

        function test_component_choice_data() {
            var T = HMessageType
            var share = function(type) { return JSON.stringify({ type: type, title: "t" }) }
            var cases = [
                [T.Message, "", "", "TextMsgCom"], [T.Picture, "", "", "ImageMsgCom"],
                [T.File, "", "", "FileMsgCom"], [T.Audio, "", "", "AudioMsgCom"],
                [T.Video, "", "", "VideoMsgCom"], [T.Gif, "", "", "GifMsgCom"],
                [T.KLine, "", "", "QuitesMsgCom"], [T.Transfer, "", "", "TransferMsgCom"],
                [T.HExchange, "", "", "QuickExchangeMsgCom"], [T.HLocation, "", "", "LocationMsgCom"],
                [T.Red, "", JSON.stringify({ redtype: 2 }), "ShareRedEnvelopeMsgCom"],
                [T.Red, "", JSON.stringify({ redtype: 1 }), "RedEnvelopeNotifyMsgCom"],
                [T.Red, "", "", "RedEnvelopeNotifyMsgCom"],
                [T.Share, share(HShareType.News), "", "ShareNewsMsgCom"],
                [T.Share, share(HShareType.VordaCard), "", "ShareVordaCardMsgCom"],
                [T.Share, share(HShareType.Product), "", "ShareProductMsgCom"],
                [T.Share, share(HShareType.Project), "", "ShareProjectMsgCom"],
                [T.Share, share(HShareType.Circle), "", "ShareCircleMsgCom"],
                [T.Share, share(HShareType.Author), "", "ShareAuthorMsgCom"],
                [T.Share, share(HShareType.Agency), "", "ShareAgencyMsgCom"],
                [T.Share, share(HShareType.Activity), "", "ShareActivityMsgCom"],
                [T.Share, share(HShareType.Quickly), "", "ShareQuicklyMsgCom"],
                [T.Share, share(HShareType.External), "", "ShareExternalMsgCom"]
            ]
            var rows = []
            for (var i = 0; i < cases.length; ++i) {
                var c = cases[i]
                var receiveName = c[3] === "ShareAgencyMsgCom" ? "ShareAgencyrMsgCom" : c[3]
                rows.push({ tag: "own " + c[3] + " " + i, msgtype: c[0], content: c[1], remark: c[2],
                            sendflag: HSendflag.Send, histories: false, expected: "HSend" + c[3] })
                rows.push({ tag: "received " + c[3] + " " + i, msgtype: c[0], content: c[1], remark: c[2],
                            sendflag: HSendflag.Receive, histories: false, expected: "HReceive" + receiveName })
                rows.push({ tag: "own in histories " + c[3] + " " + i, msgtype: c[0], content: c[1],
                            remark: c[2], sendflag: HSendflag.Send, histories: true,
                            expected: "HReceive" + receiveName })
            }
            var system = [
                { tag: "notify", msgtype: T.Notify, sendflag: HSendflag.Send, expected: "HGroupNotifyMsgCom" },
                { tag: "group notify", msgtype: T.GroupNotify, sendflag: HSendflag.Receive, expected: "HGroupNotifyMsgCom" },
                { tag: "others' revoke", msgtype: T.Revoke, sendflag: HSendflag.Receive, expected: "HGroupNotifyMsgCom" },
                { tag: "own revoke draws nothing", msgtype: T.Revoke, sendflag: HSendflag.Send, expected: "" },
                { tag: "recalled own text", msgtype: T.Message, sendflag: HSendflag.Send, revokeflag: 1, expected: "HRevokeNotifyMsgCom" },
                { tag: "recalled picture", msgtype: T.Picture, sendflag: HSendflag.Receive, revokeflag: 1, expected: "HRevokeNotifyMsgCom" },
                { tag: "share not json", msgtype: T.Share, content: "{oops", sendflag: HSendflag.Send, expected: "HNotSupportSelfCom" },
                { tag: "share of unknown type", msgtype: T.Share, content: share(42), sendflag: HSendflag.Receive, expected: "HNotSupportCom" },
                { tag: "unknown type own", msgtype: 99, sendflag: HSendflag.Send, expected: "HNotSupportSelfCom" },
                { tag: "unknown type received", msgtype: T.VDNotify, sendflag: HSendflag.Receive, expected: "HNotSupportCom" }
            ]
            for (var j = 0; j < system.length; ++j) {
                system[j].content = system[j].content || ""
                system[j].remark = ""
                system[j].histories = false
                rows.push(system[j])
            }
            return rows
        }

        function test_component_choice(data) {
            var fields = { msgtype: data.msgtype, content: data.content, remark: data.remark,
                           sendflag: data.sendflag, revokeflag: data.revokeflag || 0 }
            var made = row(fields, { isCheckHistories: data.histories })
            compare(made.rowComponentName(made.modelData, data.histories), data.expected)
            // The loaded row is the chosen component.
            var loader = findChild(made, "bubbleLoader")
            if (data.expected === "")
                compare(loader.item, null)
            else
                compare(loader.item.objectName, data.expected)
        }

        function test_row_height_follows_time_line_and_bubble() {
            var plain = row({ showTime: false })
            var timed = row({ showTime: true })
            var bubble = findChild(plain, "bubbleLoader")
            compare(plain.height, bubble.height + 24)
            compare(timed.height, bubble.height + 24 + 54)
            verify(bubble.height > 30)
        }

        function test_picture_sizes_data() {
            return [
                { tag: "wide, cropped to the minimum", w: 1000, h: 100, zero: 180, width: 288, height: 80, crop: true },
                { tag: "wide, fitted", w: 1000, h: 500, zero: 180, width: 288, height: 144, crop: false },
                { tag: "tall, cropped", w: 100, h: 1000, zero: 180, width: 80, height: 288, crop: true },
                { tag: "small, own size", w: 100, h: 100, zero: 180, width: 100, height: 100, crop: false },
                { tag: "no width", w: 0, h: 100, zero: 180, width: 180, height: 100, crop: false },
                { tag: "no size", w: 0, h: 0, zero: 180, width: 180, height: 180, crop: false }
            ]
        }

        function test_picture_sizes(data) {
            var made = row({ msgtype: HMessageType.Picture, width: data.w, height: data.h,
                             downloadState: HDownloadState.DownloadNone })
            var picture = findChild(made, "HMessageImage")
            verify(picture !== null)
            compare(picture.width, data.width)
            compare(picture.height, data.height)
            compare(picture.shownSize.crop, data.crop)
        }

        // A test of the item drawn on its own: whether it is pure red at a
        // point.
        function grabbedRed(item) {
            var grabbed = null
            verify(item.grabToImage(function(result) { grabbed = result.image }))
            tryVerify(function() { return grabbed !== null }, 5000)
            return function(x, y) { return Qt.colorEqual(testSupport.pixel(grabbed, x, y), "red") }
        }

        // A picture is cut to its bubble's shape by the program itself, so
        // the software renderer (these tests') draws it so too: the corner
        // beside the sender's avatar stays square, the other three show
        // what lies behind.
        function test_picture_is_cut_to_the_bubble_data() {
            return [
                { tag: "own", sendflag: HSendflag.Send, square: "right" },
                { tag: "received", sendflag: HSendflag.Receive, square: "left" }
            ]
        }

        function test_picture_is_cut_to_the_bubble(data) {
            var red = "89504e470d0a1a0a0000000d494844520000000200000002080600000072b60d24"
                    + "0000001149444154789c63f8cfc0f01f8419600c0047ca07f967596eb70000000049454e44ae426082"
            var made = row({ msgtype: HMessageType.Picture, sendflag: data.sendflag, width: 100, height: 100,
                             localpath: testSupport.writeFixture("red.png", red) })
            var picture = findChild(made, "HMessageImage")
            tryCompare(findChild(picture, "picture"), "status", Image.Ready, 5000)
            var isRed = grabbedRed(picture)
            verify(isRed(50, 50))
            compare(isRed(0, 0), data.square === "left")
            compare(isRed(99, 0), data.square === "right")
            verify(!isRed(0, 99) && !isRed(99, 99))
        }

        function test_animated_picture_bound_is_400_uncropped() {
            var made = row({ msgtype: HMessageType.Picture, width: 1000, height: 100, localpath: "/tmp/x.gif",
                             downloadState: HDownloadState.DownloadNone })
            var picture = findChild(made, "HMessageAnimatedImage")
            verify(picture !== null)
            compare(picture.width, 400)
            compare(picture.height, 40)
        }

        function test_spinner_only_after_a_second() {
            var spinner = createTemporaryObject(spinnerComponent, root)
            spinner.waiting = true
            wait(700)
            verify(!spinner.visible)
            // A send that ends within the second never shows it.
            spinner.waiting = false
            wait(500)
            verify(!spinner.visible)
            spinner.waiting = true
            tryCompare(spinner, "visible", true, 5000)
            spinner.waiting = false
            compare(spinner.visible, false)
        }

        function test_audio_widths_data() {
            return [
                { tag: "1 s", seconds: 1, width: 82 },
                { tag: "30 s", seconds: 30, width: 140 },
                { tag: "60 s", seconds: 60, width: 200 },
                { tag: "longer than a minute keeps the minute's width", seconds: 95, width: 200 }
            ]
        }

        function test_audio_widths(data) {
            var made = row({ msgtype: HMessageType.Audio, seconds: data.seconds })
            compare(findChild(made, "audioBubble").width, data.width)
        }

        // A click on a voice message: one not here is downloaded (once);
        // one here is loaded into the player and plays, a second click
        // pauses it; its first play marks it played.
        function test_audio_click_data() {
            var D = HDownloadState
            return [
                { tag: "not downloaded: fetched", state: D.DownloadNone, calls: ["downloadFile(31,u,/v/a.wav,false)"], log: [] },
                { tag: "failed: fetched again", state: D.DownloadFailed, calls: ["downloadFile(31,u,/v/a.wav,false)"], log: [] },
                { tag: "downloading: nothing more", state: D.Downloading, calls: [], log: [] },
                { tag: "here: plays", state: D.Downloaded, calls: [], log: ["play"] }
            ]
        }

        function test_audio_click(data) {
            globalQMLMediaPlayer.reset()
            sessionManager.clearCalls()
            var made = row({ id: 31, msgtype: HMessageType.Audio, seconds: 2, downloadState: data.state,
                             fileurl: "u", localpath: "/v/a.wav", playflag: 0 })
            var bubble = findChild(made, "audioBubble")
            mouseClick(bubble)
            compare(sessionManager.calls, data.calls)
            compare(globalQMLMediaPlayer.log, data.log)
            compare(made.modelData.playflag, data.log.length > 0 ? 1 : 0)
            if (data.state !== HDownloadState.Downloaded)
                return
            compare(globalQMLMediaPlayer.modelId, 31)
            compare(globalQMLMediaPlayer.source, "file:///v/a.wav")
            mouseClick(bubble)
            compare(globalQMLMediaPlayer.log, ["play", "pause"])
        }

        // Another message playing marks only itself played, and a click
        // on this one takes the player over instead of pausing it.
        function test_audio_playflag_follows_the_player() {
            globalQMLMediaPlayer.reset()
            var first = row({ id: 41, msgtype: HMessageType.Audio, localpath: "/v/1.wav", playflag: 0 })
            var second = row({ id: 42, msgtype: HMessageType.Audio, localpath: "/v/2.wav", playflag: 0 }, { y: 150 })
            mouseClick(findChild(first, "audioBubble"))
            compare(first.modelData.playflag, 1)
            compare(second.modelData.playflag, 0)
            mouseClick(findChild(second, "audioBubble"))
            compare(globalQMLMediaPlayer.modelId, 42)
            compare(globalQMLMediaPlayer.log, ["play", "play"])
            compare(second.modelData.playflag, 1)
        }

        // The retry mark beside the duration while the message is not
        // here, the spinner while it comes.
        function test_audio_download_marks_data() {
            var D = HDownloadState
            return [
                { tag: "none", state: D.DownloadNone, retry: true, waiting: false },
                { tag: "failed", state: D.DownloadFailed, retry: true, waiting: false },
                { tag: "downloading", state: D.Downloading, retry: false, waiting: true },
                { tag: "here", state: D.Downloaded, retry: false, waiting: false }
            ]
        }

        function test_audio_download_marks(data) {
            sessionManager.clearCalls()
            var made = row({ id: 51, msgtype: HMessageType.Audio, downloadState: data.state, fileurl: "u",
                             localpath: "/v/b.wav" })
            var retry = findChild(made, "audioRetry")
            compare(retry !== null, data.retry)
            compare(findChild(made, "audioDownloading") !== null, data.waiting)
            if (!data.retry)
                return
            mouseClick(retry)
            compare(sessionManager.calls, ["downloadFile(51,u,/v/b.wav,false)"])
        }

        // Recognised speech shows as text (as typed), with the mark beside
        // it; while the message is in the player a strip under the text
        // carries the playback line.
        function test_audio_with_recognised_text() {
            globalQMLMediaPlayer.reset()
            var plain = row({ id: 61, msgtype: HMessageType.Audio, seconds: 2, localpath: "/v/c.wav" })
            var made = row({ id: 61, msgtype: HMessageType.Audio, seconds: 2, localpath: "/v/c.wav",
                             audioText: "see you <b>at</b> ten" })
            var content = findChild(made, "HMessageAudioTextContent")
            verify(content !== null)
            compare(findChild(plain, "HMessageAudioTextContent"), null)
            compare(findChild(made, "plainBubble"), null)
            verify(findChild(made, "audioIndicator").visible)
            verify(!findChild(plain, "audioIndicator").visible)
            var edit = content.messagePart.edit
            compare(edit.getText(0, edit.length).replace(/\u00a0/g, " "), "see you <b>at</b> ten")
            var bubble = findChild(made, "audioBubble")
            var before = bubble.height
            verify(!content.showing)
            mouseClick(bubble)
            verify(content.showing)
            compare(bubble.height, before + 20)
            tryCompare(findChild(made, "playPosition"), "opacity", 1)
            globalQMLMediaPlayer.stop()
            verify(!content.showing)
            compare(bubble.height, before)
        }

        // The switch at a translation's top right opens the page's picker
        // below it for the message's own text (a voice message's recognised
        // text); an own bubble's picker ends at the switch. A click on it
        // does not play the voice message.
        function test_translation_switch_opens_the_picker_data() {
            return [
                { tag: "own text", msgtype: HMessageType.Message, own: true, content: "see you", audioText: "", toTr: "see you" },
                { tag: "received text", msgtype: HMessageType.Message, own: false, content: "see you", audioText: "", toTr: "see you" },
                { tag: "own voice", msgtype: HMessageType.Audio, own: true, content: "", audioText: "on my way", toTr: "on my way" },
                { tag: "received voice", msgtype: HMessageType.Audio, own: false, content: "", audioText: "on my way", toTr: "on my way" }
            ]
        }

        function test_translation_switch_opens_the_picker(data) {
            globalQMLMediaPlayer.reset()
            translationSwitchCalls = []
            var fields = { id: 81, msgtype: data.msgtype, content: data.content, audioText: data.audioText,
                           sendflag: data.own ? HSendflag.Send : HSendflag.Receive, localpath: "/v/e.wav" }
            var untranslated = row(fields)
            compare(findChild(untranslated, "translationSwitch"), null)
            fields.translation = "en camino"
            var made = row(fields)
            var icon = findChild(made, "translationSwitch")
            verify(icon.visible)
            compare(icon.width, 14)
            tryCompare(icon, "status", Image.Ready)
            var translation = findChild(made, "translationText")
            // At the translation's top right, inside the bubble.
            compare(icon.mapToItem(translation, 0, 0).y, 0)
            var bubble = findChild(made, data.msgtype === HMessageType.Audio ? "HMessageAudioTextContent" : "HMessageText")
            compare(icon.mapToItem(bubble, icon.width, 0).x, bubble.width - 10)
            mouseClick(icon)
            compare(translationSwitchCalls.length, 1)
            var call = translationSwitchCalls[0]
            var at = icon.mapToGlobal(0, icon.height)
            compare(call.x, data.own ? at.x - 400 + icon.width : at.x)
            compare(call.y, at.y)
            compare(call.toTr, data.toTr)
            compare(call.modelId, 81)
            compare(globalQMLMediaPlayer.log, [])
        }

        // A voice message's sound is a picture tiled along its bubble and,
        // while it is in the player, along the strip under its recognised
        // text; each side has its own.
        function test_voice_sound_is_a_tiled_picture_data() {
            return [
                { tag: "own", own: true, picture: "qrc:/images/session_page/audio_background_send.png" },
                { tag: "received", own: false, picture: "qrc:/images/session_page/audio_background_receive.png" }
            ]
        }

        function test_voice_sound_is_a_tiled_picture(data) {
            globalQMLMediaPlayer.reset()
            var side = data.own ? HSendflag.Send : HSendflag.Receive
            var plain = row({ id: 82, msgtype: HMessageType.Audio, seconds: 30, sendflag: side })
            var wave = findChild(plain, "audioWave")
            compare(String(wave.source), data.picture)
            compare(wave.fillMode, Image.TileHorizontally)
            tryCompare(wave, "status", Image.Ready)
            verify(wave.width > 2 * wave.sourceSize.width)
            var spoken = row({ id: 83, msgtype: HMessageType.Audio, seconds: 3, sendflag: side,
                               audioText: "on my way", localpath: "/v/f.wav" })
            var strip = findChild(spoken, "playStrip")
            compare(String(strip.source), "")
            mouseClick(findChild(spoken, "audioBubble"))
            verify(strip.visible)
            compare(String(strip.source), data.picture)
            compare(strip.fillMode, Image.TileHorizontally)
            compare(strip.height, 15)
            tryCompare(strip, "status", Image.Ready)
        }

        // A press held on a voice message seeks: the red line follows the
        // mouse within the bubble, and the release plays from that point.
        function test_audio_seek() {
            globalQMLMediaPlayer.reset()
            var made = row({ id: 71, msgtype: HMessageType.Audio, seconds: 60, localpath: "/v/d.wav" })
            var bubble = findChild(made, "audioBubble")
            compare(bubble.width, 200)
            var line = findChild(made, "seekLine")
            mousePress(bubble, 100, 20)
            tryCompare(line, "visible", true)
            compare(globalQMLMediaPlayer.log, ["pause"])
            mouseMove(bubble, 186, 20)
            compare(line.x, 186)
            mouseMove(bubble, 250, 20)
            compare(line.x, 186)
            mouseRelease(bubble, 250, 20)
            verify(!line.visible)
            compare(globalQMLMediaPlayer.log, ["pause", "seek 2000", "play"])
        }

        // A click on a sender's avatar shows the sender's card with the
        // row's values of the person; in a group that bans private chats a
        // member who manages nothing gets the tip instead, and the histories
        // window shows no card.
        // A closed card is let go and destroyed: clicks leave no hidden
        // windows behind.
        function closeCard() {
            root.watchedCard = root.popup
            root.popup.close()
            compare(root.popup, null)
            tryCompare(root, "watchedCard", null)
        }

        function test_the_time_line_turns_over_at_midnight() {
            testSupport.setNowMs(new Date(2026, 5, 1, 23, 59, 30).getTime())
            HSettings.refreshNow()
            try {
                var line = createTemporaryObject(timeLineComponent, root, { sendtime: "2026-06-01 23:59:00" })
                compare(line.text, "23:59")
                testSupport.setNowMs(new Date(2026, 5, 2, 0, 0, 30).getTime())
                HSettings.refreshNow()
                compare(line.text, HTr.yesterday + " 23:59")
            } finally {
                testSupport.setNowMs(root.nowMs)
                HSettings.refreshNow()
            }
        }

        function test_avatar_click_shows_the_contact_card_data() {
            return [
                { tag: "one to one", group: false, manager: false, ban: false, histories: false, card: true },
                { tag: "group without the ban", group: true, manager: false, ban: false, histories: false, card: true },
                { tag: "banned group, manager", group: true, manager: true, ban: true, histories: false, card: true },
                { tag: "banned group, member", group: true, manager: false, ban: true, histories: false, card: false },
                { tag: "histories window", group: false, manager: false, ban: false, histories: true, card: false }
            ]
        }

        function test_avatar_click_shows_the_contact_card(data) {
            root.isGroupChat = data.group
            root.isGroupManager = data.manager
            groupManager.setResult("isBanChat", data.ban)
            root.popup = null
            var made = row({ fromuser: "20101@vorda.test", name: "Zhang Wei", champflag: 2, crownType: 1, authType: 3 },
                           { isCheckHistories: data.histories })
            warningSpy.target = made
            warningSpy.clear()
            mouseClick(findChild(made, "HReceiveUserLogo"))
            compare(root.popup !== null, data.card)
            compare(warningSpy.count, data.group && data.ban && !data.manager ? 1 : 0)
            if (data.card) {
                compare(root.popup.currentAccount, "20101@vorda.test")
                compare(root.popup.currentName, "Zhang Wei")
                compare(root.popup.currentChampflag, 2)
                compare(root.popup.currentAuthtype, 3)
                verify(root.popup.visible)
                closeCard()
            }
            root.isGroupChat = false
            root.isGroupManager = false
            groupManager.clearResults()
        }

        // Media past the day's budget of automatic downloads waits for a
        // click, and the line under its bubble says so; a click fetches it.
        function test_media_waiting_for_a_click_says_why_data() {
            var D = HDownloadState
            return [
                { tag: "picture waits", msgtype: HMessageType.Picture, state: D.DownloadWaitsForClick, note: true,
                  clicked: "HMessageImage" },
                { tag: "voice waits", msgtype: HMessageType.Audio, state: D.DownloadWaitsForClick, note: true,
                  clicked: "audioBubble" },
                { tag: "picture not fetched", msgtype: HMessageType.Picture, state: D.DownloadNone, note: false },
                { tag: "picture failed", msgtype: HMessageType.Picture, state: D.DownloadFailed, note: false }
            ]
        }

        function test_media_waiting_for_a_click_says_why(data) {
            sessionManager.clearCalls()
            var made = row({ id: 61, msgtype: data.msgtype, downloadState: data.state, fileurl: "u",
                             localpath: "/v/p.png", width: 100, height: 80 })
            var note = findChild(made, "budgetNote")
            verify(note !== null)
            compare(note.visible, data.note)
            if (!data.note)
                return
            compare(note.text, HTr.downloadWaitsForClick)
            verify(made.height >= note.y + note.height)
            mouseClick(findChild(made, data.clicked))
            compare(sessionManager.calls, ["downloadFile(61,u,/v/p.png,false)"])
        }

        // An avatar, a card picture or a quotes card's coin that waits for a
        // click (nothing here is the service's storage) is fetched when
        // clicked, and the click still does what it does: the avatar's
        // contact card, the card's own action. Port 1 refuses, so each fetch
        // ends at once.
        function test_held_avatar_and_card_picture_are_fetched_on_a_click() {
            var spy = createTemporaryObject(spyComponent, root, { target: hIconImageCacheHelper,
                                                                  signalName: "cacheFinished" })
            var avatar = "http://127.0.0.1:1/held-avatar.png"
            var picture = "http://127.0.0.1:1/held-card.png"
            root.popup = null
            var person = row({ fromuser: "20102@vorda.test", name: "Li Na", icon: avatar, champflag: 0, crownType: 0,
                              authType: 0 })
            // Pressed once the default portrait stands in its place.
            var logo = findChild(person, "HReceiveUserLogo")
            tryVerify(function() { return logo.status === Image.Ready })
            compare(spy.count, 0)
            mouseClick(logo)
            verify(root.popup !== null)
            closeCard()
            tryVerify(function() { return spy.count === 1 })
            compare(spy.signalArguments[0][0], avatar)
            person.destroy()

            var card = row({ id: 62, msgtype: HMessageType.Share,
                             content: JSON.stringify({ type: HShareType.Author, title: "Author", imageUrl: picture }) })
            compare(spy.count, 1)
            warningSpy.target = card
            warningSpy.clear()
            mouseClick(findChild(card, "HMessageShareAuthor"))
            compare(warningSpy.count, 1)
            tryVerify(function() { return spy.count === 2 })
            compare(spy.signalArguments[1][0], picture)
            card.destroy()

            // The quotes card's coin: nothing loaded, its stand-in shown, until
            // a click on the card (which still opens its quotes).
            var coin = "http://127.0.0.1:1/held-coin.png"
            var quotes = findChild(row({ id: 63, msgtype: HMessageType.KLine, coin: "BTC", coinImg: coin, close: 1 }),
                                   "HMessageQuotes")
            var coinPicture = findChild(quotes, "coinPicture")
            compare(String(coinPicture.source), "")
            compare(coinPicture.status, Image.Null)
            verify(findChild(quotes, "coinStandIn").visible)
            compare(spy.count, 2)
            mouseClick(quotes)
            tryVerify(function() { return spy.count === 3 })
            compare(spy.signalArguments[2][0], coin)
            compare(String(coinPicture.source), "")
        }

        function test_texts_from_others_show_as_typed_data() {
            var markup = "<img src=http://127.0.0.1:9/x.png> <a href=http://127.0.0.1:9/>x</a> &amp; <b>b</b>"
            return [
                { tag: "text message", fields: { msgtype: HMessageType.Message, content: markup }, child: "messageText" },
                { tag: "notice", fields: { msgtype: HMessageType.GroupNotify, content: markup }, child: "notifyText" },
                { tag: "recall notice", fields: { msgtype: HMessageType.Message, revokeflag: 1, remark: markup }, child: "revokeText" },
                { tag: "sender name", fields: { msgtype: HMessageType.Message, name: markup }, child: "HUserName" },
                { tag: "file name", fields: { msgtype: HMessageType.File, fileName: markup }, child: "fileName" }
            ]
        }

        function test_texts_from_others_show_as_typed(data) {
            var markup = "<img src=http://127.0.0.1:9/x.png> <a href=http://127.0.0.1:9/>x</a> &amp; <b>b</b>"
            var made = row(data.fields)
            var item = findChild(made, data.child)
            verify(item !== null)
            var shown = item.getText !== undefined ? item.getText(0, item.length)
                                                   : (item.textFormat === Text.PlainText ? item.text : "")
            if (item.textFormat === Text.RichText && item.getText === undefined) {
                // Rich text: the markup arrives as entities, never as tags.
                verify(item.text.indexOf("<img src=http") < 0, item.text)
                verify(item.text.indexOf("&lt;img src=http") >= 0, item.text)
                return
            }
            compare(shown.replace(/\u00a0/g, " "), markup)
        }

        // A text wider than the bubble breaks between words; only a word
        // wider than the bubble itself is broken inside.
        function test_text_wraps_between_words_data() {
            var words = []
            for (var i = 0; i < 60; ++i)
                words.push(["the", "bubble", "wraps", "here"][i % 4])
            return [
                { tag: "words", text: words.join(" "), insideWord: false },
                { tag: "word wider than the bubble", text: new Array(400).join("x"), insideWord: true }
            ]
        }

        function test_text_wraps_between_words(data) {
            var made = row({ msgtype: HMessageType.Message, content: data.text })
            var edit = findChild(made, "messageText")
            verify(edit !== null)
            tryVerify(function() { return edit.lineCount > 1 })
            var shown = edit.getText(0, edit.length)
            var broken = []
            for (var i = 1; i < shown.length; ++i) {
                if (edit.positionToRectangle(i).y > edit.positionToRectangle(i - 1).y && shown[i - 1] !== " ")
                    broken.push(shown.substring(Math.max(0, i - 6), i) + "/" + shown.substring(i, i + 6))
            }
            compare(broken.length > 0, data.insideWord, broken.join(", "))
        }

        function test_recall_reedit_link_data() {
            return [
                { tag: "own, within 6 minutes", own: true, age: 5 * 60000, stored: true, link: true },
                { tag: "own, after 6 minutes", own: true, age: 7 * 60000, stored: true, link: false },
                { tag: "own, nothing stored", own: true, age: 60000, stored: false, link: false },
                { tag: "received", own: false, age: 60000, stored: true, link: false }
            ]
        }

        function test_recall_reedit_link(data) {
            var id = 4100 + Math.round(data.age / 1000)
            HSettings.removeFromRecallMap(id)
            if (data.stored)
                HSettings.addToRecallMap(id, "the whole text")
            var made = row({ id: id, revokeflag: 1, remark: "You recalled a message",
                             sendflag: data.own ? HSendflag.Send : HSendflag.Receive,
                             sendtime: sendtimeBefore(data.age) })
            var notice = findChild(made, "revokeText")
            compare(notice.text.indexOf(HSettings.recallReeditLink) >= 0, data.link, notice.text)
            verify(notice.text.indexOf("You recalled a message") === 0)
            // An expired own link drops its text.
            if (data.own && data.stored)
                compare(HSettings.recallMapContainsKey(id), data.link)
            HSettings.removeFromRecallMap(id)
        }

        function test_menu_recall_keeps_the_whole_text_for_reediting() {
            var menu = createTemporaryObject(menuComponent, root)
            var whole = "first line with a link www.example.org\nand a second line"
            var data = message({ id: 4242, content: whole, sendflag: HSendflag.Send, sendtime: sendtimeBefore(30000) })
            // The user had selected only a piece of the text.
            verify(menu.prepare(data, "a link", false, { index: 0, histories: false, group: false, manager: false }))
            verify(menu.recallVisible)
            findChild(menu, "menuRecall").triggered()
            compare(sessionManager.calls[sessionManager.calls.length - 1], "recallMsg(4242)")
            var made = row({ id: 4242, revokeflag: 1, remark: "You recalled a message", sendflag: HSendflag.Send,
                             sendtime: sendtimeBefore(30000) })
            var notice = findChild(made, "revokeText")
            reeditSpy.clear()
            notice.linkActivated(HSettings.recallReeditLink)
            compare(reeditSpy.count, 1)
            compare(reeditSpy.signalArguments[0][0], whole)
            HSettings.removeFromRecallMap(4242)
        }

        function test_menu_takes_no_entry_while_its_double_click_guard_runs() {
            var menu = createTemporaryObject(menuComponent, root)
            var data = message({ id: 4343, content: "guarded", sendflag: HSendflag.Send, sendtime: sendtimeBefore(30000) })
            verify(menu.prepare(data, "guarded", false, { index: 0, histories: false, group: false, manager: false }))
            menu.popup()
            tryVerify(function() { return menu.opened })
            verify(!menu.avoidDoubleClickTimerNotRunning)
            var calls = sessionManager.calls.length
            var recall = findChild(menu, "menuRecall")
            recall.delayTriggered()
            compare(sessionManager.calls.length, calls)
            verify(menu.opened)
            tryVerify(function() { return menu.avoidDoubleClickTimerNotRunning }, 2000)
            recall.delayTriggered()
            compare(sessionManager.calls[sessionManager.calls.length - 1], "recallMsg(4343)")
            tryVerify(function() { return !menu.visible })
        }

        function test_newest_transfer_state_is_kept() {
            hGlobal.clearTransferState()
            hGlobal.updateTransferState("t-1", 0)
            hGlobal.updateTransferState("t-1", 1)
            compare(hGlobal.transferState("t-1"), 1)
            hGlobal.clearTransferState()
        }

        function test_file_link_by_kind_data() {
            return [
                { tag: "pdf opens", name: "report.pdf", direct: true },
                { tag: "word opens", name: "letter.docx", direct: true },
                { tag: "script", name: "run.sh", direct: false },
                { tag: "launcher", name: "x.desktop", direct: false },
                { tag: "program", name: "setup.exe", direct: false },
                { tag: "app image", name: "tool.AppImage", direct: false },
                { tag: "no suffix", name: "README", direct: false },
                { tag: "page", name: "invoice.html", direct: false },
                { tag: "page in capitals", name: "INVOICE.HTM", direct: false },
                { tag: "web script", name: "tool.js", direct: false },
                { tag: "vector picture", name: "logo.svg", direct: false },
                { tag: "package", name: "update.deb", direct: false },
                { tag: "Word with macros", name: "letter.DOCM", direct: false },
                { tag: "Excel with macros", name: "budget.xlsm", direct: false },
                { tag: "PowerPoint with macros", name: "talk.pptm", direct: false },
                { tag: "old Word", name: "letter.doc", direct: false },
                { tag: "old Excel template", name: "budget.XLT", direct: false },
                { tag: "old PowerPoint", name: "talk.ppt", direct: false },
                { tag: "playlist", name: "mix.m3u", direct: false },
                { tag: "stream playlist", name: "live.M3U8", direct: false },
                { tag: "radio playlist", name: "radio.pls", direct: false },
                { tag: "media redirector", name: "show.asx", direct: false }
            ]
        }

        function test_file_link_by_kind(data) {
            var path = testSupport.writeFixture(data.name, "23212f62696e2f73680a")
            var made = row({ msgtype: HMessageType.File, fileName: data.name, localpath: path })
            var bubble = findChild(made, "HMessageFile")
            compare(bubble.opensDirectly, data.direct)
            compare(findChild(made, "fileOpenOptions").visible, data.direct)
            if (data.direct)
                return
            // The link only shows the file in its folder, never opens it.
            testSupport.clearOpenedUrls()
            bubble.openLink()
            var file = testSupport.fileUrl(path)
            for (var i = 0; i < testSupport.openedUrls.length; ++i)
                verify(testSupport.openedUrls[i] !== file)
        }

        function entries(menu) {
            var names = ["download", "copy", "forward", "recall", "fixedOnTop", "canceledOnTop", "pause", "play",
                         "stop", "save", "translate", "chatHistories", "multiSelect", "delete"]
            var flags = { download: "downloadVisible", copy: "copyVisible", forward: "forwardVisible",
                          recall: "recallVisible", fixedOnTop: "fixedOnTopVisible",
                          canceledOnTop: "canceledOnTopVisible", pause: "pauseVisible", play: "playVisible",
                          stop: "stopVisible", save: "saveVisible", translate: "translateVisible",
                          chatHistories: "chatHistoriesVisible", multiSelect: "multiSelectVisible",
                          "delete": "deleteVisible" }
            var on = []
            for (var i = 0; i < names.length; ++i) {
                if (menu[flags[names[i]]])
                    on.push(names[i])
            }
            return on.join(" ")
        }

        function test_menu_entries_data() {
            var T = HMessageType
            var D = HDownloadState
            var own = { sendflag: HSendflag.Send, sendtime: sendtimeBefore(30000) }
            var late = { sendflag: HSendflag.Send, sendtime: sendtimeBefore(3 * 60000) }
            var group = { group: true, manager: false }
            var manager = { group: true, manager: true }
            var single = { group: false, manager: false }
            var merged = function(a, b) {
                var out = {}
                for (var k in a) out[k] = a[k]
                for (var j in b) out[j] = b[j]
                return out
            }
            var share = function(type) { return { msgtype: T.Share, content: JSON.stringify({ type: type }) } }
            return [
                { tag: "own text within 2 minutes", fields: merged({ msgtype: T.Message }, own), ctx: single,
                  expected: "copy forward recall translate multiSelect delete" },
                { tag: "own text after 2 minutes: no recall", fields: merged({ msgtype: T.Message }, late), ctx: single,
                  expected: "copy forward translate multiSelect delete" },
                { tag: "own text that failed: no recall",
                  fields: merged({ msgtype: T.Message, sendstate: HSendstate.SendFailed }, own), ctx: single,
                  expected: "copy forward translate multiSelect delete" },
                { tag: "own text still sending, group manager: no recall",
                  fields: merged({ msgtype: T.Message, sendstate: HSendstate.Sending }, own), ctx: manager,
                  expected: "copy forward fixedOnTop translate chatHistories multiSelect delete" },
                { tag: "old text, group manager: recall and fixed on top", fields: merged({ msgtype: T.Message }, late), ctx: manager,
                  expected: "copy forward recall fixedOnTop translate chatHistories multiSelect delete" },
                { tag: "received text in a group", fields: { msgtype: T.Message }, ctx: group,
                  expected: "copy forward translate chatHistories multiSelect delete" },
                { tag: "translated text: no translate", fields: { msgtype: T.Message, translation: "hi" }, ctx: single,
                  expected: "copy forward multiSelect delete" },
                { tag: "translation part of a text", fields: { msgtype: T.Message, translation: "hi" }, ctx: single,
                  translation: true, expected: "copy" },
                { tag: "picture downloaded", fields: { msgtype: T.Picture }, ctx: single,
                  expected: "copy forward save multiSelect delete" },
                { tag: "picture not downloaded", fields: { msgtype: T.Picture, downloadState: D.DownloadNone }, ctx: single,
                  expected: "copy forward multiSelect delete" },
                { tag: "file not downloaded", fields: { msgtype: T.File, downloadState: D.DownloadFailed }, ctx: single,
                  expected: "download copy forward multiSelect delete" },
                { tag: "audio without text", fields: { msgtype: T.Audio }, ctx: single,
                  expected: "play multiSelect delete" },
                { tag: "audio with text: copy and translate", fields: { msgtype: T.Audio, audioText: "words" }, ctx: single,
                  expected: "copy play translate multiSelect delete" },
                { tag: "audio with text and translation", fields: { msgtype: T.Audio, audioText: "words", translation: "w" }, ctx: single,
                  expected: "copy play multiSelect delete" },
                { tag: "video: full file downloaded", fields: { msgtype: T.Video, downloadState: D.DownloadNone }, ctx: single,
                  expected: "forward play save multiSelect delete" },
                { tag: "video: thumbnail only", fields: { msgtype: T.Video, oriDownloadState: D.DownloadNone }, ctx: single,
                  expected: "download forward multiSelect delete" },
                { tag: "sticker", fields: { msgtype: T.Gif }, ctx: single, expected: "forward multiSelect delete" },
                { tag: "quotes", fields: { msgtype: T.KLine }, ctx: group, expected: "forward chatHistories multiSelect delete" },
                { tag: "news card", fields: share(HShareType.News), ctx: single, expected: "forward multiSelect delete" },
                { tag: "vorda card", fields: share(HShareType.VordaCard), ctx: single, expected: "multiSelect delete" },
                { tag: "location", fields: { msgtype: T.HLocation }, ctx: single, expected: "forward save multiSelect delete" },
                { tag: "red envelope in a group", fields: { msgtype: T.Red }, ctx: group, expected: "chatHistories delete" },
                { tag: "transfer", fields: { msgtype: T.Transfer }, ctx: single, expected: "delete" },
                { tag: "exchange", fields: { msgtype: T.HExchange }, ctx: single, expected: "delete" },
                { tag: "unknown share: no menu", fields: share(42), ctx: single, expected: null },
                { tag: "notice: no menu", fields: { msgtype: T.GroupNotify }, ctx: single, expected: null }
            ]
        }

        function test_menu_entries(data) {
            var menu = createTemporaryObject(menuComponent, root)
            var ctx = { index: 3, histories: false, group: data.ctx.group, manager: data.ctx.manager }
            var prepared = menu.prepare(message(data.fields), "hello", data.translation === true, ctx)
            compare(prepared, data.expected !== null)
            if (prepared)
                compare(entries(menu), data.expected)
            // The divider parts the entries above it from multi-select and delete.
            var above = prepared && entries(menu).replace(/ ?(multiSelect|delete)/g, "") !== ""
            compare(menu.divVisible, above && data.translation !== true)
            menu.close()
            menu.closed()
            compare(entries(menu), "")
        }

        // Save as opens the save dialog with the file's name; its
        // acceptance copies the file the menu was opened on, even when the
        // menu has been filled for another row meanwhile; a cancelled
        // dialog saves nothing later.
        function test_menu_save_as_copies_the_chosen_file() {
            var menu = createTemporaryObject(menuComponent, root)
            var finished = createTemporaryObject(spyComponent, root, { target: menu, signalName: "saveFinished" })
            var ctx = { index: 0, histories: false, group: false, manager: false }
            var file = message({ id: 81, msgtype: HMessageType.File, fileName: "report.pdf", localpath: "/d/report.pdf",
                                 fileurl: "u" })
            fileSaveDialog.log = []
            verify(menu.prepare(file, "", false, ctx))
            verify(menu.saveVisible)
            findChild(menu, "menuSave").triggered()
            compare(fileSaveDialog.log, ["open " + HSaveAsType.ChatRightMenu + " report.pdf"])
            verify(menu.prepare(message({ id: 82, msgtype: HMessageType.File, localpath: "/d/other.txt", fileurl: "u" }),
                                "", false, ctx))
            fileSaveDialog.fileUrl = "file:///home/me/copy.pdf"
            fileSaveDialog.accepted()
            compare(fileSaveDialog.log[1], "save /d/report.pdf file:///home/me/copy.pdf")
            compare(finished.count, 1)
            compare(finished.signalArguments[0][0], true)
            // Cancelled: a later acceptance of the dialog is not this menu's.
            verify(menu.prepare(file, "", false, ctx))
            findChild(menu, "menuSave").triggered()
            fileSaveDialog.rejected()
            fileSaveDialog.saveAsType = HSaveAsType.ScreenCapture
            fileSaveDialog.accepted()
            compare(fileSaveDialog.log.length, 3)
            compare(finished.count, 1)
        }

        // A selection in one text clears the selection of every other text
        // (another row, or the translation of the same row).
        function test_only_one_text_keeps_a_selection() {
            var menu = createTemporaryObject(menuComponent, root)
            root.chatItemMenu = holding(menu)
            var first = row({ id: 91, content: "first message here", translation: "erste Nachricht" })
            var second = row({ id: 92, content: "second message here" })
            var firstText = findChild(first, "messageText")
            var firstTranslation = findChild(first, "translationText")
            var secondText = findChild(second, "messageText")
            firstText.select(0, 5)
            compare(firstText.selectedText, "first")
            compare(menu.modelIdForText, "91" + HSettings.none)
            secondText.select(0, 6)
            compare(firstText.selectedText, "")
            compare(secondText.selectedText, "second")
            firstTranslation.select(0, 5)
            compare(menu.modelIdForText, "91" + HSettings.translation)
            compare(secondText.selectedText, "")
            compare(firstTranslation.selectedText, "erste")
            root.chatItemMenu = null
        }

        // A left press outside the text holding the selection and the 10 px
        // around it clears the selection: on the same row, on another row,
        // on a picture. A press within the margin keeps it.
        function test_left_press_outside_a_text_clears_its_selection_data() {
            return [
                { tag: "within the margin", target: "margin", kept: true },
                { tag: "beside the bubble", target: "row", kept: false },
                { tag: "another row", target: "other", kept: false },
                { tag: "a picture", target: "picture", kept: false }
            ]
        }

        function test_left_press_outside_a_text_clears_its_selection(data) {
            var menu = createTemporaryObject(menuComponent, root)
            root.chatItemMenu = holding(menu)
            var first = row({ id: 93, content: "select me here" })
            var other = row({ id: 94, content: "another message" }, { y: 150 })
            var picture = row({ id: 95, msgtype: HMessageType.Picture, width: 100, height: 100,
                                downloadState: HDownloadState.DownloadNone }, { y: 300 })
            var text = findChild(first, "messageText")
            text.select(0, 6)
            compare(menu.modelIdForText, "93" + HSettings.none)
            if (data.target === "margin")
                mouseClick(text, -8, text.height + 8)
            else if (data.target === "row")
                mouseClick(first, first.width - 100, 20)
            else if (data.target === "other")
                mouseClick(other, other.width - 100, 20)
            else
                mouseClick(findChild(picture, "HMessageImage"))
            compare(text.selectedText, data.kept ? "select" : "")
            compare(menu.modelIdForText, data.kept ? "93" + HSettings.none : "")
            root.chatItemMenu = null
        }

        // A shared contact card opens the card of the person it names, and
        // nothing for one's own; in a group that bans private chats a member
        // who manages nothing gets the tip.
        function test_vorda_card_click_data() {
            return [
                { tag: "someone else's card", own: false, group: false, card: true, tip: false },
                { tag: "one's own card does nothing", own: true, group: false, card: false, tip: false },
                { tag: "banned group, member", own: false, group: true, card: false, tip: true }
            ]
        }

        function test_vorda_card_click(data) {
            var signedIn = hConfig.currentAccount
            hConfig.setValue("MY_ACCOUNT", "20100@vorda.test")
            root.isGroupChat = data.group
            groupManager.setResult("isBanChat", data.group)
            root.popup = null
            var account = data.own ? hConfig.currentAccount : "20102@vorda.test"
            var made = row({ msgtype: HMessageType.Share,
                             content: JSON.stringify({ type: HShareType.VordaCard, account: account, name: "Li Na",
                                                       vordaChatId: "100321" }) })
            warningSpy.target = made
            warningSpy.clear()
            mouseClick(findChild(made, "HMessageShareVordaCard"))
            compare(root.popup !== null, data.card)
            compare(warningSpy.count, data.tip ? 1 : 0)
            if (data.card) {
                compare(root.popup.currentAccount, account)
                closeCard()
            }
            root.isGroupChat = false
            hConfig.setValue("MY_ACCOUNT", signedIn)
        }

        // A shared contact shows the person's round avatar alone, not the
        // common card's picture under it; a news card keeps that picture.
        function test_card_picture_data() {
            return [
                { tag: "vorda card", card: { type: HShareType.VordaCard, account: "20102@vorda.test", name: "Li Na" },
                  bubble: "HMessageShareVordaCard", picture: false },
                { tag: "news card", card: { type: HShareType.News, title: "News" }, bubble: "HMessageShareNews",
                  picture: true }
            ]
        }

        function test_card_picture(data) {
            var made = row({ msgtype: HMessageType.Share, content: JSON.stringify(data.card) })
            compare(findChild(findChild(made, data.bubble), "cardPicture").visible, data.picture)
        }

        // A card's picture is fetched from a web address only, and through
        // the picture cache (which bounds what it reads), never by the card's
        // own image: until the cache has it, and for an address naming a
        // local file, a resource, inline data or another protocol, nothing
        // is loaded and the card's own picture shows in its place.
        function test_card_picture_address_data() {
            return [
                { tag: "file", address: "file:///etc/hostname.png" },
                { tag: "file in capitals", address: "FILE:///etc/hostname.png" },
                { tag: "ftp", address: "ftp://127.0.0.1:1/p.png" },
                { tag: "data", address: "data:image/png;base64,iVBORw0KGgo=" },
                { tag: "qrc", address: "qrc:/images/logo.png" },
                { tag: "web address, not cached yet", address: "http://127.0.0.1:1/p.png" }
            ]
        }

        function test_card_picture_address(data) {
            var made = row({ msgtype: HMessageType.Share,
                             content: JSON.stringify({ type: HShareType.News, title: "News", imageUrl: data.address }) })
            var picture = findChild(findChild(made, "HMessageShareNews"), "cardPicture")
            compare(String(picture.source), "")
            compare(picture.status, Image.Null)
        }

        // The project card: each figure's label stays when its value is
        // missing; the change reads without a "-" increase and is red when
        // falling, green otherwise.
        function test_project_card_figures_data() {
            return [
                { tag: "falling, low missing", card: { todayHigh: "1.31", increase: "-", increasePercent: "-3.8" },
                  values: ["1.31", "", "", "", "", ""], change: "-3.8%", colour: "#f7334b" },
                { tag: "rising, all figures", card: { todayHigh: "2", todayLow: "1", total24h: "9k", tradePercent: "4",
                                                      value: "5M", valueRank: "12", increase: "0.1", increasePercent: "2.5" },
                  values: ["2", "1", "9k", "4", "5M", "12"], change: "0.1 2.5%", colour: "#00d089" }
            ]
        }

        function test_project_card_figures(data) {
            var card = { type: HShareType.Project, title: "Alpha" }
            for (var key in data.card)
                card[key] = data.card[key]
            var made = row({ msgtype: HMessageType.Share, content: JSON.stringify(card) })
            var details = findChild(made, "projectDetails")
            var labels = [HTr.todayHighPrice, HTr.todayLowPrice, HTr.total24h, HTr.tradePercent, HTr.value, HTr.valueRank]
            var shown = [], values = []
            for (var i = 0; i < details.children.length; ++i) {
                if (details.children[i].label === undefined)
                    continue
                shown.push(details.children[i].label)
                values.push(details.children[i].value)
            }
            compare(shown, labels)
            compare(values, data.values)
            var change = findChild(made, "projectChange")
            compare(change.text, data.change)
            compare(String(change.color), data.colour)
        }

        // The money cards' lines join their words with a blank in English
        // and without one in Chinese.
        function test_money_card_lines_data() {
            var exchange = { msgtype: HMessageType.HExchange, name: "Mia",
                             remark: JSON.stringify({ tototal: 10, tomoney: "USD", frommoney: "EUR", status: 0 }) }
            var transfer = { msgtype: HMessageType.Transfer, sendflag: HSendflag.Send,
                             remark: JSON.stringify({ transferurl: encodeURIComponent("vorda://transfer?id=t9&total=25&moneyname=USD") }) }
            return [
                { tag: "exchange, English", language: HLanguage.EN_US, fields: exchange, child: "HMessageQuickExchange",
                  lines: ["Quick exchange 10 USD", "Mia launched a flash exchange (Pay EUR)"] },
                { tag: "exchange, Chinese", language: HLanguage.ZH_CN, fields: exchange, child: "HMessageQuickExchange",
                  lines: ["快速兑换10 USD", "Mia发起了闪兑(支付EUR)"] },
                { tag: "own transfer, English", language: HLanguage.EN_US, fields: transfer, child: "HMessageTransfer",
                  lines: ["25 USD", "Transfer to Leo"] },
                { tag: "own transfer, Chinese", language: HLanguage.ZH_CN, fields: transfer, child: "HMessageTransfer",
                  lines: ["25 USD", "转让给Leo"] }
            ]
        }

        function test_money_card_lines(data) {
            hTranslator.setCurrentLanguage(data.language)
            root.currentName = "Leo"
            var card = findChild(row(data.fields), data.child)
            compare([card.firstLine, card.secondLine], data.lines)
            hTranslator.setCurrentLanguage(HLanguage.EN_US)
            root.currentName = ""
        }

        // The fixed menus show every entry when they open.
        function test_fixed_menus_show_their_entries_data() {
            return [
                { tag: "file open options", component: fileMenuComponent, entries: ["menuOpen", "menuOpenFolder"] },
                { tag: "notification", component: notificationMenuComponent, entries: ["menuDelNotification"] },
                { tag: "screenshot", component: screenshotMenuComponent, entries: ["menuScreenshot", "menuScreenshotHide"] }
            ]
        }

        function test_fixed_menus_show_their_entries(data) {
            var menu = createTemporaryObject(data.component, root)
            menu.open()
            tryCompare(menu, "opened", true)
            var shown = []
            for (var i = 0; i < menu.count; ++i) {
                var item = menu.itemAt(i)
                if (item.visible && item.height > 0)
                    shown.push(item.objectName)
            }
            compare(shown, data.entries)
            menu.close()
        }

        function test_no_menu_while_multi_selecting_or_with_a_drawer_data() {
            return [
                { tag: "idle", multi: false, drawer: false, opened: true },
                { tag: "multi-selecting", multi: true, drawer: false, opened: false },
                { tag: "drawer open", multi: false, drawer: true, opened: false }
            ]
        }

        function test_no_menu_while_multi_selecting_or_with_a_drawer(data) {
            var menu = createTemporaryObject(menuComponent, root)
            root.chatItemMenu = holding(menu)
            root.isMultiSelecting = data.multi
            root.isDrawerShowing = data.drawer
            var made = row({ msgtype: HMessageType.Message })
            made.rightClicked(10, 10, "hello")
            compare(menu.opened, data.opened)
            menu.close()
            root.chatItemMenu = null
            root.isMultiSelecting = false
            root.isDrawerShowing = false
        }
    }
}
