// What a log line or a terminal may show of a secret (a token, a code, a
// password, a key, a signature): never the secret itself.
#pragma once

#include <string>

// "***", followed for a value of 16 bytes or more by "#" and a fingerprint of
// four hex digits, enough to tell two tokens apart and far too little to
// rebuild one (a short value, such as a verification code, gets none: its
// fingerprint would narrow it down to a handful). "" stays "".
std::string MaskSecret(const std::string& value);

// The text with every secret it carries masked as MaskSecret masks it, the
// rest unchanged: the value of a header line or of a "name = value" text, of
// a JSON member and of a URL query parameter whose name marks a secret (the
// name holds "token", "password", "passwd" or "secret", or is "verifycode",
// "checkcode", "ticket", "sign", "signature", "finger", "key", "pwd" or
// "authorization", or names a phone number: "phone", "mobile",
// "mobilephone", "phonenumber" or "telephone", in any case; a JSON member
// "code" with a text value, as a group password travels, too).
std::string MaskSecrets(const std::string& text);
