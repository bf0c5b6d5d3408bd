#include "peer_json.h"

#include <memory>

TPeerReply JsonReply(const Json::Value& value) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  writer["emitUTF8"] = true;
  TPeerReply reply;
  reply.body = Json::writeString(writer, value);
  return reply;
}

TPeerReply CodeReply(int code, const std::string& msg) {
  Json::Value value;
  value["code"] = code;
  value["msg"] = msg;
  return JsonReply(value);
}

Json::Value ParseBody(const std::string& body) {
  Json::Value value;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  if (!reader->parse(body.data(), body.data() + body.size(), &value, &errors)) return Json::Value();
  return value;
}
