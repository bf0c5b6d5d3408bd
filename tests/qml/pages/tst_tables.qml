import QtQuick 2.9
import QtTest 1.2
import HTranslator 1.0
import "qrc:/qml/settings"
import "qrc:/qml/translator"
import "qrc:/qml/commons"

// The interface's texts and tables: language switches, the conversions
// between message text and rich text, and the small helpers.
TestCase {
    id: testCase
    name: "Tables"
    // Started once the file's creation has ended, so that a binding's error
    // is reported during the function that caused it.
    when: false
    Component.onCompleted: Qt.callLater(function() { testCase.when = true })

    function cleanup() {
        hTranslator.setCurrentLanguage(HLanguage.EN_US)
    }

    function test_texts_follow_the_language_data() {
        return [
            { tag: "English", language: HLanguage.EN_US, loadMore: "View more", login: "Login", ok: "OK",
              noGroupIntro: "This group manager is lazy and leaves nothing...", noIntro: "no intro" },
            { tag: "Simplified Chinese", language: HLanguage.ZH_CN, loadMore: "查看 更多", login: "登  录", ok: "确定",
              noGroupIntro: "这个群管理员很懒，什么都没有留下...", noIntro: "暂无简介" },
            { tag: "Traditional Chinese", language: HLanguage.ZH_TW, loadMore: "檢視 更多", login: "登  入", ok: "確定",
              noGroupIntro: "這個群管理員很懶，什麼都沒有留下...", noIntro: "暫無簡介" }
        ]
    }

    function test_texts_follow_the_language(data) {
        hTranslator.setCurrentLanguage(data.language)
        compare(HTr.loadMore, data.loadMore)
        compare(HTr.login, data.login)
        compare(HTr.ok, data.ok)
        // What an empty introduction shows reads as no introduction, never
        // as one of some group or person.
        compare(HTr.lazyGroupManager, data.noGroupIntro)
        compare(HTr.lazyUser, data.noIntro)
        compare(HTr.vordaPay, "Vorda Pay")
    }

    // The chat input's hint names the wrapping key by this system's name.
    function test_the_send_hint_names_this_systems_wrapping_key() {
        var key = Qt.platform.os === "osx" ? "Command + Enter" : "Ctrl + Enter"
        verify(HTr.sendTip.indexOf(key) !== -1, HTr.sendTip)
    }

    function test_functions_fill_their_templates() {
        hTranslator.setCurrentLanguage(HLanguage.ZH_CN)
        compare(HTr.membersCount(5), "成员: 5人")
        compare(HTr.historiesTitle("Ann", "G"), "你在群聊 G 中盯住了 Ann")
        hTranslator.setCurrentLanguage(HLanguage.EN_US)
        compare(HTr.addMemberDuplicate("Ann", "G", 2),
                "The group administrator has enabled the cross-group repeat member forbidden setting. Ann etc. needs to exit the group \"G\" first and then enter the current group.")
        compare(HTr.addMemberDuplicate("Ann", "G", 1),
                "The group administrator has enabled the cross-group repeat member forbidden setting. Ann needs to exit the group \"G\" first and then enter the current group.")
    }

    function test_time_left_data() {
        return [
            { tag: "zero", seconds: 0, text: "" },
            { tag: "seconds", seconds: 59, text: "59s" },
            { tag: "minutes", seconds: 61, text: "01:01" },
            { tag: "hours", seconds: 3661, text: "01:01" }
        ]
    }

    function test_time_left(data) {
        compare(HSettings.timeLeft(data.seconds), data.text)
    }

    function test_message_text_to_rich_text_data() {
        var span = function(inner) { return "<span style=\"white-space: pre-wrap\">" + inner + "</span>" }
        var link = function(href, text) {
            return "<a href=\"" + href + "\" style=\"color:#00D091;text-decoration:none\">" + text + "</a>"
        }
        return [
            { tag: "empty", text: "", html: "" },
            { tag: "less-than", text: "a<b", html: span("a&lt;b") },
            { tag: "blanks", text: "a  b", html: span("a  b") },
            { tag: "bare host", text: "vorda.chat", html: span(link("http://vorda.chat", "vorda.chat")) },
            { tag: "query with ampersand", text: "ab.com/?x=1&y=2 ok",
              html: span(link("http://ab.com/?x=1&amp;y=2", "ab.com/?x=1&amp;y=2") + " ok") },
            { tag: "mail", text: "me@vorda.chat", html: span(link("mailto:me@vorda.chat", "me@vorda.chat")) },
            { tag: "address in capitals", text: "Example.COM", html: span(link("http://example.com", "Example.COM")) },
            { tag: "local file stays text", text: "FILE:///C:/Users/me/Downloads/run.EXE",
              html: span("FILE:///C:/Users/me/Downloads/run.EXE") },
            { tag: "network share stays text", text: "SMB://host.example/x.EXE", html: span("SMB://host.example/x.EXE") },
            { tag: "markup from the sender", text: "<a href='file:///x'>x</a>",
              html: span("&lt;a href='file:///x'&gt;x&lt;/a&gt;") },
            { tag: "apostrophe", text: "O'Brien's", html: span("O'Brien's") },
            { tag: "address inside a word stays text", text: "vorda.chat's", html: span("vorda.chat's") },
            { tag: "Chinese running into an address", text: "请看https://vorda.chat。",
              html: span("请看" + link("https://vorda.chat", "https://vorda.chat") + "。") },
            { tag: "emoji", text: "[挨打]",
              html: span("<img src='qrc:/images/emoji/emoji_aida.png' height='28' width='28' />") },
            { tag: "no emoji", text: "[word]", html: span("[word]") }
        ]
    }

    function test_message_text_to_rich_text(data) {
        compare(HSettings.plainTextToHtmlText({ hoveredLink: "" }, data.text, false), data.html)
    }

    function test_emoji_lookups() {
        compare(HSettings.getQrcUrlByName("[beating]"), "qrc:/images/emoji/emoji_aida.png")
        compare(HSettings.getQrcUrlByName("[挨打]"), "qrc:/images/emoji/emoji_aida.png")
        compare(HSettings.getQrcUrlByName("[q_007]"), "qrc:/images/emoji/faces/q_007.png")
        compare(HSettings.getQrcUrlByName("[nothing]"), "")
        compare(HSettings.emojiListModel.count, 60)
        var languages = [HLanguage.EN_US, HLanguage.ZH_CN, HLanguage.ZH_TW, HLanguage.KO_KR]
        var forms = ["[beating]", "[挨打]", "[挨打]", "[挨打]"]
        for (var i = 0; i < languages.length; ++i) {
            hTranslator.setCurrentLanguage(languages[i])
            compare(HSettings.emojiListModel.getNameByQrcUrl("qrc:/images/emoji/emoji_aida.png"), "[挨打]")
            compare(HSettings.getEmojiTextByFormatText("[挨打]"), forms[i], "language " + languages[i])
        }
        compare(HSettings.getQrcUrlByGifName("emotion_gif_001"),
                "qrc:/images/emoji/stickers/emotion_gif_001.png")
        compare(HSettings.getQrcUrlByGifName("v27"), "qrc:/images/emoji/zodiac/v27.png")
    }

    function test_helpers_data() {
        return [
            { tag: "ends with", value: HSettings.endsWith("file.gif", ".gif"), expected: true },
            { tag: "longer suffix", value: HSettings.endsWith("ab", "xab"), expected: false },
            { tag: "suffix one longer than a match", value: HSettings.endsWith("b", "ab"), expected: false },
            { tag: "gif any case", value: HSettings.endsWidthGif("A.GIF"), expected: true },
            { tag: "starts with any case", value: HSettings.startsWith("HTTP://x", "http://"), expected: true },
            { tag: "url parameter", value: HSettings.getUrlParamValue("https://h/p?x=1&y=2", "y", 0), expected: "2" },
            { tag: "absent parameter", value: HSettings.getUrlParamValue("https://h/p?x=1", "z", 0), expected: 0 },
            { tag: "name only in the path", value: HSettings.getUrlParamValue("https://h/y?x=1", "y", 0), expected: 0 },
            { tag: "json brace", value: HSettings.isJson("{"), expected: false },
            { tag: "json number", value: HSettings.isJson("5"), expected: true },
            { tag: "padding", value: HSettings.threeDigitsPadZero(7), expected: "007" }
        ]
    }

    function test_helpers(data) {
        compare(data.value, data.expected)
    }

    function test_address_checks_answer_the_same_every_time() {
        for (var i = 0; i < 3; ++i) {
            verify(HSettings.textRegExp.test("see vorda.chat now"), "check " + i)
            verify(HSettings.textRegExp1.test("vorda.chat"), "whole check " + i)
        }
    }

    function test_map() {
        var map = Qt.createComponent("qrc:/qml/commons/HMap.qml").createObject(testCase)
        verify(map.isEmpty())
        map.put("a", 1)
        map.put("b", 2)
        compare(map.size(), 2)
        compare(map.key(2), "b")
        compare(map.key(3), null)
        verify(map.containsValue(1))
        verify(!map.containsKey("toString"), "inherited names are no keys")
        compare(map.value("toString"), undefined)
        map.remove("a")
        compare(map.keys(), ["b"])
        map.clear()
        compare(map.count(), 0)
        map.destroy()
    }

    function test_map_uri_and_markers() {
        compare(HSettings.mapWebUri.indexOf("https://"), 0)
        verify(HSettings.mapWebUri.indexOf("/marker?position=") > 0)
        verify(HSettings.addfriendNotifyLink.indexOf("http") !== 0)
        verify(HSettings.recallReeditLink.indexOf("http") !== 0)
    }

    function test_only_inserted_pictures_are_sent() {
        var sent = []
        var record = function(path) { sent.push(path) }
        hGlobal.sendPicture.connect(record)
        var picture = testSupport.writeFixture("a b.png", "89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                                                          + "1f15c4890000000d49444154789c6360000002000001e221bc330000"
                                                          + "000049454e44ae426082")
        var inserted = HSettings.getInsertPictureHtmlText(picture.toString())
        var pasted = "<img src=\"file:///etc/passwd\" />"
        HSettings.htmlTextToPlainText(inserted + pasted)
        hGlobal.sendPicture.disconnect(record)
        compare(sent.length, 1)
        compare(sent[0].substring(sent[0].length - 8), "/a b.png")
    }
}
