import QtQuick 2.9

// The crown frame of an avatar, by the enclosing crowntype.
HImageBase {
    sourceSize: Qt.size(400, 400)
    source: crowntype >= 0 && crowntype <= 4 ? "qrc:/images/head/account_head0" + crowntype + ".png" : ""
}
