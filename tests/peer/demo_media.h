// ---- demo media ----
// What a conversation of the demo shows besides texts: a picture, a voice
// clip (two seconds of a tone, WAV), a video (two seconds of Motion JPEG in
// AVI) with its thumbnail, a text file and a map snapshot, all made here and
// served from the peer's file folder over HTTPS, large enough that their
// downloads report progress on the way. SendDemoMedia has one account send
// one message of each kind to another through the relay, as a phone would.
// A slow copy of the picture drips its bytes, one a second, to show what a
// stalled storage server does to the downloads of a program.
#pragma once

#include <string>

class TestPeer;
class TPeerRelayService;

struct TPeerDemoMedia {
  std::string picture;    // 480 x 320 PNG
  std::string slowPicture;  // the same, dripped
  std::string voice;      // WAV
  std::string video;      // AVI
  std::string thumbnail;  // 320 x 240 PNG, the video's first look
  std::string file;       // plain text
  std::string map;        // 400 x 240 PNG
  size_t voiceBytes = 0;
  size_t videoBytes = 0;
  size_t fileBytes = 0;
};

// Publishes the media on the peer's HTTPS listener; their addresses.
TPeerDemoMedia PublishDemoMedia(TestPeer& peer);

// One message of the media from `from` to `to`: kind "picture", "voice",
// "video", "file", "location" or "slowpicture"; false (nothing sent) for
// another kind.
bool SendDemoMediaOf(TPeerRelayService& relay, const TPeerDemoMedia& media, const std::string& from,
                     const std::string& to, const std::string& kind);
// A picture, a voice message, a video, a file and a location, in that order,
// from `from` to `to`.
void SendDemoMedia(TPeerRelayService& relay, const TPeerDemoMedia& media, const std::string& from,
                   const std::string& to);
// ---- end of demo media ----
