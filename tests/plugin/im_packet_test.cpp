/*
 * Checks the IM wire format from the outside in: byte framing, the JSON envelope inside it, and
 * the raw-text scans that work without parsing. Encode and Decode wrap the framing calls in
 * strings, so tests can compare whole frames and texts. Envelope tests fill a TIMPacket through
 * its setters or through Parse, then compare the text it writes or the fields it returns. One
 * request text, kFullRequest, serves the writer, the parser, the acknowledgement and the message
 * key, so a change to it reaches several tests. No test depends on another having run first.
 */
#include "im/im_packet.h"

#include <gtest/gtest.h>

#include "im/im_server.h"
#include "im_server.h"  // the peer's own framing, written independently

namespace {

std::string Encode(const std::string& text) {
  // Seven spare bytes are the six-byte header of a long frame plus the terminating zero. The
  // non-zero fill means the check below passes only if the encoder wrote that zero itself.
  std::vector<char> out(text.size() + 7, '\x55');
  int n = EncodeIMPacket(text.data(), static_cast<int>(text.size()), out.data());
  EXPECT_EQ(out[n], '\0');
  return std::string(out.data(), static_cast<size_t>(n));
}

// Returns the decoded text, or "<refused>" when the frame is not valid.
std::string Decode(const std::string& frame) {
  // Decoding never makes a text longer than its frame, so one extra byte for the terminator is
  // enough. A return of 0 means refusal, which is why an empty frame also comes back as
  // "<refused>".
  std::vector<char> out(frame.size() + 1, '\x55');
  int n = DecodeIMPacket(frame.data(), static_cast<int>(frame.size()), out.data());
  if (n == 0) return "<refused>";
  EXPECT_EQ(out[n], '\0');
  return std::string(out.data(), static_cast<size_t>(n));
}

std::string Inverted(const std::string& s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(~static_cast<unsigned char>(c));
  return out;
}

TEST(IMFraming, WorkedExampleAndShortFrames) {
  const std::string example = "abcdefghijk";
  // Two marker bytes, a four-byte checksum with its low byte first, then the text with every bit
  // inverted. The checksum is the sum of all bytes after the first, minus the first: "b" to "k"
  // add up to 1025, less 97 for "a" gives 928, or 0x3a0, stored as a0 03 00 00.
  const std::string frame("\x30\x31\xa0\x03\x00\x00\x9e\x9d\x9c\x9b\x9a\x99\x98\x97\x96\x95\x94", 17);
  EXPECT_EQ(Encode(example), frame);
  EXPECT_EQ(Decode(frame), example);
  EXPECT_EQ(PeerImFrame(example), frame);

  EXPECT_EQ(Encode("o"), "\x90");
  EXPECT_EQ(Decode("\x90"), "o");

  struct Case {
    std::string text;
    size_t frameSize;
  };
  // The limit lies between 10 and 11 bytes: up to ten, the frame is just the inverted text with no
  // header or checksum, while eleven bytes grow to 17.
  for (const Case& c : {Case{"0123456789", 10}, Case{"0123456789a", 17}, Case{"t", 1}, Case{"r2user@x.y", 10}}) {
    SCOPED_TRACE(c.text);
    std::string f = Encode(c.text);
    EXPECT_EQ(f.size(), c.frameSize);
    EXPECT_EQ(Decode(f), c.text);
    EXPECT_EQ(f, PeerImFrame(c.text));
    if (c.frameSize == c.text.size()) {
      EXPECT_EQ(f, Inverted(c.text));
    }
  }
}

TEST(IMFraming, ChecksumSumsUnsignedBytesAndMayBeNegative) {
  struct Case {
    std::string text;
    int32_t checksum;
  };
  // The sums come to 2453, -245 and 1152. Bytes of 0x80 and above tell signed from unsigned
  // reading: with signed chars the first case would give -10 - 97 = -107.
  for (const Case& c : {Case{"a" + std::string(10, '\xff'), 255 * 10 - 97},
                        Case{"\xff" + std::string(10, '\x01'), 10 - 255},
                        Case{std::string(11, '\x80'), 128 * 10 - 128}}) {
    std::string f = Encode(c.text);
    // Going through unsigned char stops high bytes from sign-extending over the others. The top
    // byte is shifted as uint32_t because a shift into the sign bit of an int is best avoided; the
    // outer cast then restores a negative sum.
    int32_t header = static_cast<int32_t>(static_cast<unsigned char>(f[2]) | (static_cast<unsigned char>(f[3]) << 8) |
                                          (static_cast<unsigned char>(f[4]) << 16) |
                                          (static_cast<uint32_t>(static_cast<unsigned char>(f[5])) << 24));
    EXPECT_EQ(header, c.checksum);
    EXPECT_EQ(Decode(f), c.text);
  }
}

TEST(IMFraming, BrokenFramesAreRefused) {
  const std::string good = Encode("{\"request\": 1,\"id\": \"1\"}");
  std::string badSum = good;
  badSum[2] ^= 1;
  std::string badText = good;
  // Offset 10 is the fifth text byte, past the six header bytes. Flipping this bit moves the sum
  // by 64 while the stored checksum stays the same.
  badText[10] ^= 0x40;
  std::string otherMagic = good;
  otherMagic[0] = 'x';
  otherMagic[1] = 'y';
  struct Case {
    const char* name;
    std::string frame;
    std::string expected;
  };
  // The cut frames stay above ten bytes, so they are still read as having a header and fail on the
  // checksum. A frame cut to ten bytes or fewer would be taken for a short one, which carries no
  // checksum to fail.
  for (const Case& c : {
           Case{"empty", "", "<refused>"},
           Case{"bad checksum", badSum, "<refused>"},
           Case{"altered text", badText, "<refused>"},
           Case{"truncated", good.substr(0, good.size() - 1), "<refused>"},
           Case{"header only plus five", good.substr(0, 11), "<refused>"},
           Case{"magic is not checked", otherMagic, "{\"request\": 1,\"id\": \"1\"}"},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.frame), c.expected);
  }
}

