// HTTP reply parsing and URL helpers of the HTTP client.
#pragma once

#include <string>
#include <vector>

// Where a request goes: a host name or address (no scheme, no port) and a port.
struct THttpHost {
  std::string host;
  int port = 80;
};

// One header line. The hash is the sum of the name's bytes with 'A'..'Z'
// counted as lower case; name and value are trimmed of codes 1 to 32.
struct THttpHeaderEntry {
  int hash = 0;
  std::string name;
  std::string value;
};

// Case-insensitive name hash of THttpHeaderEntry.
int HttpHeaderHash(const std::string& name);

// A parsed message: body and headers in the order they came.
class THttpMsg {
 public:
  virtual ~THttpMsg() = default;

  // Value of the first header whose name equals `name` ignoring case, or null.
  const char* GetHeader(const std::string& name) const;
  // The body (NUL-terminated), or null when the message had none.
  const char* GetBody() const { return bodyLength_ < 0 ? nullptr : body_.c_str(); }
  // Body length, -1 when there is none.
  int GetBodyLength() const { return bodyLength_; }
  const std::vector<THttpHeaderEntry>& Headers() const { return headers_; }

 protected:
  std::string body_;
  int bodyLength_ = -1;
  std::vector<THttpHeaderEntry> headers_;
};

class THttpResponse : public THttpMsg {
 public:
  // Parses a reply: status line "HTTP/1.0" or "HTTP/1.1" with a positive
  // status, header lines (folded continuations joined, each at most 4,095
  // characters, each with a ':'), the empty line, then the body if any.
  // length 0 means the text runs to its NUL. Returns 0 when parsed, -1 when
  // the text is not such a reply (null, status line too long or malformed,
  // a header line without ':' or too long, text ending before the empty line).
  int Parse(const char* text, unsigned length = 0);
  int GetStatusCode() const { return statusCode_; }
  int GetMinorVersion() const { return minorVersion_; }

 private:
  int minorVersion_ = 1;
  int statusCode_ = 0;
};

// Splits "http://host[:port]/path" or "https://..." (the scheme in any
// case). Returns the path ("/" when the URL has none) and sets host and
// port; any other URL (another scheme, none) returns "" and sets nothing, so
// no request is made of an address in a scheme the client does not speak.
// Without an explicit port: 443 for https, else 80.
std::string SplitUrl(const std::string& url, std::string& host, int& port);

// True when the URL begins with "http://" or "https://" (any case): the
// schemes the client speaks.
bool IsHttpUrl(const std::string& url);

// The request target of a request line: the path with each blank written
// "%20". "" when the path is empty or holds any other byte below 0x20 or the
// byte 0x7F: a line break there would end the request line and let the rest
// of the text (from a URL a message brought, say) add headers or requests.
std::string RequestTarget(const std::string& path);

// True when the URL's scheme is https (the prefix "https://", any case).
bool IsHttpsUrl(const std::string& url);

// Percent-decoding: "%" and two characters become one byte ('0'-'9', 'a'-'f',
// 'A'-'F' as hex digits, any other character by its distance from '0'); a
// "%" with fewer than two characters after it stays; "+" is kept.
std::string UrlDecode(const std::string& text);
// Percent-encoding that UrlDecode reverses exactly: A-Z a-z 0-9 "-_.~" are
// kept, every other byte (a blank included) becomes "%XX" in upper-case hex.
std::string UrlEncode(const std::string& text);
