/*
 * Generates pictures, a sound, a clip and a text in memory, publishes them on the test peer and
 * sends chat messages that link to them. PublishDemoMedia comes first and returns the URLs and
 * byte sizes; SendDemoMediaOf puts these into the message of one kind, and SendDemoMedia sends a
 * set of kinds in turn. The sound and the clip are assembled from nested RIFF chunks, built from
 * the inside out because a chunk's size precedes its data.
 */
#include "demo_media.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "file_storage.h"
#include "relay_service.h"
#include "test_peer.h"

namespace {

// Writes the lowest byte first and drops what lies above the requested bytes: 0x1234 in 2 bytes
// becomes 34 12.
void AppendLittleEndian(std::string& out, uint32_t value, int bytes = 4) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A RIFF chunk: its four-character code, its size and its data, padded to
// an even length.
std::string Chunk(const char* code, const std::string& data) {
  std::string out(code, 4);
  // The size is that of the data alone. The padding byte below is not counted, as RIFF demands, so
  // a reader has to skip it by itself.
  AppendLittleEndian(out, static_cast<uint32_t>(data.size()));
  out += data;
  if (data.size() % 2) out.push_back('\0');
  return out;
}

// The four-character kind is part of the list's data and so counts in its size.
std::string List(const char* kind, const std::string& data) { return Chunk("LIST", std::string(kind, 4) + data); }

// The slow picture's pace: within the idle time of every client and of the
// peer's front, and far too slow to end within a client's deadline.
constexpr int kSlowPictureDripMs = 1000;

// A gradient with a grain of noise, so the PNG does not pack small.
std::string Grained(int width, int height, uint32_t from, uint32_t to) {
  // A fixed start makes the grain sequence the same at every run. The callback changes this
  // variable, so the picture depends on the order in which pixels are asked for.
  uint32_t seed = 7;
  return peer_pictures::Png(width, height, [&](int x, int y) {
    seed = seed * 1103515245u + 12345u;
    // Gives -12 to 11 from the upper bits, since the low bits of such a generator repeat quickly.
    // The three channels get the same grain, which changes brightness rather than hue.
    const int grain = static_cast<int>((seed >> 16) % 24) - 12;
    uint32_t rgb = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
      const int a = (from >> shift) & 0xff;
      const int b = (to >> shift) & 0xff;
      // Blends along the diagonal. In a 480 by 320 picture at x + y = 400, red going from 74 to
      // 243 gives 74 + 169 * 400 / 800 = 158 before the grain.
      const int value = a + (b - a) * (x + y) / (width + height) + grain;
      // Clamped before the shift, because a value outside 0 to 255 would spill into the other
      // channels.
      rgb |= static_cast<uint32_t>(value < 0 ? 0 : value > 255 ? 255 : value) << shift;
    }
    return rgb;
  });
}

// Two seconds of a falling tone, 16-bit mono PCM at 22,050 Hz.
std::string Wav() {
  constexpr uint32_t kRate = 22050;
  constexpr uint32_t kSamples = kRate * 2;
  std::string samples;
  for (uint32_t i = 0; i < kSamples; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // The phase is (520 - 60t)t, so the pitch heard is its derivative, 520 - 120t: from 520 Hz
    // down to 280 Hz. The last factor fades the tone to nothing at two seconds, and the peak of
    // 9000 stays within 16 bits.
    const double value = 9000.0 * std::sin(2 * M_PI * (520.0 - 60.0 * t) * t) * (1.0 - t / 2.0);
    // Goes through a signed integer because converting a negative double straight to unsigned is
    // undefined. The low two bytes are then the 16-bit two's complement sample.
    AppendLittleEndian(samples, static_cast<uint32_t>(static_cast<int32_t>(value)), 2);
  }
  std::string format;
  AppendLittleEndian(format, 1, 2);  // PCM
  AppendLittleEndian(format, 1, 2);  // mono
  AppendLittleEndian(format, kRate);
  // One channel of two bytes per sample: 22050 * 2 = 44100.
  AppendLittleEndian(format, kRate * 2);  // bytes per second
  AppendLittleEndian(format, 2, 2);       // block alignment
  AppendLittleEndian(format, 16, 2);      // bits per sample
  return Chunk("RIFF", "WAVE" + Chunk("fmt ", format) + Chunk("data", samples));
}

