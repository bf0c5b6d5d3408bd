import QtQuick 2.9

// The one player of the chat page; also opens pictures, videos, web pages
// and files with the desktop's handlers (through hGlobal, which lets only
// web and mail addresses and existing local files through) after checking
// that a file's content is of the kind its name says. The media engine behind it (the multimedia
// module and its back end, slow to start) is made at the first play, so the
// main window opens without it and a session that plays nothing never
// starts it.
QtObject {
    id: globalQMLMediaPlayer

    property int modelId: -1
    property url source: ""
    // The engine's state and times: stopped and zero until it is made.
    readonly property int playbackState: engine !== null ? engine.playbackState : 0
    readonly property int position: engine !== null ? engine.position : 0
    readonly property int duration: engine !== null ? engine.duration : 0
    readonly property string errorString: engine !== null ? engine.errorString : ""
    property QtObject engine: null

    // Each kind a file name can claim, in the order they are checked: the
    // name test and the content test of hGlobal.
    readonly property var fileKinds: [
        ["isAudio", "mimeTypeIsAudio"],
        ["isVideo", "mimeTypeIsVideo"],
        ["isTextFile", "mimeTypeIsTextFile"],
        ["isZip", "mimeTypeIsZip"],
        ["isPages", "mimeTypeIsPages"],
        ["isNumbers", "mimeTypeIsNumbers"],
        ["isKeynote", "mimeTypeIsKeynote"],
        ["isPDF", "mimeTypeIsPDF"],
        ["isPS", "mimeTypeIsPS"],
        ["isAI", "mimeTypeIsAI"],
        ["isWordFile", "mimeTypeIsWordFile"],
        ["isExcelFile", "mimeTypeIsExcelFile"],
        ["isPPTFile", "mimeTypeIsPPTFile"],
        ["isImage", "mimeTypeIsImage"]
    ]

    signal playing()

    function madeEngine() {
        if (engine === null) {
            engine = Qt.createComponent("HMediaPlayerEngine.qml").createObject(globalQMLMediaPlayer, {
                "source": Qt.binding(function() { return globalQMLMediaPlayer.source })
            })
            engine.playing.connect(globalQMLMediaPlayer.playing)
        }
        return engine
    }

    function play() {
        madeEngine().play()
    }

    function pause() {
        if (engine !== null)
            engine.pause()
    }

    function stop() {
        if (engine !== null)
            engine.stop()
    }

    function seek(offset) {
        madeEngine().seek(offset)
    }

    function sourceModelId() {
        return modelId
    }

    function doPlay() {
        if (hGlobal.mimeTypeIsAudio(source))
            play()
        else
            hGlobal.fileFormatError()
    }

    function doOpenImage(imageUrl) {
        if (!hGlobal.isImage(imageUrl))
            return
        if (hGlobal.runsContent(imageUrl)) {
            hGlobal.showFileInFolder(imageUrl)
            return
        }
        if (hGlobal.mimeTypeIsImage(imageUrl))
            hGlobal.openLocalFile(imageUrl)
        else
            hGlobal.fileFormatError()
    }

    function doOpenVideo(videoUrl) {
        if (hGlobal.mimeTypeIsVideo(videoUrl))
            hGlobal.openLocalFile(videoUrl)
        else
            hGlobal.fileFormatError()
    }

    function doOpenWebUrl(webUrl) {
        hGlobal.openLink(webUrl)
    }

    // The kind the file's name claims (an index of fileKinds), or -1.
    function claimedKind(fileUrl) {
        for (var i = 0; i < fileKinds.length; ++i) {
            if (hGlobal[fileKinds[i][0]](fileUrl))
                return i
        }
        return -1
    }

    function contentMatches(kind, fileUrl) {
        if (hGlobal[fileKinds[kind][1]](fileUrl))
            return true
        // An audio name that holds video still opens when the name is also a
        // video name.
        return fileKinds[kind][0] === "isAudio" && hGlobal.isVideo(fileUrl) && hGlobal.mimeTypeIsVideo(fileUrl)
    }

    // Opens a file with the desktop's handler when its content matches the
    // kind its name claims; a name of no known kind (a script, a launcher, a
    // program) or of a kind whose handler runs what it holds (a page, a
    // package, an Office file with macros) is never handed to a handler: its
    // folder is shown instead.
    function doOpenFile(fileUrl) {
        try {
            if (!hGlobal.fileExists(fileUrl)) {
                hGlobal.fileIsNotExists()
                return
            }
            var kind = claimedKind(fileUrl)
            if (kind === -1 || hGlobal.runsContent(fileUrl)) {
                hGlobal.showFileInFolder(fileUrl)
                return
            }
            if (!contentMatches(kind, fileUrl)) {
                hGlobal.fileFormatError()
                return
            }
            hGlobal.openLocalFile(fileUrl)
        } catch (error) {
            console.warn(error.lineNumber + ":" + error.columnNumber + " " + error.fileName + " " + error.message)
        }
    }
}