// Compared byte for byte with the writer's output, so member order and spacing count: a space
// after each colon, none after a comma.
const char* const kFullRequest =
    "{\"request\": 1,\"id\": \"1234567890@10.0.0.2\",\"transid\": \"t1\",\"from\": \"me@x\",\"client\": 1,"
    "\"to\": \"you@x\",\"method\": \"register\",\"route\": \"r1\",\"recroute\": \"rr\",\"contenttype\": \"im\","
    "\"params\": {\"userid\": \"42\",\"name\": \"A \\\"B\\\"\\n\"}}";

TEST(IMEnvelope, WritesItemsInOrderAndLeavesEmptyOnesOut) {
  // The setters run in a different order from the members in the text, where client comes before
  // to. The writer fixes the order of members, while parameters keep the order in which they were
  // added.
  TIMPacket p;
  p.SetId("1234567890@10.0.0.2");
  p.SetTransId("t1");
  p.SetFrom("me@x");
  p.SetTo("you@x");
  p.SetMethod(IM_METHOD_REGISTER);
  p.SetClient(1);
  p.SetRoute("r1");
  p.SetRecRoute("rr");
  p.SetContentType("im");
  p.AddParam("userid", "42");
  p.AddParam("name", "A \"B\"\n");
  EXPECT_EQ(p.ToRequestText(), kFullRequest);

  TIMPacket bare;
  bare.SetId("i");
  bare.SetTransId("t");
  bare.SetFrom("f");
  bare.SetMethod(7);  // outside the table: empty name
  bare.SetStatus(-2);
  // The method member is written even when its name is empty, unlike the unset to, client, route
  // and params, which disappear. Passing false selects the response form, which carries the
  // status.
  EXPECT_EQ(bare.ToText(false), "{\"response\": -2,\"id\": \"i\",\"transid\": \"t\",\"from\": \"f\",\"method\": \"\"}");
}