// Two seconds of Motion JPEG at 10 frames a second in an AVI, with an index;
// a JUNK chunk gives the download some length.
std::string Avi() {
  constexpr uint32_t kFrames = 20;
  constexpr uint32_t kWidth = 4;
  constexpr uint32_t kHeight = 3;  // the sample JPEG's size
  const std::string frame = peer_pictures::Jpeg();
  std::string mainHeader;
  // The first value is the time per frame in microseconds: 100000 means 10 frames a second, so 20
  // frames last two seconds. It has to agree with the rate and scale in the stream header.
  for (uint32_t value : {100000u, 0u, 0u, 0x10u /* has an index */, kFrames, 0u, 1u,
                         static_cast<uint32_t>(frame.size()), kWidth, kHeight, 0u, 0u, 0u, 0u})
    AppendLittleEndian(mainHeader, value);
  std::string streamHeader = "vidsMJPG";
  AppendLittleEndian(streamHeader, 0);     // flags
  AppendLittleEndian(streamHeader, 0);     // priority and language
  AppendLittleEndian(streamHeader, 0);     // initial frames
  AppendLittleEndian(streamHeader, 1);     // scale
  // Rate divided by scale is the frame rate, 10 / 1.
  AppendLittleEndian(streamHeader, 10);    // rate
  AppendLittleEndian(streamHeader, 0);     // start
  AppendLittleEndian(streamHeader, kFrames);
  AppendLittleEndian(streamHeader, static_cast<uint32_t>(frame.size()));
  AppendLittleEndian(streamHeader, 0xffffffffu);  // quality
  AppendLittleEndian(streamHeader, 0);            // sample size
  AppendLittleEndian(streamHeader, 0, 2);
  AppendLittleEndian(streamHeader, 0, 2);
  AppendLittleEndian(streamHeader, kWidth, 2);
  AppendLittleEndian(streamHeader, kHeight, 2);
  std::string bitmap;
  // The size of this bitmap header itself, which the fields up to the four zeros at the end fill
  // exactly.
  AppendLittleEndian(bitmap, 40);
  AppendLittleEndian(bitmap, kWidth);
  AppendLittleEndian(bitmap, kHeight);
  AppendLittleEndian(bitmap, 1, 2);   // planes
  AppendLittleEndian(bitmap, 24, 2);  // bits per pixel
  bitmap += "MJPG";
  // Size of an uncompressed picture at 3 bytes a pixel: 4 * 3 * 3 = 36.
  AppendLittleEndian(bitmap, kWidth * kHeight * 3);
  for (int i = 0; i < 4; ++i) AppendLittleEndian(bitmap, 0);
  const std::string header =
      List("hdrl", Chunk("avih", mainHeader) + List("strl", Chunk("strh", streamHeader) + Chunk("strf", bitmap)));
  std::string movie;
  std::string index;
  for (uint32_t i = 0; i < kFrames; ++i) {
    index += "00dc";
    AppendLittleEndian(index, 0x10);                                   // a key frame
    // Taken before the frame is appended, so it points at the start of that frame's chunk. The
    // first offset is 4, just past the "movi" code; the next adds 8 header bytes and the padded
    // frame.
    AppendLittleEndian(index, static_cast<uint32_t>(4 + movie.size()));  // from the "movi" code
    AppendLittleEndian(index, static_cast<uint32_t>(frame.size()));
    movie += Chunk("00dc", frame);
  }
  // The index follows the "movi" list, and its offsets count from inside that list, so the length
  // of the JUNK chunk does not affect them.
  return Chunk("RIFF", "AVI " + header + Chunk("JUNK", std::string(200000, '\0')) + List("movi", movie) +
                           Chunk("idx1", index));
}

