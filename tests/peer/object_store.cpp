/*
 * Serves the requests that the peer has no script for as a bucket of objects keyed by request
 * target. Handle tests transport, key id, date and signature in that order, and the first test
 * that fails names the refusal. A request that passes them clears the last refusal and then stores
 * or fetches its body, in memory or through the keeper's functions. One mutex guards the objects,
 * the keeper and the last refusal; it is not recursive, so the methods that take it must not be
 * called with it held.
 */
#include "object_store.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// The limit is 900 seconds either way; a date exactly 900 seconds off still passes.
constexpr long long kAllowedSkewSeconds = 15 * 60;

// Indexed like tm_wday, so Sunday must stay first.
const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// Indexed like tm_mon: January is 0.
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The pointer leads into the request and lives no longer than it does. Of repeated headers the
// first counts.
const std::string* FindHeader(const TPeerRequest& request, const std::string& name) {
  for (const auto& header : request.headers) {
    if (strcasecmp(header.first.c_str(), name.c_str()) == 0) return &header.second;
  }
  return nullptr;
}

std::string HeaderOrEmpty(const TPeerRequest& request, const std::string& name) {
  const std::string* value = FindHeader(request, name);
  return value ? *value : std::string();
}

std::string Lower(std::string text) {
  // The cast matters: tolower is undefined for negative char values.
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// The bucket name is the host up to its first dot, "vorda-files" for the default host; a host
// without a dot is taken whole.
TPeerObjectStore::TPeerObjectStore(std::string bucketHost, std::string keyId, std::string secret)
    : bucketName_(bucketHost.substr(0, bucketHost.find('.'))), keyId_(std::move(keyId)), secret_(std::move(secret)) {}

// The handler keeps a bare pointer to this store, which must outlive the peer's use of it.
void TPeerObjectStore::Attach(TestPeer& peer) {
  peer.SetFallbackHandler([this](const TPeerRequest& request) { return Handle(request); });
}

std::string TPeerObjectStore::Sign(const std::string& secret, const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()), reinterpret_cast<const unsigned char*>(text.data()),
       text.size(), digest, &length);
  // A SHA-1 digest of 20 bytes encodes to 28 characters and a terminating NUL, so 64 bytes are
  // ample.
  unsigned char encoded[64];
  int n = EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
  return std::string(reinterpret_cast<char*>(encoded), static_cast<size_t>(n));
}

std::optional<long long> TPeerObjectStore::ParseDate(const std::string& text) {
  // "Www, DD Mon YYYY hh:mm:ss GMT" is exactly 29 characters.
  if (text.size() != 29 || text.compare(3, 2, ", ") != 0 || text.compare(25, 4, " GMT") != 0) return std::nullopt;
  auto* day = std::find_if(std::begin(kDays), std::end(kDays), [&](const char* d) { return text.compare(0, 3, d) == 0; });
  auto* month = std::find_if(std::begin(kMonths), std::end(kMonths),
                             [&](const char* m) { return text.compare(8, 3, m) == 0; });
  if (day == std::end(kDays) || month == std::end(kMonths)) return std::nullopt;
  int mday = 0, year = 0, hour = 0, minute = 0, second = 0;
  char tail = 0;
  // "Sun, 06 Nov 1994 08:49:37 GMT" gives "06 1994 08:49:37". The scan must fill exactly five
  // fields; a sixth, the tail, means text was left over.
  std::string numbers = text.substr(5, 2) + " " + text.substr(12, 13);
  if (sscanf(numbers.c_str(), "%2d %4d %2d:%2d:%2d%c", &mday, &year, &hour, &minute, &second, &tail) != 5) {
    return std::nullopt;
  }
  tm parts{};
  parts.tm_mday = mday;
  parts.tm_mon = static_cast<int>(month - std::begin(kMonths));
  parts.tm_year = year - 1900;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  // Reads the fields as UTC and fills in tm_wday, which the next check needs.
  time_t seconds = timegm(&parts);
  // The weekday must be the date's own.
  if (parts.tm_wday != day - std::begin(kDays)) return std::nullopt;
  return static_cast<long long>(seconds);
}

TPeerReply TPeerObjectStore::Refuse(int status, const std::string& code) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    lastRefusal_ = code;
  }
  return ErrorReply(status, code);
}

