// Names and texts from other people holding markup, and whether a label lays
// such a text out as the characters it holds. Rich text would draw "<b>" as
// bold, "<a href>" as a link and "<img src>" as a (fetched) picture; each
// takes another width than its characters, so the label's lines and extent
// are compared with a plain-text twin of the same font, width and wrapping.

var remoteNames = [
    { tag: "bold", name: "<b>Ann</b> Lee" },
    { tag: "link", name: "<a href=\"http://127.0.0.1:9/x\">Ann</a> Lee" },
    { tag: "picture", name: "<img src=\"http://127.0.0.1:9/ann.png\" width=\"90\" height=\"90\">Ann Lee" }
]

function layoutOf(label) {
    return label.lineCount + " lines, " + label.contentWidth + " x " + label.contentHeight
}

function plainLayoutOf(label) {
    var twin = Qt.createQmlObject("import QtQuick 2.9; Text { visible: false; textFormat: Text.PlainText }",
                                  label.parent, "plainTwin")
    twin.font = label.font
    twin.wrapMode = label.wrapMode
    twin.elide = label.elide
    twin.width = label.width
    twin.text = label.text
    var layout = layoutOf(twin)
    twin.destroy()
    return layout
}