std::string Notes() {
  std::string text;
  // Stops after the line that reaches 300000 bytes, so the text ends with a whole line and is
  // slightly longer than that.
  for (int line = 1; text.size() < 300000; ++line)
    text += "Line " + std::to_string(line) + " of the demo notes: agenda, figures and the next steps.\n";
  return text;
}

// Takes the body by value, so callers keep their copy for a second use or for its size. The reply
// is registered under the same path that the returned URL names.
std::string Publish(TestPeer& peer, const std::string& name, std::string body, const std::string& type,
                    int dripMs = 0) {
  TPeerReply reply;
  reply.contentType = type;
  reply.body = std::move(body);
  reply.dripMs = dripMs;
  peer.SetReply(peer_pictures::kFolder + name, std::move(reply));
  return peer.HttpsBase() + peer_pictures::kFolder + name;
}

}  // namespace

TPeerDemoMedia PublishDemoMedia(TestPeer& peer) {
  TPeerDemoMedia media;
  const std::string picture = Grained(480, 320, 0x4a90d9, 0xf3c969);
  media.picture = Publish(peer, "demo_harbour.png", picture, "image/png");
  // The same bytes as the normal picture under another name; the pace of the reply is what
  // differs.
  media.slowPicture = Publish(peer, "demo_harbour_slow.png", picture, "image/png", kSlowPictureDripMs);
  const std::string voice = Wav();
  media.voiceBytes = voice.size();
  media.voice = Publish(peer, "demo_voice.wav", voice, "audio/wav");
  const std::string video = Avi();
  media.videoBytes = video.size();
  media.video = Publish(peer, "demo_clip.avi", video, "video/x-msvideo");
  media.thumbnail = Publish(peer, "demo_clip.png", Grained(320, 240, 0x2c3e50, 0x27ae60), "image/png");
  const std::string notes = Notes();
  media.fileBytes = notes.size();
  media.file = Publish(peer, "demo_notes.txt", notes, "text/plain");
  media.map = Publish(peer, "demo_map.png", Grained(400, 240, 0xd5e8d4, 0x9cc3e6), "image/png");
  return media;
}

// Returns false and sends nothing for an unknown kind. The JSON is joined by hand without
// escaping, so inserted URLs must hold no quotes or backslashes.
bool SendDemoMediaOf(TPeerRelayService& relay, const TPeerDemoMedia& media, const std::string& from,
                     const std::string& to, const std::string& kind) {
  if (kind == "picture" || kind == "slowpicture") {
    relay.Send(from, to, "pic", kind == "picture" ? media.picture : media.slowPicture,
               R"({"filename":"harbour.png","filesize":0,"width":480,"height":320})");
  } else if (kind == "voice") {
    relay.Send(from, to, "audio", media.voice,
               R"({"filename":"voice.wav","seconds":2,"filesize":)" + std::to_string(media.voiceBytes) + "}");
  } else if (kind == "video") {
    // The message's main link is the thumbnail; the clip itself travels in "orifile".
    relay.Send(from, to, "video", media.thumbnail,
               R"({"orifile":")" + media.video + R"(","duration":2,"width":320,"height":240,"filesize":)" +
                   std::to_string(media.videoBytes) + "}");
  } else if (kind == "file") {
    relay.Send(from, to, "file", media.file,
               R"({"filename":"demo notes.txt","filesize":)" + std::to_string(media.fileBytes) + "}");
  } else if (kind == "location") {
    relay.Send(from, to, "location", media.map,
               R"({"filename":"map.png","titleName":"Central Station","title":"1 Station Square",)"
               R"("longitude":116.39,"latitude":39.91,"width":400,"height":240})");
  } else {
    return false;
  }
  return true;
}

void SendDemoMedia(TPeerRelayService& relay, const TPeerDemoMedia& media, const std::string& from,
                   const std::string& to) {
  // "slowpicture" is left out and has to be sent through SendDemoMediaOf. The kinds listed are all
  // known there, so its result can be ignored.
  for (const char* kind : {"picture", "voice", "video", "file", "location"})
    SendDemoMediaOf(relay, media, from, to, kind);
}
