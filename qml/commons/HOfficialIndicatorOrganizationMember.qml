import QtQuick 2.9

// The corner mark of an organization member, by the enclosing authtype.
HImageBase {
    readonly property var pictures: [
        ["qrc:/images/session_page/personal_indicatori.png", 36, 36],
        ["qrc:/images/head/corner_v_gold.png", 40, 40],
        ["qrc:/images/head/corner_v_diamond.png", 40, 38],
        ["qrc:/images/head/corner_v_black.png", 40, 40],
        ["qrc:/images/head/corner_v_small_flame.png", 40, 40]
    ]
    readonly property var picture: authtype >= 0 && authtype < pictures.length ? pictures[authtype] : ["", 40, 40]

    width: 20
    height: 20
    source: picture[0]
    sourceSize: Qt.size(picture[1], picture[2])
}