TEST(IMEnvelope, ParsesOrRefusesAsTheWireRequires) {
  struct Case {
    const char* name;
    std::string text;
    bool valid;
  };
  // Supplies the remaining required members, starting with a comma, so a case using it varies only
  // the head of the object.
  const std::string tail = ",\"transid\": \"t\",\"from\": \"f\",\"to\": \"x\",\"method\": \"message\"}";
  // A valid envelope needs request or response, plus id, transid, from, to and an exactly spelled
  // method; member order is free and unknown members are ignored. The 40-byte cut ends just before
  // the closing quote of the id.
  for (const Case& c : {
           Case{"full request", kFullRequest, true},
           Case{"response", "{\"response\": 3,\"id\": \"i\"" + tail, true},
           Case{"any member order, extra members",
                "{\"method\": \"call\",\"zz\": [1],\"to\": \"x\",\"from\": \"f\",\"transid\": \"t\",\"id\": \"i\",\"request\": 0}",
                true},
           Case{"numeric id", "{\"request\": 1,\"id\": 77" + tail, true},
           Case{"null params", "{\"request\": 1,\"id\": \"i\",\"params\": null" + tail, true},
           Case{"not JSON", "hello, this is not json", false},
           Case{"truncated JSON", std::string(kFullRequest).substr(0, 40), false},
           Case{"array", "[{\"request\": 1}]", false},
           Case{"neither request nor response", "{\"id\": \"i\"" + tail, false},
           Case{"missing to", "{\"request\": 1,\"id\": \"i\",\"transid\": \"t\",\"from\": \"f\",\"method\": \"message\"}", false},
           Case{"empty to", "{\"request\": 1,\"id\": \"i\",\"transid\": \"t\",\"from\": \"f\",\"to\": \"\",\"method\": \"message\"}",
                false},
           Case{"missing id", "{\"request\": 1" + tail, false},
           Case{"empty transid", "{\"request\": 1,\"id\": \"i\",\"transid\": \"\",\"from\": \"f\",\"to\": \"x\",\"method\": \"message\"}",
                false},
           Case{"missing from", "{\"request\": 1,\"id\": \"i\",\"transid\": \"t\",\"to\": \"x\",\"method\": \"message\"}", false},
           Case{"method in other case", "{\"request\": 1,\"id\": \"i\",\"transid\": \"t\",\"from\": \"f\",\"to\": \"x\",\"method\": \"Message\"}",
                false},
           Case{"empty method", "{\"request\": 1,\"id\": \"i\",\"transid\": \"t\",\"from\": \"f\",\"to\": \"x\",\"method\": \"\"}", false},
           Case{"missing method", "{\"request\": 1,\"id\": \"i\",\"transid\": \"t\",\"from\": \"f\",\"to\": \"x\"}", false},
       }) {
    SCOPED_TRACE(c.name);
    TIMPacket p;
    EXPECT_EQ(p.Parse(c.text), c.valid);
  }
}

