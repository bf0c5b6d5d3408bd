// What the peer's services share about JSON requests and replies.
#pragma once

#include <json/json.h>

#include <cstddef>
#include <string>

#include "test_peer.h"

// The parsed text; null when it is not JSON. Throws Json::RuntimeError when
// it is nested deeper than any request of the program (the peer answers the
// request with 400).
Json::Value ParsePeerJson(const std::string& text);
// A reply whose body is the value written compactly, UTF-8 as it is.
TPeerReply PeerJsonReply(const Json::Value& value);
// {"code": 1, "msg": "OK", "result": result}.
TPeerReply PeerResultReply(const Json::Value& result);
// {"code": code, "msg": msg}.
TPeerReply PeerCodeReply(int code, const std::string& msg);
// The length of UTF-8 text in UTF-16 units, as the program's inputs count
// it: a four-byte sequence is two.
size_t PeerUtf16Length(const std::string& text);
// The value of the first header with this name, matched regardless of case;
// "" without one.
std::string PeerHeader(const TPeerRequest& request, const std::string& name);
