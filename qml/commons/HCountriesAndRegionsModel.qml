import QtQuick 2.9

// Countries and regions with their calling codes. translator holds the names
// in the order of HLanguage (English, simplified Chinese, traditional
// Chinese, Korean) joined by "&&"; show is whether the row passes the
// current filter.
ListModel {
    id: countriesModel

    // Shows the rows whose names or "+code" contain text, ignoring case; an
    // empty text shows every row.
    function reshow(text) {
        var needle = text.toLowerCase()
        for (var i = 0; i < count; ++i) {
            var row = get(i)
            var shown = needle === "" || row.translator.toLowerCase().indexOf(needle) >= 0
                    || ("+" + row.code).indexOf(needle) >= 0
            setProperty(i, "show", shown)
        }
    }

    Component.onCompleted: reshow("")

    ListElement { translator: "China&&中国&&中國&&중국"; code: 86; show: true }
    ListElement { translator: "Hong Kong&&中国香港&&中國香港&&홍콩"; code: 852; show: true }
    ListElement { translator: "Macao&&中国澳门&&中國澳門&&마카오"; code: 853; show: true }
    ListElement { translator: "Taiwan&&中国台湾&&中國台灣&&대만"; code: 886; show: true }
    ListElement { translator: "Singapore&&新加坡&&新加坡&&싱가포르"; code: 65; show: true }
    ListElement { translator: "Malaysia&&马来西亚&&馬來西亞&&말레이시아"; code: 60; show: true }
    ListElement { translator: "Japan&&日本&&日本&&일본"; code: 81; show: true }
    ListElement { translator: "South Korea&&韩国&&韓國&&대한민국"; code: 82; show: true }
    ListElement { translator: "United States&&美国&&美國&&미국"; code: 1; show: true }
    ListElement { translator: "United Kingdom&&英国&&英國&&영국"; code: 44; show: true }
    ListElement { translator: "Germany&&德国&&德國&&독일"; code: 49; show: true }
    ListElement { translator: "France&&法国&&法國&&프랑스"; code: 33; show: true }
    ListElement { translator: "Australia&&澳大利亚&&澳大利亞&&호주"; code: 61; show: true }
    ListElement { translator: "Thailand&&泰国&&泰國&&태국"; code: 66; show: true }
    ListElement { translator: "Vietnam&&越南&&越南&&베트남"; code: 84; show: true }
}