TEST(IMEnvelope, ParseReadsEveryFieldAndParamsInNameOrder) {
  TIMPacket p;
  ASSERT_TRUE(p.Parse(kFullRequest));
  EXPECT_EQ(p.GetKind(), TIMPacket::kRequest);
  EXPECT_EQ(p.GetId(), "1234567890@10.0.0.2");
  EXPECT_EQ(p.GetTransId(), "t1");
  EXPECT_EQ(p.GetFrom(), "me@x");
  EXPECT_EQ(p.GetTo(), "you@x");
  EXPECT_EQ(p.GetMethod(), IM_METHOD_REGISTER);
  EXPECT_EQ(p.GetClient(), 1);
  EXPECT_EQ(p.GetRoute(), "r1");
  EXPECT_EQ(p.GetRecRoute(), "rr");
  EXPECT_EQ(p.GetContentType(), "im");
  // Parsing yields the names sorted, although userid comes first in the text.
  EXPECT_EQ(p.ParamKeys(), (std::vector<std::string>{"name", "userid"}));
  EXPECT_EQ(p.GetParam("name"), "A \"B\"\n");
  EXPECT_EQ(p.GetParam("missing"), "");

  TIMPacket r;
  // Values that are not strings are turned into text: 3 becomes "3", true becomes "1", and an
  // object becomes an empty string, the same result as for a missing name.
  ASSERT_TRUE(r.Parse("{\"response\": 7,\"id\": 5,\"transid\": \"t\",\"from\": \"f\",\"to\": \"x\",\"method\": \"options\","
                      "\"params\": {\"n\": 3,\"b\": true,\"o\": {\"x\": 1}}}"));
  EXPECT_EQ(r.GetKind(), TIMPacket::kResponse);
  EXPECT_EQ(r.GetStatus(), 7);
  EXPECT_EQ(r.GetId(), "5");
  EXPECT_EQ(r.GetParam("n"), "3");
  EXPECT_EQ(r.GetParam("b"), "1");
  EXPECT_EQ(r.GetParam("o"), "");

  TIMPacket again;
  // The round trip is checked against p's own text rather than kFullRequest, because parsing has
  // put name before userid and the two texts differ.
  ASSERT_TRUE(again.Parse(p.ToRequestText()));
  EXPECT_EQ(again.ToRequestText(), p.ToRequestText());
}

// Names are quoted as values are: whatever a parameter holds, the text parses
// back to the same name and value.
TEST(IMEnvelope, ParamNamesAndValuesSurviveTheText) {
  struct Case {
    const char* name;
    std::string key;
    std::string value;
  };
  for (const Case& c : {
           Case{"plain", "userid", "42"},
           Case{"quote in the name", "a\"b", "v"},
           Case{"backslash in the name", "a\\", "v"},
           Case{"line break and control byte in the name", "a\nb\x01", "v"},
           Case{"quote and backslash in the value", "k", "x\"\\y"},
           Case{"UTF-8", "\xe5\x90\x8d", "\xe5\x80\xbc"},
       }) {
    SCOPED_TRACE(c.name);
    TIMPacket p;
    // These five fields must be set, or Parse would refuse the text for a reason unrelated to the
    // parameter.
    p.SetId("i");
    p.SetTransId("t");
    p.SetFrom("f");
    p.SetTo("x");
    p.SetMethod(IM_METHOD_REGISTER);
    p.AddParam(c.key, c.value);
    TIMPacket back;
    ASSERT_TRUE(back.Parse(p.ToRequestText())) << p.ToRequestText();
    // Expecting exactly one key also catches a name that was split or shortened by bad quoting.
    EXPECT_EQ(back.ParamKeys(), std::vector<std::string>{c.key});
    EXPECT_EQ(back.GetParam(c.key), c.value);
  }
}

TEST(IMEnvelope, NewIdIsTenDigitsAndTheLocalAddress) {
  TIMPacket p;
  p.SetNewId("192.168.1.5");
  // Ten digits, the "@" and the eleven characters of the address. With an empty address the "@" is
  // dropped too, leaving ten characters.
  ASSERT_EQ(p.GetId().size(), 10u + 1 + 11);
  EXPECT_EQ(p.GetId().substr(10), "@192.168.1.5");
  EXPECT_EQ(p.GetId().find_first_not_of("0123456789"), 10u);
  p.SetNewId("");
  EXPECT_EQ(p.GetId().size(), 10u);
}

TEST(IMEnvelope, AckKeepsIdentityAndRoutesBackAlongRecroute) {
  TIMPacket received;
  ASSERT_TRUE(received.Parse(kFullRequest));
  // The received recroute "rr" becomes the route and the old route "r1" is dropped, as are client,
  // contenttype and params. From and to are not swapped.
  EXPECT_EQ(MakeAckText(received, 1),
            "{\"response\": 1,\"id\": \"1234567890@10.0.0.2\",\"transid\": \"t1\",\"from\": \"me@x\",\"to\": \"you@x\","
            "\"method\": \"register\",\"route\": \"rr\"}");
}

