import QtQuick 2.9
import HGlobal 1.0
import "../component"

// A voice message: a bubble as long as the message (up to the width of a
// minute) with the play mark, or, once its speech is recognised, the text
// as a text bubble with the playback strip under it while the message is in
// the player. Beside it the recognised message's mark, the duration and,
// while the message is not here, the download spinner or the retry mark.
// A left click plays or pauses it through the shared player; a press held
// for 400 ms seeks: a red line follows the mouse and the message plays from
// there on release. A message not downloaded is downloaded instead.
Item {
    id: audio
    objectName: "HMessageAudio"

    property bool isSend: true
    readonly property int seconds: modelData && modelData.seconds !== undefined ? modelData.seconds : 0
    readonly property string audioText: modelData && modelData.audioText ? modelData.audioText : ""
    readonly property bool hasText: audioText !== ""
    readonly property int downloadState: modelData ? modelData.downloadState : HDownloadState.DownloadNone
    readonly property var player: typeof globalQMLMediaPlayer !== "undefined" ? globalQMLMediaPlayer : null
    readonly property bool loadedInPlayer: player !== null && modelData !== null && player.modelId === modelData.id
    readonly property bool playing: loadedInPlayer && player.playbackState === 1
    readonly property bool playActived: loadedInPlayer && (player.playbackState === 1 || player.playbackState === 2)
    property bool seeking: false
    property real seekX: 0
    // Where the playback and seek lines run: on the strip under a text,
    // else across the bubble.
    readonly property real lineStart: hasText ? 17 : 14
    readonly property real lineSpan: Math.max(width - 2 * lineStart, 1)
    readonly property real lineTop: hasText && textLoader.item ? textLoader.item.strip.y : 0
    readonly property real lineHeight: hasText ? 15 : 40
    readonly property string wavePicture: "qrc:/images/session_page/audio_background_" + (isSend ? "send" : "receive") + ".png"

    // 200 for a minute, two less per second short of it; longer messages
    // keep the width of a minute.
    function bubbleWidth(secs) {
        return 200 - (60 - Math.min(Math.max(secs, 0), 60)) * 2
    }

    // Puts the message into the player; false, with its download started,
    // while it is not here.
    function load() {
        if (downloadState !== HDownloadState.Downloaded) {
            if (downloadState !== HDownloadState.Downloading)
                sessionManager.downloadFile(modelData.id, modelData.fileurl, modelData.localpath)
            return false
        }
        if (!loadedInPlayer) {
            player.source = hGlobal.localPathToUrl(modelData.localpath)
            player.modelId = modelData.id
        }
        return true
    }

    function play() {
        var wasLoaded = loadedInPlayer
        if (!load())
            return
        if (wasLoaded && playing)
            player.pause()
        else
            player.doPlay()
    }

    function seekPoint(x) {
        return Math.min(Math.max(x, lineStart), lineStart + lineSpan)
    }
    function beginSeek(x) {
        if (!load())
            return
        seekX = seekPoint(x)
        seeking = true
        player.pause()
    }
    function endSeek() {
        if (!seeking)
            return
        seeking = false
        player.seek(player.duration * (seekX - lineStart) / lineSpan)
        player.doPlay()
    }

    width: bubbleFrame.width
    height: bubbleFrame.height

    // The first play of a received message marks it played.
    Connections {
        target: audio.player
        ignoreUnknownSignals: true
        function onPlaying() {
            if (audio.loadedInPlayer && modelData.playflag === 0)
                modelData.playflag = 1
        }
    }

    Item {
        id: bubbleFrame
        objectName: "audioBubble"
        width: hasText ? (textLoader.item ? textLoader.item.width : 0) : bubbleWidth(seconds)
        height: hasText ? (textLoader.item ? textLoader.item.height : 0) : 40

        Loader {
            active: !hasText
            anchors.fill: parent
            sourceComponent: HMessageBubble {
                objectName: "plainBubble"
                isSend: audio.isSend
                // The sound, tiled between the bubble's edge and the play mark.
                Image {
                    objectName: "audioWave"
                    anchors.verticalCenter: parent.verticalCenter
                    x: isSend ? 10 : 44
                    width: parent.width - 54
                    height: 15
                    fillMode: Image.TileHorizontally
                    sourceSize: Qt.size(40, 15)
                    source: audio.wavePicture
                }
                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    x: isSend ? parent.width - width - 10 : 10
                    width: 24
                    height: 24
                    sourceSize: Qt.size(24, 24)
                    source: "qrc:/images/session_page/audio_" + (playing ? "pause" : "play")
                            + (isSend ? "_send" : "_receive") + ".png"
                }
            }
        }
        Loader {
            id: textLoader
            active: hasText
            sourceComponent: HMessageAudioTextContent {
                isSend: audio.isSend
                text: audio.audioText
                showing: audio.playActived
                stripPicture: audio.wavePicture
            }
        }
        Rectangle {
            objectName: "playPosition"
            visible: opacity > 0
            opacity: loadedInPlayer && player.duration > 0 && !seeking ? 1 : 0
            Behavior on opacity {
                NumberAnimation { duration: 200 }
            }
            width: 1
            y: lineTop
            height: lineHeight
            color: "#03C087"
            x: loadedInPlayer && player.duration > 0 ? lineStart + player.position / player.duration * lineSpan : lineStart
        }
        Rectangle {
            objectName: "seekLine"
            visible: seeking
            width: 1
            y: lineTop
            height: lineHeight
            color: "#F7334B"
            x: seekX
        }
        MouseArea {
            id: audioArea
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            pressAndHoldInterval: 400
            onClicked: {
                var at = mapToGlobal(mouse.x, mouse.y)
                if (mouse.button !== Qt.RightButton) {
                    if (onTranslationSwitch(mouse))
                        textLoader.item.openTranslationSwitch()
                    else
                        audio.play()
                } else if (hasText && textLoader.item.translationVisible
                           && mouse.y > textLoader.item.messagePart.y + textLoader.item.messagePart.height
                           + textLoader.item.stripHeight + 11) {
                    translationRightClicked(at.x, at.y, "")
                } else {
                    rightClicked(at.x, at.y, "")
                }
            }
            // The translation's switch lies under this area: a click on it
            // picks another language instead of playing.
            function onTranslationSwitch(mouse) {
                if (!hasText || !textLoader.item.translationVisible)
                    return false
                var icon = textLoader.item.translationSwitch
                var at = mapToItem(icon, mouse.x, mouse.y)
                return icon.contains(at)
            }
            onPressed: {
                if (mouse.button === Qt.LeftButton && typeof pressedOutsideText === "function")
                    pressedOutsideText(audioArea, mouse.x, mouse.y)
            }
            onPressAndHold: {
                if (mouse.button === Qt.LeftButton)
                    audio.beginSeek(mouse.x)
            }
            onPositionChanged: {
                if (seeking)
                    seekX = seekPoint(mouse.x)
            }
            onReleased: audio.endSeek()
            onCanceled: audio.endSeek()
        }
    }
    Row {
        id: side
        spacing: 6
        layoutDirection: isSend ? Qt.RightToLeft : Qt.LeftToRight
        x: isSend ? -width - 10 : bubbleFrame.width + 10
        y: hasText ? bubbleFrame.height - height : (bubbleFrame.height - height) / 2
        Image {
            objectName: "audioIndicator"
            visible: hasText
            anchors.verticalCenter: parent.verticalCenter
            width: 15
            height: 15
            sourceSize: Qt.size(15, 15)
            source: hasText ? "qrc:/images/session_page/audio_indicator_" + (playing ? "pause_" : "")
                              + (isSend ? "send" : "receive") + ".png" : ""
        }
        Text {
            objectName: "audioSeconds"
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: 14
            color: "#333333"
            text: seconds + "\""
        }
        Loader {
            active: downloadState === HDownloadState.Downloading
            visible: active
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: HSendingComponent {
                objectName: "audioDownloading"
                waiting: true
            }
        }
        Loader {
            active: downloadState === HDownloadState.DownloadNone || downloadState === HDownloadState.DownloadFailed
            visible: active
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: HImageBase {
                objectName: "audioRetry"
                width: 20
                height: 20
                source: "qrc:/images/session_page/send_failed.png"
                sourceSize: Qt.size(20, 20)
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: sessionManager.downloadFile(modelData.id, modelData.fileurl, modelData.localpath)
                }
            }
        }
    }
}
