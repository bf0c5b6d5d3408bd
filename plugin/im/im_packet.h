// What goes on the IM datagram wire: the byte framing of every datagram, the
// JSON envelope and its in-memory form, the method table, and the texts the
// receive path derives from a raw envelope (acknowledgement, repeat answer).
#pragma once

#include <string>
#include <vector>

// Texts of n <= kShortFrameMax bytes travel as a short frame (the bytes
// inverted, no header); longer ones get the 6-byte header "01" + checksum.
constexpr int kShortFrameMax = 10;
constexpr int kFrameHeaderSize = 6;

// Writes the frame of the n-byte text and a NUL after it into `out`, which
// must hold n + 7 bytes. Returns the frame length: n for a short frame,
// n + 6 for a long one.
int EncodeIMPacket(const char* text, int n, char* out);
// Writes the text of a frame and a NUL after it into `out`, which must hold
// len + 1 bytes. Returns the text length: len for a short frame, len - 6 for
// a long frame whose checksum matches. 0 means the frame is not valid (an
// empty frame, or a checksum mismatch); the header's "01" is not looked at.
int DecodeIMPacket(const char* frame, int len, char* out);

// The method table: index 0 is no method and is invalid on receipt.
enum TIMMethod { IM_METHOD_NONE = 0, IM_METHOD_OPTIONS, IM_METHOD_REGISTER, IM_METHOD_MESSAGE, IM_METHOD_CALL };
// Name of a method index; "" outside 0..4.
const char* IMMethodName(int method);
// Index of a method name by exact (case-sensitive) match; 0 when unknown.
int IMMethodIndex(const std::string& name);

// One IM envelope: a flat JSON object that is either a request or a response.
// A value object, made on the stack for one text.
class TIMPacket {
 public:
  static constexpr int kRequest = 1;
  static constexpr int kResponse = 2;

  // Fills the envelope from its text. False when the text is not a JSON
  // object, has neither "request" nor "response", lacks a non-empty id,
  // transid, from or to, or names no known method. The fields are reset
  // first, so a failed parse leaves an empty envelope.
  bool Parse(const std::string& text);
  // The envelope text with the request head, or the response head carrying
  // the status; items in their fixed order, empty optional items left out.
  std::string ToText(bool request) const;
  std::string ToRequestText() const { return ToText(true); }

  void SetId(const std::string& v) { id_ = v; }
  void SetTransId(const std::string& v) { transid_ = v; }
  void SetFrom(const std::string& v) { from_ = v; }
  void SetTo(const std::string& v) { to_ = v; }
  void SetMethod(int method) { method_ = method; }
  void SetClient(int client) { client_ = client; }
  void SetStatus(int status) { status_ = status; }
  void SetRoute(const std::string& v) { route_ = v; }
  void SetRecRoute(const std::string& v) { recroute_ = v; }
  void SetContentType(const std::string& v) { contenttype_ = v; }
  // The id becomes 10 random digits, then "@" and the local address when
  // that is not empty.
  void SetNewId(const std::string& localAddress);

  int GetKind() const { return kind_; }
  const std::string& GetId() const { return id_; }
  const std::string& GetTransId() const { return transid_; }
  const std::string& GetFrom() const { return from_; }
  const std::string& GetTo() const { return to_; }
  int GetMethod() const { return method_; }
  const std::string& GetRoute() const { return route_; }
  const std::string& GetRecRoute() const { return recroute_; }
  int GetClient() const { return client_; }
  int GetStatus() const { return status_; }
  const std::string& GetContentType() const { return contenttype_; }

  // Appends one parameter; keys may repeat.
  void AddParam(const std::string& key, const std::string& value);
  // The value of the first parameter with exactly that key; "" when none.
  std::string GetParam(const std::string& key) const;
  const std::vector<std::string>& ParamKeys() const { return keys_; }
  const std::vector<std::string>& ParamValues() const { return values_; }

 private:
  int kind_ = kRequest;
  std::string id_;
  std::string transid_;
  std::string from_;
  std::string to_;
  int method_ = IM_METHOD_NONE;
  std::string route_;
  std::string recroute_;
  int client_ = 0;
  int status_ = 0;
  std::string contenttype_;
  std::vector<std::string> keys_;
  std::vector<std::string> values_;
};

// The acknowledgement of a received envelope of either kind: a response with
// the given status that keeps id, transid, from, to and method, routes back
// along the received recroute, and carries no client, content type or
// parameters.
std::string MakeAckText(const TIMPacket& received, int status);

// Rewrites a received request text into the answer to its repetition: the
// first "\"request\":" item becomes "\"response\":" + status, and the first
// "\"recroute\":" becomes "\"route\":". "" when the text holds no request
// marker.
std::string MakeRepeatAnswer(const std::string& text, int status);
