#include "peer_json.h"

#include <memory>

Json::Value ParsePeerJson(const std::string& text) {
  Json::Value value;
  Json::CharReaderBuilder builder;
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
    if (header.first == name) return header.second;
  }
  return "";
}
