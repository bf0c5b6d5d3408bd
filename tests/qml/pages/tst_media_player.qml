import QtQuick 2.9
import QtTest 1.2

// The chat page's shared player: its media engine is made at the first play
// only (a main window that plays nothing never starts the multimedia back
// end), and then the engine's state reaches the rows through the player.
TestCase {
    id: testCase
    name: "MediaPlayer"
    // Started once the file's creation has ended, so that a binding's error
    // is reported during the function that caused it.
    when: false
    Component.onCompleted: Qt.callLater(function() { testCase.when = true })

    property var player: null

    Component {
        id: spyComponent
        SignalSpy {}
    }

    // One second of 8-bit mono silence at 8 kHz.
    function silenceWav() {
        var header = "52494646" + "641f0000" + "57415645" + "666d7420" + "10000000" + "0100" + "0100"
                + "401f0000" + "401f0000" + "0100" + "0800" + "64617461" + "401f0000"
        var samples = ""
        for (var i = 0; i < 8000; ++i)
            samples += "80"
        return header + samples
    }

    function init() {
        player = Qt.createComponent("qrc:/qml/HGlobalQMLMediaPlayer.qml").createObject(testCase)
        verify(player !== null)
    }

    function cleanup() {
        player.destroy()
        player = null
    }

    function test_a_player_that_played_nothing_has_no_engine() {
        player.source = "file:///nowhere/a.wav"
        player.pause()
        player.stop()
        compare(player.engine, null)
        compare(player.playbackState, 0)
        compare(player.position, 0)
        compare(player.duration, 0)
    }

    function test_the_first_play_makes_the_engine_and_its_state_reaches_the_player() {
        var started = createTemporaryObject(spyComponent, testCase, { target: player, signalName: "playing" })
        player.source = testSupport.fileUrl(testSupport.writeFixture("silence.wav", silenceWav()))
        player.doPlay()
        verify(player.engine !== null)
        compare(player.engine.source, player.source)
        tryCompare(player, "playbackState", 1, 10000, player.errorString)
        compare(started.count, 1)
        player.stop()
        compare(player.playbackState, 0)
    }
}
