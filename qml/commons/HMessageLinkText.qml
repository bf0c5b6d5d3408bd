import QtQuick 2.9
import QtQuick.Window 2.2
import "../settings"

// A centred grey system text (notices, recall notices) whose pieces come
// from others: the caller escapes them and adds only its own link, styled
// by linkHtml() after the hovered link.
Text {
    id: linkText

    readonly property real maximumWidth: Math.min((typeof listWidth !== "undefined" ? listWidth : Screen.width) * 0.7 - 20,
                                                  Screen.width / 2 - 20)

    function linkHtml(href, label) {
        var hovered = hoveredLink === href
        return "<a href=\"" + href + "\" style=\"color:" + (hovered ? "#00E09C" : "#00D091")
                + ";text-decoration:" + (hovered ? "underline" : "none") + "\">"
                + HSettings.replacePlainCharToHtml(label) + "</a>"
    }

    width: Math.min(implicitWidth, maximumWidth)
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.Wrap
    textFormat: Text.RichText
    font.pixelSize: 12
    color: "#C5C5C5"

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        cursorShape: linkText.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