// Takes no lock and records nothing, so the 404 and 405 answers leave the last refusal empty.
TPeerReply TPeerObjectStore::ErrorReply(int status, const std::string& code) {
  TPeerReply reply;
  reply.status = status;
  reply.contentType = "application/xml";
  reply.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>" + code + "</Code></Error>";
  return reply;
}

TPeerReply TPeerObjectStore::Handle(const TPeerRequest& request) {
  if (request.scheme != "https") return Refuse(403, "SecureTransportRequired");
  std::string authorization = HeaderOrEmpty(request, "Authorization");
  // Base64 has no colon, so the last one starts the signature. After the "OSS " test it is at
  // index 4 or later, and colon - 4 cannot wrap.
  size_t colon = authorization.rfind(':');
  if (authorization.compare(0, 4, "OSS ") != 0 || colon == std::string::npos) return Refuse(403, "AccessDenied");
  if (authorization.substr(4, colon - 4) != keyId_) return Refuse(403, "InvalidAccessKeyId");
  std::string date = HeaderOrEmpty(request, "Date");
  std::optional<long long> when = ParseDate(date);
  if (!when) return Refuse(403, "AccessDenied");
  long long skew = *when - static_cast<long long>(time(nullptr));
  if (skew > kAllowedSkewSeconds || skew < -kAllowedSkewSeconds) return Refuse(403, "RequestTimeTooSkewed");

  // The canonical "x-oss-" headers: lower-case names, sorted, one "name:value\n" each.
  std::vector<std::string> ossHeaders;
  for (const auto& header : request.headers) {
    std::string name = Lower(header.first);
    if (name.compare(0, 6, "x-oss-") == 0) ossHeaders.push_back(name + ":" + header.second + "\n");
  }
  std::sort(ossHeaders.begin(), ossHeaders.end());
  // An absent header still adds its line end. A GET of "/a" with neither header nor "x-oss-" lines
  // signs "GET\n\n\n", the date, "\n" and "/vorda-files/a".
  std::string toSign = request.method + "\n" + HeaderOrEmpty(request, "Content-MD5") + "\n" +
                       HeaderOrEmpty(request, "Content-Type") + "\n" + date + "\n";
  for (const auto& line : ossHeaders) toSign += line;
  toSign += "/" + bucketName_ + request.target;
  if (authorization.substr(colon + 1) != Sign(secret_, toSign)) return Refuse(403, "SignatureDoesNotMatch");
  {
    std::lock_guard<std::mutex> lock(mutex_);
    lastRefusal_.clear();
  }

  TPeerReply reply;
  reply.contentType = "application/octet-stream";
  if (request.method == "PUT") {
    std::lock_guard<std::mutex> lock(mutex_);  // kept in the order stored
    if (keep_) {
      // GetObject looks in memory first, so an older copy left there would hide the bytes just
      // kept.
      objects_.erase(request.target);
      // Runs with the mutex held: a keep that calls back into the store would deadlock.
      keep_(request.target, request.body);
    } else {
      objects_[request.target] = request.body;
    }
    return reply;
  }
  if (request.method != "GET") return ErrorReply(405, "MethodNotAllowed");
  std::optional<std::string> object = GetObject(request.target);
  if (!object) return ErrorReply(404, "NoSuchKey");
  reply.body = std::move(*object);
  return reply;
}

// The key must equal the request target a client will ask for, since Handle looks it up unchanged.
void TPeerObjectStore::PutObject(const std::string& key, std::string data) {
  std::lock_guard<std::mutex> lock(mutex_);
  objects_[key] = std::move(data);
}

void TPeerObjectStore::SetKeeper(Keep keep, Load load) {
  std::lock_guard<std::mutex> lock(mutex_);
  keep_ = std::move(keep);
  load_ = std::move(load);
}

std::optional<std::string> TPeerObjectStore::GetObject(const std::string& key) const {
  Load load;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = objects_.find(key);
    if (it != objects_.end()) return it->second;
    // Copied under the lock but called after it is released, so a slow load does not block other
    // requests.
    load = load_;
  }
  return load ? load(key) : std::nullopt;
}

std::vector<std::string> TPeerObjectStore::Keys() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> keys;
  for (const auto& object : objects_) keys.push_back(object.first);
  return keys;
}

std::string TPeerObjectStore::LastRefusal() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastRefusal_;
}
