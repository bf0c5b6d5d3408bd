// Byte-level codecs: Base64, the escape that protects characters outside the
// Basic Multilingual Plane in message texts, UTF-8 to the ANSI (GBK) code
// page, and gzip of files and memory buffers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/bounded_sink.h"

// Standard Base64 (RFC 4648 alphabet) with "=" padding.
std::string Base64Encode(std::string_view bytes);
// Decodes Base64 text group by group; "=" and characters outside the
// alphabet count as 0. A final "=" and an "=" before it each remove one
// byte. Never reads past the text: a last group shorter than four characters
// yields only the bytes its characters carry.
std::string Base64Decode(std::string_view text);
// Decodes Base64 text with OpenSSL (whitespace around it allowed). The length
// follows the "=" padding, so decoded bytes that happen to be zero are kept.
// Returns false on text that is not valid Base64.
bool DecodeBase64Block(const std::string& text, std::vector<unsigned char>& out);

// Writes each four-byte UTF-8 sequence as "%XX%XX%XX%XX" (lowercase hex) and
// "%" as "%25"; three- and two-byte sequences (leads E0-EF, C0-CF) are copied
// whole; a lead byte that the text ends too soon for is dropped.
std::string EscapeFourByteChars(const std::string& text);
// Reverses EscapeFourByteChars: when the text holds "%f0".."%f4" or "%25",
// every "%" with two following bytes becomes the byte they give in hex.
// Other texts come back unchanged.
std::string UnescapeFourByteChars(const std::string& text);

// The UTF-8 text in the GBK code page; characters GBK lacks, and bytes that
// are not valid UTF-8, become "?".
std::string Utf8ToAnsi(const std::string& text);

// Compresses the file at source into a gzip file at destination. Returns 1 on
// success, else 0 with no destination file left behind.
int GzipFile(const std::string& source, const std::string& destination);
// Decompresses the gzip file at source into out; a missing file, a truncated
// or corrupt stream, or one that decodes beyond the sink's bound (out then
// reads too large) fails. Returns 1 on success, else 0; what out holds then
// is the caller's to discard.
int GunzipFile(const std::string& source, TBoundedSink& out);
// GunzipFile into the file destination, without a bound. Returns 1, else 0
// with no destination file left behind.
int GunzipFile(const std::string& source, const std::string& destination);

// One gzip member of input: the fixed header 1F 8B 08 00 00000000 00 03, raw
// deflate data, CRC-32 and length. Returns false for empty input or when
// deflate fails.
bool GzipBuffer(std::string_view input, std::string& out);
// The largest output GunzipBuffer produces; a bigger stream is refused.
constexpr size_t kGunzipLimit = 64u * 1024 * 1024;
// Inflates a member that begins with exactly the header GzipBuffer writes.
// Returns false for another header, a member of 18 bytes or less, corrupt or
// truncated data, or output beyond kGunzipLimit. The trailer is not checked.
bool GunzipBuffer(std::string_view member, std::string& out);
