import QtQuick 2.9
import QtTest 1.2

// Opening a received file, picture or video: the content must be of the
// kind the name claims, and a name of no known kind (a script, a launcher)
// or of one whose handler runs what it holds (a page, a vector picture, a
// package, an old Office file) is only shown in its folder, never handed to
// the desktop's handler.
TestCase {
    id: testCase
    name: "OpenFile"
    // Started once the file's creation has ended, so that a binding's error
    // is reported during the function that caused it.
    when: false
    Component.onCompleted: Qt.callLater(function() { testCase.when = true })

    property var player: null
    property int formatErrors: 0
    property int missing: 0

    function countFormatError() {
        ++formatErrors
    }
    function countMissing() {
        ++missing
    }

    function init() {
        player = Qt.createComponent("qrc:/qml/HGlobalQMLMediaPlayer.qml").createObject(testCase)
        formatErrors = 0
        missing = 0
        testSupport.clearOpenedUrls()
        hGlobal.fileFormatError.connect(countFormatError)
        hGlobal.fileIsNotExists.connect(countMissing)
    }

    function cleanup() {
        if (player === null)
            return
        hGlobal.fileFormatError.disconnect(countFormatError)
        hGlobal.fileIsNotExists.disconnect(countMissing)
        player.destroy()
        player = null
    }

    function test_open_file_data() {
        return [
            { tag: "missing", name: "", content: "", missing: 1, formatErrors: 0, opened: false },
            { tag: "pdf name over picture bytes", name: "report.pdf", content: "%PNG%", missing: 0, formatErrors: 1, opened: false },
            { tag: "pdf", name: "report.pdf", content: "%PDF%", missing: 0, formatErrors: 0, opened: true },
            { tag: "mp3 name over video bytes", name: "song.mp3", content: "%MP4%", missing: 0, formatErrors: 1, opened: false },
            { tag: "picture name over pdf bytes", name: "photo.png", content: "%PDF%", missing: 0, formatErrors: 1, opened: false },
            { tag: "picture", name: "photo.png", content: "%PNG%", missing: 0, formatErrors: 0, opened: true },
            { tag: "script", name: "run.sh", content: "%SH%", missing: 0, formatErrors: 0, opened: false },
            { tag: "launcher", name: "x.desktop", content: "%DESKTOP%", missing: 0, formatErrors: 0, opened: false },
            { tag: "page with a script", name: "invoice.html", content: "%HTML%", missing: 0, formatErrors: 0, opened: false },
            { tag: "page in capitals", name: "INVOICE.HTM", content: "%HTML%", missing: 0, formatErrors: 0, opened: false },
            { tag: "web script", name: "tool.js", content: "%JS%", missing: 0, formatErrors: 0, opened: false },
            { tag: "package", name: "update.deb", content: "%DEB%", missing: 0, formatErrors: 0, opened: false },
            { tag: "old Word", name: "letter.doc", content: "%OLE%", missing: 0, formatErrors: 0, opened: false },
            { tag: "old Excel", name: "budget.XLS", content: "%OLE%", missing: 0, formatErrors: 0, opened: false },
            { tag: "picture message", name: "photo.png", content: "%PNG%", open: "doOpenImage", missing: 0, formatErrors: 0, opened: true },
            { tag: "vector picture message", name: "logo.svg", content: "%SVG%", open: "doOpenImage", missing: 0, formatErrors: 0, opened: false },
            { tag: "picture message of pdf bytes", name: "photo.png", content: "%PDF%", open: "doOpenImage", missing: 0, formatErrors: 1, opened: false },
            { tag: "picture message of no picture's name", name: "report.pdf", content: "%PDF%", open: "doOpenImage", missing: 0, formatErrors: 0, opened: false },
            { tag: "video message", name: "clip.mp4", content: "%MP4%", open: "doOpenVideo", missing: 0, formatErrors: 0, opened: true },
            { tag: "video message of a page", name: "invoice.html", content: "%HTML%", open: "doOpenVideo", missing: 0, formatErrors: 0, opened: false },
            { tag: "video message of a script", name: "run.sh", content: "%SH%", open: "doOpenVideo", missing: 0, formatErrors: 0, opened: false },
            { tag: "video message missing", name: "", content: "", open: "doOpenVideo", missing: 1, formatErrors: 0, opened: false }
        ]
    }

    function test_open_file(data) {
        var contents = { "%PNG%": "89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d49444154789c6360000002000001e221bc330000000049454e44ae426082", "%PDF%": "255044462d312e340a312030206f626a3c3c3e3e656e646f626a0a747261696c65723c3c3e3e0a2525454f460a", "%MP4%": "000000186674797069736f6d0000020069736f6d69736f320000000866726565", "%SH%": "23212f62696e2f73680a6563686f206f70656e65640a", "%DESKTOP%": "5b4465736b746f7020456e7472795d0a547970653d4170706c69636174696f6e0a457865633d7368202d6320276563686f206f70656e6564270a4e616d653d780a", "%HTML%": "3c21444f43545950452068746d6c3e0a3c68746d6c3e3c626f64793e3c7363726970743e646f63756d656e742e7469746c653d226f70656e6564223c2f7363726970743e3c2f626f64793e3c2f68746d6c3e0a", "%JS%": "646f63756d656e742e7469746c65203d20226f70656e6564223b0a", "%DEB%": "213c617263683e0a64656269616e2d62696e617279202020313334323934333831362020302020202020302020202020313030363434202034202020202020202020600a322e300a", "%OLE%": "d0cf11e0a1b11ae1000000000000000000000000000000000000000000000000", "%SVG%": "3c73766720786d6c6e733d22687474703a2f2f7777772e77332e6f72672f323030302f737667223e3c7363726970743e646f63756d656e742e7469746c653d226f70656e6564223c2f7363726970743e3c2f7376673e0a" }
        var path = data.name === "" ? testSupport.missingFixture("gone.pdf")
                                    : testSupport.writeFixture(data.name, contents[data.content])
        // A picture or video message hands over its file as a URL.
        if (data.open === undefined)
            player.doOpenFile(path)
        else
            player[data.open](hGlobal.localPathToUrl(path))
        compare(missing, data.missing)
        compare(formatErrors, data.formatErrors)
        var file = testSupport.fileUrl(path)
        var folder = file.substring(0, file.lastIndexOf("/"))
        if (data.opened) {
            compare(testSupport.openedUrls, [file])
            return
        }
        // Never handed to a handler; at most its folder is shown.
        for (var i = 0; i < testSupport.openedUrls.length; ++i)
            compare(testSupport.openedUrls[i], folder)
    }
}
