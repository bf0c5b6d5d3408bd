// Lifetime of texts the facade returns. A pooled text stays valid until 32
// newer texts have been stored by the same thread; each thread has its own
// pool, so another thread's calls never free a text its caller is reading.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TStringPool {
 public:
  explicit TStringPool(size_t capacity) : copies_(capacity > 0 ? capacity : 1) {}

  // Keeps a copy of `text` and returns it; an empty text is not stored and
  // gives the shared empty text. Storing drops the oldest copy once the pool
  // holds `capacity` copies (its slot takes the new copy, reusing its memory).
  const char* Store(std::string_view text);
  size_t Count() const { return count_; }

 private:
  std::vector<std::string> copies_;  // a ring of slots, never resized
  size_t next_ = 0;                  // the slot the next copy goes to
  size_t count_ = 0;
};

// The capacity of each thread's pool of the facade.
constexpr size_t kThreadPoolCapacity = 32;

// The calling thread's pool of the facade.
TStringPool& ThreadStringPool();

// The shared empty text, never freed.
const char* EmptyText();

// Pooled in the calling thread's pool.
inline const char* PoolText(std::string_view text) { return ThreadStringPool().Store(text); }

// A method's own result buffer (a thread_local string of the method): the text
// stays valid until the same method, or one sharing the buffer, is called
// again on the same thread. The text is copied into the buffer's own storage,
// so a caller still holding an older result reads the newer text rather than
// freed memory (for texts up to the 512 bytes reserved).
inline const char* KeepText(std::string& buffer, const std::string& text) {
  if (buffer.capacity() < 512) buffer.reserve(512);
  buffer.assign(text);
  return buffer.c_str();
}

// Text argument from the host: a null pointer reads as "".
inline std::string ArgText(const char* text) { return text ? std::string(text) : std::string(); }
