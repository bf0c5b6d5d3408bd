import QtQuick 2.9

// The one player of the chat page; also opens pictures, videos, web pages
// and files with the desktop's handlers, each through hGlobal's one checked
// opening of its kind (openLink for addresses, openLocalFile for received
// files). The media engine behind it (the multimedia module and its back
// end, slow to start) is made at the first play, so the main window opens
// without it and a session that plays nothing never starts it.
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

    // A picture opens only under a picture's name.
    function doOpenImage(imageUrl) {
        if (hGlobal.isImage(imageUrl))
            hGlobal.openLocalFile(imageUrl)
    }

    function doOpenVideo(videoUrl) {
        hGlobal.openLocalFile(videoUrl)
    }

    function doOpenWebUrl(webUrl) {
        hGlobal.openLink(webUrl)
    }

    function doOpenFile(fileUrl) {
        hGlobal.openLocalFile(fileUrl)
    }
}