TEST(IMEnvelope, RepeatAnswerRewritesTheRequestText) {
  struct Case {
    std::string request;
    int status;
    std::string answer;
  };
  // The answer is made by editing text, not by parsing: recroute is renamed even when a route is
  // already there, leaving two route members. In {"request": 1} no comma follows the number, so
  // only the name changes and the 1 stays despite status 3.
  for (const Case& c : {
           Case{"{\"request\": 1,\"id\": \"i\",\"recroute\": \"rr\",\"to\": \"x\"}", 0,
                "{\"response\":0,\"id\": \"i\",\"route\": \"rr\",\"to\": \"x\"}"},
           Case{"{\"request\": 1,\"id\": \"i\",\"route\": \"a\",\"recroute\": \"b\"}", 5,
                "{\"response\":5,\"id\": \"i\",\"route\": \"a\",\"route\": \"b\"}"},
           Case{"{\"request\": 1}", 3, "{\"response\": 1}"},
           Case{"{\"response\": 1,\"id\": \"i\"}", 0, ""},
       }) {
    EXPECT_EQ(MakeRepeatAnswer(c.request, c.status), c.answer);
  }
}

TEST(IMRawText, KindLooksOnlyAtTheFirstTwentyBytes) {
  struct Case {
    std::string text;
    int kind;
    int status;
  };
  // Kind 1 is a request, 2 a response, 0 neither. In the long number, thirteen bytes precede the
  // digits, so seven of them fit within twenty and the status reads 1234567.
  for (const Case& c : {
           Case{"{\"request\": 1,\"id\": \"i\"}", 1, 0},
           Case{"{\"response\": 12,\"id\": \"i\"}", 2, 12},
           Case{"{\"response\":\t -3,\"id\": \"i\"}", 2, -3},
           Case{"{\"response\": ,\"id\": \"i\"}", 2, 0},
           Case{"{\"response\": 1234567890}", 2, 1234567},  // digits end at byte 20
           Case{"   {\"request\": 1}", 1, 0},
           Case{"{\"aaaaaaaaaaaaaaaa\": 1,\"request\": 1}", 0, 0},
           Case{"t", 0, 0},
       }) {
    SCOPED_TRACE(c.text);
    // A starting value that no case expects shows that the status is written every time, with 0
    // where there is none to read.
    int status = -99;
    EXPECT_EQ(TIMClient::GetMessageKind(c.text, &status), c.kind);
    EXPECT_EQ(status, c.status);
  }
}

TEST(IMRawText, KeyIsTheRawIdAndFromWithTheirQuotes) {
  struct Case {
    std::string text;
    std::string key;
  };
  // Each value runs up to the next comma and loses its surrounding blanks but keeps its quotes, so
  // the number 17 and the string "17" give different keys. If either value is missing, empty or
  // not followed by a comma, the whole key is empty.
  for (const Case& c : {
           Case{kFullRequest, "\"1234567890@10.0.0.2\"\"me@x\""},
           Case{"{\"request\": 1,\"id\":   \"a\"\t ,\"from\":\"b\" ,\"to\": 1}", "\"a\"\"b\""},
           Case{"{\"request\": 1,\"id\": 17,\"from\": \"b\",\"x\": 1}", "17\"b\""},
           Case{"{\"request\": 1,\"from\": \"b\",\"id\": \"a\"}", ""},  // no comma after id
           Case{"{\"request\": 1,\"id\": \"a\",\"from\": \"b\"}", ""},  // no comma after from
           Case{"{\"request\": 1,\"id\": ,\"from\": \"b\",\"x\": 1}", ""},
           Case{"{\"request\": 1,\"from\": \"b\",\"x\": 1}", ""},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TIMClient::GetMessageKey(c.text), c.key);
  }
  EXPECT_EQ(TIMClient::ExtractField("a=1;b=2;", "b=", ";"), "2");
  EXPECT_EQ(TIMClient::ExtractField("a=1;b=2", "b=", ";"), "");
  EXPECT_EQ(TIMClient::ExtractField("a=1;", "c=", ";"), "");
}

}  // namespace
