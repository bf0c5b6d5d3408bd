import QtQuick 2.9
import HTranslator 1.0
import "../translator"

// The emoji table: 60 named emoji (English and Chinese names, the Chinese
// form being what messages carry) and three maps of numbered stickers.
ListModel {
    id: emojiListModel

    // English name, picture stem, Chinese name.
    readonly property var emojiTable: [
        ["beating", "aida", "挨打"],
        ["Arrogance", "aoman", "傲慢"],
        ["despise", "bishi", "鄙视"],
        ["ShutUp", "bizui", "闭嘴"],
        ["avarice", "caimi", "财迷"],
        ["WipePerspiration", "chahan", "擦汗"],
        ["BigRedLip", "dahongchun", "大红唇"],
        ["BigLaugh", "daxiao", "大笑"],
        ["Proud", "deyi", "得意"],
        ["daze", "fadai", "发呆"],
        ["ThrowKiss", "feiwen", "飞吻"],
        ["Struggle", "fendou", "奋斗"],
        ["Anger", "fennu", "愤怒"],
        ["embarrassed", "ganga", "尴尬"],
        ["Shy", "haixiu", "害羞"],
        ["ASERE", "heiha", "嘿哈"],
        ["smirk", "jianxiao", "奸笑"],
        ["false", "jianzha", "奸诈"],
        ["Hunger", "jie", "饥饿"],
        ["Panic", "jingkong", "惊恐"],
        ["Frightened", "jingxia", "惊吓"],
        ["wit", "jizhi", "机智"],
        ["happy", "kaixin", "开心"],
        ["nose-picking", "koubizi", "抠鼻子"],
        ["Cry", "ku", "哭"],
        ["Skeleton", "kulou", "骷髅"],
        ["Trapped", "kun", "困"],
        ["ColdSweat", "lenghan", "冷汗"],
        ["Blush", "lianhong", "脸红"],
        ["Sweat", "liuhan", "流汗"],
        ["ActingCute", "maimeng", "卖萌"],
        ["Abuse", "manma", "谩骂"],
        ["BeGrieved", "nanguo", "难过"],
        ["Vomiting", "outu", "呕吐"],
        ["Knock", "qiaoda", "敲打"],
        ["Kiss", "qinqin", "亲亲"],
        ["Embarrassing", "qiudale", "糗大了"],
        ["Saucy", "se", "色"],
        ["SpecialVexed", "shenfangou", "神烦狗"],
        ["Angry", "shengqi", "生气"],
        ["Sleep", "shuijiao", "睡觉"],
        ["sorry", "sorry", "抱歉"],
        ["Failure", "suai", "衰"],
        ["mischief", "taoqi", "淘气"],
        ["Naughty", "tiaopi", "调皮"],
        ["surrender", "touxiang", "投降"],
        ["SecretlyLaugh", "touxiao", "偷笑"],
        ["VomitingBlood", "tuxue", "吐血"],
        ["Injustice", "weiqu", "委屈"],
        ["Smile", "weixiao", "微笑"],
        ["facepalm", "wulian", "捂脸"],
        ["boring", "wuliao", "无聊"],
        ["speechless", "wuyu", "无语"],
        ["Laugh", "xiao", "笑"],
        ["SHH", "xiaoshengdian", "小声点"],
        ["Insidious", "yinxian", "阴险"],
        ["Doubt", "yiwen", "疑问"],
        ["Dizzy", "yun", "晕"],
        ["Goodbye", "zaijian", "再见"],
        ["frown", "zhoumei", "皱眉"]
    ]
    property HMap qEmojiMap: HMap {}
    property HMap qEmojiGifMap: HMap {}
    property HMap qEmojiZodoriz: HMap {}

    function pad(num, digits) {
        var text = String(num)
        while (text.length < digits)
            text = "0" + text
        return text
    }

    function translatedName(english, chinese) {
        return qsTr(english, chinese) + hTranslator.i18n
    }

    function elementContaining(name) {
        for (var i = 0; i < count; ++i) {
            if (get(i).translator.indexOf(name) !== -1)
                return get(i)
        }
        return null
    }

    function getQrcUrlByName(name) {
        var element = elementContaining(name)
        if (element !== null)
            return element.emoji
        return qEmojiMap.containsKey(name) ? qEmojiMap.value(name) : ""
    }

    // English shows the English form; every other language the Chinese one,
    // the only other form the table has.
    function getEmojiTextByFormatText(name) {
        var element = elementContaining(name)
        if (element !== null)
            return element.translator.split("&&")[hTranslator.language === HLanguage.EN_US ? HLanguage.EN_US
                                                                                             : HLanguage.ZH_CN]
        if (qEmojiMap.containsKey(name))
            return "[" + HTr.emoticon + "]"
        return name
    }

    function getQrcUrlByGifName(name) {
        if (qEmojiGifMap.containsKey(name))
            return qEmojiGifMap.value(name)
        if (qEmojiZodoriz.containsKey(name))
            return qEmojiZodoriz.value(name)
        var index = hGlobal.getEmojiVordaGifOnlyNames().indexOf(name)
        if (index !== -1)
            return "qrc" + hGlobal.getEmojiVordaGifNames()[index]
        return ""
    }

    function getNameByQrcUrl(qrcUrl) {
        for (var i = 0; i < count; ++i) {
            if (get(i).emoji === qrcUrl)
                return get(i).translator.split("&&")[HLanguage.ZH_CN]
        }
        var key = qEmojiMap.key(qrcUrl)
        return key === null ? "" : key
    }

    Component.onCompleted: {
        for (var i = 0; i < emojiTable.length; ++i) {
            var row = emojiTable[i]
            append({ "translator": "[" + row[0] + "]&&[" + row[2] + "]", "name": translatedName(row[0], row[2]),
                     "emoji": "qrc:/images/emoji/emoji_" + row[1] + ".png" })
        }
        for (var q = 0; q <= 170; ++q)
            qEmojiMap.put("[q_" + pad(q, 3) + "]", "qrc:/images/emoji/faces/q_" + pad(q, 3) + ".png")
        for (var g = 1; g <= 70; ++g)
            qEmojiGifMap.put("emotion_gif_" + pad(g, 3),
                             "qrc:/images/emoji/stickers/emotion_gif_" + pad(g, 3) + ".png")
        for (var z = 1; z <= 27; ++z)
            qEmojiZodoriz.put("v" + pad(z, 2), "qrc:/images/emoji/zodiac/v" + pad(z, 2) + ".png")
    }

    // Names follow the language; the table itself never changes.
    property Connections languageConnections: Connections {
        target: hTranslator
        ignoreUnknownSignals: true
        function onCurrentLanguageChanged() {
            for (var i = 0; i < emojiListModel.count && i < emojiTable.length; ++i)
                emojiListModel.setProperty(i, "name", translatedName(emojiTable[i][0], emojiTable[i][2]))
        }
    }
}
