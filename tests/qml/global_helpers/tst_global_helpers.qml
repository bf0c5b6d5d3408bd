import QtQuick 2.15
import QtTest 1.2

// What the pages ask of hGlobal about files and texts, as QML sees it: the
// file bubble's icon, the paste's picture test on a "file:" URL, the
// inserted picture's size, and the decoder.
TestCase {
    name: "GlobalHelpers"

    function url(name) {
        return hGlobal.localPathToUrl(fixtureDir + "/" + name)
    }

    function test_fileIcons() {
        var prefix = "qrc:/images/session_page/files/file_icon_"
        compare(hGlobal.fileIconQrc(fixtureDir + "/voice.m4a"), prefix + "audio.png")
        compare(hGlobal.fileIconQrc(fixtureDir + "/movie.m4a"), prefix + "video.png")
        compare(hGlobal.fileIconQrc(url("voice.m4a")), prefix + "audio.png")
        compare(hGlobal.fileIconQrc("report.DOCX"), prefix + "word.png")
        compare(hGlobal.fileIconQrc("setup.exe"), prefix + "others.png")
    }

    function test_pictureOnAFileUrl() {
        verify(url("a b%#.png").indexOf("file:///") === 0)
        verify(hGlobal.mimeTypeIsImage(url("a b%#.png")))
        verify(!hGlobal.mimeTypeIsImage(url("text.png")))
        verify(!hGlobal.mimeTypeIsImage(url("missing.png")))
    }

    function test_imageSize() {
        var size = hGlobal.imageSize(url("a b%#.png"))
        compare(size.width, 40)
        compare(size.height, 30)
        size = hGlobal.imageSize(url("missing.png"))
        compare(size.width, -1)
        compare(size.height, -1)
    }

    function test_decode() {
        compare(hGlobal.decode("YWJj"), "abc")
        compare(hGlobal.decode("YQ==YWJj"), "a")
        compare(hGlobal.decode("YWJ"), "YWJ")
        compare(hGlobal.decode(hGlobal.encode("中文")), "中文")
    }
}
