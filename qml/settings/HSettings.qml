pragma Singleton
import QtQuick 2.9
import "../commons"
import "../translator"

// Constants of the interface and the conversions between the rich text of
// the inputs and the plain text of messages.
QtObject {
    id: hSettings

    readonly property int initialMember: 1
    readonly property int organizationMember: 2
    readonly property int groupMember: 4
    readonly property int emojiShowSize: 28
    readonly property int titleBarAreaHeight: 52
    readonly property int sessionInfoItemWidth: 280
    readonly property int sessionInfoMaximumWidth: 350
    readonly property int popMargins: hGlobal.isSystemWin7 ? 1 : 5
    readonly property int popRadius: hGlobal.isSystemWin7 ? 2 : 5
    readonly property color indicatorColor: "#F1DA08"
    readonly property bool sendFileIsAllowed: true
    readonly property bool banSingleUserIsAllowed: true
    readonly property bool groupRemoveInactiveIsAllowed: true
    readonly property int insertPictureMaxSize: 80
    readonly property var atSomeoneRegexp: /@([^\u00a0]*)?\s/g
    // A web address inside a text, and a whole text that is one (the group
    // address ban reads them; the links of messages come from hGlobal).
    readonly property var strRegex: /(https?:\/\/)?[-a-zA-Z0-9@:%._\+~#=\/]{2,256}\.[a-z]{2,6}\b([-a-zA-Z0-9@:%_\+.~#?&//=\/]*)/gi
    // Without the global flag: a test() keeps no position between calls, so
    // asking twice about one text gives one answer.
    readonly property var textRegExp: new RegExp(strRegex.source, "i")
    readonly property var strRegex1: /^[-a-zA-Z0-9@:%._\+~#=\/]{2,256}\.[a-z]{2,6}\b([-a-zA-Z0-9@:%_\+.~#?&//=\/]*)$/
    readonly property var textRegExp1: new RegExp(strRegex1)
    readonly property var emailPattern: /^[a-zA-Z0-9._-]+@[a-zA-Z0-9.-]+\.[a-zA-Z]{2,6}$/
    readonly property var emailRegExp: new RegExp(emailPattern)
    // The unit after a coin's name on a quotes card.
    readonly property string quotesUnit: "/USD"
    readonly property string mapWebUri: "https://map.vorda.chat/marker?position="
    readonly property HEmojiListModel emojiListModel: HEmojiListModel {}
    readonly property var emojiVordaGifNames: hGlobal.getEmojiVordaGifNames()
    readonly property var emojiVordaGifOnlyNames: hGlobal.getEmojiVordaGifOnlyNames()
    readonly property string none: "NONE"
    readonly property string nomore: "NOMORE"
    readonly property string translation: "TRANSLATION"
    readonly property string noMorePromptsNextTimeSyncToImageClicked: "noMorePromptsNextTimeSyncToImageClicked"
    readonly property string atSomebodyProviderStarts: "image://mentionedName/"
    readonly property string optypeRemark: "optype"
    readonly property string addfriendNotify: "addfriend"
    readonly property string addfriendNotifyLink: "vordachat:addfriendnotify"
    readonly property string recallReeditLink: "vordachat:recallreedit"
    property HMap __recallMap: HMap {}
    // The pictures getInsertPictureHtmlText put into an input: the only
    // local files a message may send.
    property HMap __insertedPictures: HMap {}
    // The clock of every time text: the global helper's (tests replace it),
    // read again each minute so that shown days turn over at midnight.
    property double nowMs: hGlobal.nowMs()
    property Timer __nowTimer: Timer {
        interval: 60000
        repeat: true
        running: true
        onTriggered: hSettings.refreshNow()
    }

    function refreshNow() {
        nowMs = hGlobal.nowMs()
    }

    // The calendar day of now and of the day before, for the last now that
    // dayTimeText was asked with: every row of a list asks with the same
    // now, and each field read from a local date converts its time zone.
    readonly property var __nowDays: ({ now: NaN })

    // A send time ("yyyy-MM-dd hh:mm:ss", local) as the lists show it at
    // now (ms): "hh:mm" today, the word for yesterday when it was yesterday
    // within this year, "MM-dd" on another day of this year, "yyyy-M-d" in
    // another year; "" for a time in another form.
    function dayTimeText(sendtime, now) {
        var parts = /^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2})/.exec(String(sendtime))
        if (!parts)
            return ""
        var days = __nowDays
        if (days.now !== now) {
            var today = new Date(now)
            var yesterday = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1)
            days.year = today.getFullYear()
            days.month = today.getMonth()
            days.date = today.getDate()
            days.yesterdayYear = yesterday.getFullYear()
            days.yesterdayMonth = yesterday.getMonth()
            days.yesterdayDate = yesterday.getDate()
            days.now = now
        }
        var sent = new Date(Number(parts[1]), Number(parts[2]) - 1, Number(parts[3]))
        var year = sent.getFullYear()
        var month = sent.getMonth()
        var date = sent.getDate()
        if (year !== days.year)
            return year + "-" + (month + 1) + "-" + date
        if (month === days.month && date === days.date)
            return parts[4] + ":" + parts[5]
        if (days.yesterdayYear === year && days.yesterdayMonth === month && days.yesterdayDate === date)
            return HTr.yesterday
        return parts[2] + "-" + parts[3]
    }

    function startsWith(source, prefix) {
        return String(source).substring(0, prefix.length).toLowerCase() === String(prefix).toLowerCase()
    }

    function endsWith(source, suffix) {
        var position = source.length - suffix.length
        return position >= 0 && source.indexOf(suffix, position) === position
    }

    function endsWidthGif(source) {
        return endsWith(String(source).toLowerCase(), ".gif")
    }

    function padZero(num, digits) {
        var text = String(num)
        while (text.length < digits)
            text = "0" + text
        return text
    }

    function twoDigitsPadZero(num) {
        return padZero(num, 2)
    }

    function threeDigitsPadZero(num) {
        return padZero(num, 3)
    }

    function getInsertPictureHtmlText(pictureFileName) {
        var size = hGlobal.imageSize(pictureFileName)
        var width = size.width
        var height = size.height
        if (Math.max(width, height) > insertPictureMaxSize) {
            if (width >= height) {
                height = insertPictureMaxSize * height / width
                width = insertPictureMaxSize
            } else {
                width = insertPictureMaxSize * width / height
                height = insertPictureMaxSize
            }
        }
        var source = String(pictureFileName).indexOf("file:///") === 0
                ? String(pictureFileName) : String(hGlobal.localPathToUrl(pictureFileName))
        __insertedPictures.put(source, true)
        return "<img src=\"" + source + "\" height=\"" + height + "\" width=\"" + width + "\" />"
    }

    function getQrcUrlByName(name) {
        return emojiListModel.getQrcUrlByName(name)
    }

    function getQrcUrlByGifName(name) {
        return emojiListModel.getQrcUrlByGifName(name)
    }

    function getEmojiTextByFormatText(name) {
        return emojiListModel.getEmojiTextByFormatText(name)
    }

    // A list row's fields as a plain object, each key of fields taken from
    // the row (the value in fields where the row lacks it or there is no
    // row). A delegate that binds to this follows every field and never
    // reads a row object that its model has just deleted.
    // Each field of the row is read once: a read of a row object's
    // property is a lookup by name and a dependency of the binding.
    function plainRow(row, fields) {
        var copy = {}
        for (var key in fields) {
            var value = row ? row[key] : undefined
            copy[key] = value !== undefined ? value : fields[key]
        }
        return copy
    }

    // A message text as one line of a list: trimmed, every emoji code in
    // square brackets replaced by its display text.
    function emojiCodesAsText(content) {
        return String(content).trim().replace(/\[[^\[\]]*\]/g, function(code) {
            return getEmojiTextByFormatText(code)
        })
    }

    function getHtmlTextByName(name) {
        var picture = getQrcUrlByName(name)
        if (picture === "")
            return name
        return "<img src=\"" + picture + "\" height=\"" + emojiShowSize + "\" width=\"" + emojiShowSize + "\" />"
    }

    // Someone else's text for rich text: the characters markup reads become
    // the entities both StyledText and RichText read ("&#039;" is not one of
    // StyledText's: an apostrophe would vanish). The double quote is escaped
    // for attributes, which are therefore always written in double quotes.
    function replacePlainCharToHtml(str) {
        return String(str).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                .replace(/"/g, "&quot;")
    }

    function spanLineBreak(text) {
        return "<span style=\"white-space: pre-wrap\">" + text + "</span>"
    }

    function plainTextToHtmlText(showTextObject, plainText, isSend) {
        return plainTextToHtmlTextBase(showTextObject, plainText, isSend, true)
    }

    // A plain piece of message text as rich text, markup escaped. Blanks stay
    // ordinary spaces (the pre-wrap span keeps them), so lines break between
    // words; a no-break space would glue a whole text into one word.
    function escapedPiece(text) {
        return replacePlainCharToHtml(text)
    }

    // A link of a message text (target checked by hGlobal.textLinks).
    function linkHtml(showTextObject, match, target, isSend) {
        var hovered = showTextObject !== null && showTextObject !== undefined && showTextObject.hoveredLink === target
        var color = hovered ? (isSend ? "#FAE100" : "#00E09C") : (isSend ? "#FFF505" : "#00D091")
        return "<a href=\"" + replacePlainCharToHtml(target) + "\" style=\"color:" + color + ";text-decoration:"
                + (hovered ? "underline" : "none") + "\">" + replacePlainCharToHtml(match) + "</a>"
    }

    // Links are found in the raw text, so a query's "&" stays part of its
    // address; the runs between and the links are escaped afterwards.
    function plainTextToHtmlTextBase(showTextObject, plainText, isSend, doUrl) {
        if (plainText === undefined || plainText === null || plainText === "")
            return ""
        var text = String(plainText)
        var html = ""
        if (doUrl) {
            var runs = hGlobal.textLinks(text)
            for (var i = 0; i < runs.length; ++i)
                html += runs[i].link === "" ? escapedPiece(runs[i].text)
                                            : linkHtml(showTextObject, runs[i].text, runs[i].link, isSend)
        } else {
            html = escapedPiece(text)
        }
        html = html.replace(/\[(.+?)\]/g, function(token) {
            var picture = getQrcUrlByName(token)
            if (picture === "")
                return token
            return "<img src='" + picture + "' height='" + emojiShowSize + "' width='" + emojiShowSize + "' />"
        })
        return spanLineBreak(html)
    }

    // The local path of a file URL, as QUrl::toLocalFile gives it.
    function localFileOf(url) {
        var path = decodeURIComponent(String(url).substring("file://".length))
        return /^\/[A-Za-z]:\//.test(path) ? path.substring(1) : path
    }

    // With sendImage, the pictures the input inserted go to
    // hGlobal.sendPicture, or into the array pictures when one is given.
    function htmlTextToPlainTextCommon(htmlText, sendImage, isDrafts, pictures) {
        if (htmlText === undefined)
            return ""
        var result = String(htmlText).replace(/<img[\s\S]*?src="([^"]*)"[\s\S]*?\/>/gi, function(element, address) {
            if (address.indexOf("file:///") === 0) {
                if (sendImage) {
                    var source = address.replace(/&amp;/g, "&")
                    if (!__insertedPictures.containsKey(source))
                        return ""
                    if (pictures)
                        pictures.push(localFileOf(source))
                    else
                        hGlobal.sendPicture(localFileOf(source))
                    return ""
                }
                return isDrafts ? "[" + HTr.picture + "]" : element
            }
            if (address.indexOf(atSomebodyProviderStarts) === 0)
                return "@" + hGlobal.atName(address.substring(atSomebodyProviderStarts.length)) + " "
            var name = emojiListModel.getNameByQrcUrl(address)
            if (name !== "")
                return isDrafts ? "[" + HTr.emoticon + "]" : name
            return element
        })
        if (sendImage || isDrafts)
            return hGlobal.htmlTextToPlainText(result)
        return result
    }

    function htmlTextToPlainText(htmlText) {
        return htmlTextToPlainTextCommon(htmlText, true, false)
    }

    // The message text of an input and the local paths of the pictures it
    // inserted, nothing sent: the caller sends them once the text passed its
    // checks.
    function htmlTextToPlainTextAndPictures(htmlText) {
        var pictures = []
        var text = htmlTextToPlainTextCommon(htmlText, true, false, pictures)
        return { "text": text, "pictures": pictures }
    }

    function htmlTextToPlainTextBase(htmlText, sendImage) {
        return htmlTextToPlainTextCommon(htmlText, sendImage, false)
    }

    function htmlTextToPlainDraftsText(htmlText) {
        return htmlTextToPlainTextCommon(htmlText, false, true)
    }

    function containsVordaChatEmoji(txt) {
        var tokens = String(txt).match(/\[(.+?)\]/g) || []
        for (var i = 0; i < tokens.length; ++i) {
            if (getQrcUrlByName(tokens[i]) !== "")
                return true
        }
        return false
    }

    // Whether ancestor is item or holds it, through the items' parents.
    function isWithin(item, ancestor) {
        for (var at = item; at; at = at.parent) {
            if (at === ancestor)
                return true
        }
        return false
    }

    function recallMapKey(modelId) {
        return sessionManager.currentSessionId + "_" + modelId
    }

    function addToRecallMap(modelId, copyText) {
        __recallMap.put(recallMapKey(modelId), copyText)
    }

    function removeFromRecallMap(modelId) {
        __recallMap.remove(recallMapKey(modelId))
    }

    function getValueFromRecallMap(modelId) {
        return __recallMap.value(recallMapKey(modelId))
    }

    function recallMapContainsKey(modelId) {
        return __recallMap.containsKey(recallMapKey(modelId))
    }

    function timeLeft(seconds) {
        if (seconds === 0)
            return ""
        if (seconds <= 60)
            return twoDigitsPadZero(seconds) + HTr.secondUnit
        if (seconds <= 3600)
            return twoDigitsPadZero(Math.floor(seconds / 60)) + ":" + twoDigitsPadZero(seconds % 60)
        return twoDigitsPadZero(Math.floor(seconds / 3600)) + ":" + twoDigitsPadZero(Math.floor(seconds % 3600 / 60))
    }

    function getUrlVars(url) {
        var vars = {}
        String(url).replace(/[?&]+([^=&]+)=([^&]*)/gi, function(whole, key, value) {
            vars[key] = value
        })
        return vars
    }

    // The parameter's value when the query has it as a key; the default
    // otherwise, also when its name only occurs elsewhere in the address.
    function getUrlParamValue(url, parameter, defaultvalue) {
        var vars = getUrlVars(url)
        return Object.prototype.hasOwnProperty.call(vars, parameter) ? vars[parameter] : defaultvalue
    }

    function isJson(str) {
        try {
            JSON.parse(str)
        } catch (error) {
            return false
        }
        return true
    }
}
