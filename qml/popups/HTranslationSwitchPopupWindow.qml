import QtQuick 2.9
import "../commons"
import "../translator"

// The language a message is translated into: a flow of cells, each closing
// the picker and asking for the translation of message modelId.
HPopupWindow {
    id: translationSwitch
    objectName: "translationSwitchPopupWindow"

    property string toTr: ""
    property int modelId: 0
    // Each language's name (read again on a language switch) and its code.
    readonly property var languages: [
        { text: qsTr("Chinese simplified", "简体中文") + hTranslator.i18n, code: "zh" },
        { text: qsTr("English", "英语") + hTranslator.i18n, code: "en" },
        { text: qsTr("Japanese", "日语") + hTranslator.i18n, code: "jp" },
        { text: qsTr("Korean", "韩语") + hTranslator.i18n, code: "kor" },
        { text: qsTr("Chinese traditional", "繁体中文") + hTranslator.i18n, code: "cht" },
        { text: qsTr("French", "法语") + hTranslator.i18n, code: "fra" },
        { text: qsTr("Spanish", "西班牙语") + hTranslator.i18n, code: "spa" },
        { text: qsTr("Thai", "泰语") + hTranslator.i18n, code: "th" },
        { text: qsTr("Arabic", "阿拉伯语") + hTranslator.i18n, code: "ara" },
        { text: qsTr("Russian", "俄语") + hTranslator.i18n, code: "ru" },
        { text: qsTr("Portuguese", "葡萄牙语") + hTranslator.i18n, code: "pt" },
        { text: qsTr("German", "德语") + hTranslator.i18n, code: "de" },
        { text: qsTr("Italian", "意大利语") + hTranslator.i18n, code: "it" },
        { text: qsTr("Greek", "希腊语") + hTranslator.i18n, code: "el" },
        { text: qsTr("Dutch", "荷兰语") + hTranslator.i18n, code: "nl" },
        { text: qsTr("Polish", "波兰语") + hTranslator.i18n, code: "pl" },
        { text: qsTr("Bulgarian", "保加利亚语") + hTranslator.i18n, code: "bul" },
        { text: qsTr("Danish", "丹麦语") + hTranslator.i18n, code: "dan" },
        { text: qsTr("Finnish", "芬兰语") + hTranslator.i18n, code: "fin" },
        { text: qsTr("Estonian", "爱沙尼亚语") + hTranslator.i18n, code: "est" },
        { text: qsTr("Czech", "捷克语") + hTranslator.i18n, code: "cs" },
        { text: qsTr("Romanian", "罗马尼亚语") + hTranslator.i18n, code: "rom" },
        { text: qsTr("Swedish", "瑞典语") + hTranslator.i18n, code: "swe" },
        { text: qsTr("Vietnamese", "越南语") + hTranslator.i18n, code: "vie" },
        { text: qsTr("Hungarian", "匈牙利语") + hTranslator.i18n, code: "hun" },
        { text: qsTr("Slovenian", "斯洛文尼亚语") + hTranslator.i18n, code: "slo" }
    ]

    width: 410
    height: flow.height + 34

    Rectangle {
        anchors.fill: parent
        anchors.margins: 5
        color: "#FFFFFF"
        border.color: "#D1D1D1"

        Flow {
            id: flow
            x: 10
            y: 10
            width: parent.width - 20
            spacing: 6
            Repeater {
                model: translationSwitch.languages
                delegate: HTranslationSwitchFlowViewItem {
                    objectName: "translationCell_" + modelData.code
                    text: modelData.text
                    onClicked: {
                        translationSwitch.close()
                        sessionManager.translate(translationSwitch.modelId, "auto", modelData.code, translationSwitch.toTr)
                    }
                }
            }
        }
    }
}
