// JSON replies and request bodies as every service module of the test peer
// writes and reads them.
#pragma once

#include <json/json.h>

#include <string>

#include "test_peer.h"

// A 200 reply whose body is the value written compactly, UTF-8 unescaped.
TPeerReply JsonReply(const Json::Value& value);
// {"code": code, "msg": msg}.
TPeerReply CodeReply(int code, const std::string& msg);
// The parsed body; null when it is not JSON.
Json::Value ParseBody(const std::string& body);
