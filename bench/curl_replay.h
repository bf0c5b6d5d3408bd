// Sends a request the test peer recorded again with libcurl, for the
// benchmarks whose reference is "the same pages through libcurl": the same
// method, target, headers and body, on a fresh connection each (as the
// library's client makes one per request).
#pragma once

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "test_peer.h"

namespace curl_replay {

inline size_t Collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// The reply's body (inflated when gzipped), or "" when the request failed.
inline std::string Replay(CURL* curl, const TestPeer& peer, const TPeerRequest& request) {
  const std::string url = (request.scheme == "https" ? peer.HttpsBase() : peer.HttpBase()) + request.target;
  curl_easy_reset(curl);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
  std::string body;
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  curl_slist* headers = nullptr;
  for (const auto& [name, value] : request.headers) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "host" || lower == "content-length" || lower == "connection" || lower == "accept-encoding" ||
        lower.rfind("x-peer-", 0) == 0)
      continue;
    headers = curl_slist_append(headers, (name + ": " + value).c_str());
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (request.method == "POST") {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
  }
  const CURLcode result = curl_easy_perform(curl);
  curl_slist_free_all(headers);
  return result == CURLE_OK ? body : std::string();
}

}  // namespace curl_replay
