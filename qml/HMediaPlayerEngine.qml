import QtQuick 2.9
import QtMultimedia 5.8

// The media engine of the chat page's player, made at its first play.
MediaPlayer {
}
