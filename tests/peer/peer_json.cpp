#include "peer_json.h"

#include <strings.h>

#include <memory>

namespace {

// The reader recurses once per level of nesting: a deeper text is no request
// of the program's, and the reader throws at this depth instead of
// overflowing the stack.
constexpr int kDepthLimit = 100;

}  // namespace

Json::Value ParsePeerJson(const std::string& text) {
  Json::Value value;
  Json::CharReaderBuilder builder;
  builder["stackLimit"] = kDepthLimit;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) return Json::Value();
  return value;
}

TPeerReply PeerJsonReply(const Json::Value& value) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  writer["emitUTF8"] = true;
  TPeerReply reply;
  reply.body = Json::writeString(writer, value);
  return reply;
}

TPeerReply PeerResultReply(const Json::Value& result) {
  Json::Value value;
  value["code"] = 1;
  value["msg"] = "OK";
  value["result"] = result;
  return PeerJsonReply(value);
}

TPeerReply PeerCodeReply(int code, const std::string& msg) {
  Json::Value value;
  value["code"] = code;
  value["msg"] = msg;
  return PeerJsonReply(value);
}

std::string PeerHeader(const TPeerRequest& request, const std::string& name) {
  for (const auto& header : request.headers) {
    if (strcasecmp(header.first.c_str(), name.c_str()) == 0) return header.second;
  }
  return "";
}

size_t PeerUtf16Length(const std::string& text) {
  size_t units = 0;
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}
