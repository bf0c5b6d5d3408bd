// The library's own MD5 and SHA-1 against OpenSSL's on 1 MiB of text.
#include "base/hashes.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <string>

namespace {

// The text is built on the first call and shared afterwards. Each benchmark calls this before its
// timed loop, so building it is never measured.
const std::string& Input() {
  static const std::string text = [] {
    std::string bytes(1 << 20, 'a');
    // 131 and 90 share no factor, so the bytes step through all 90 characters from '!' to 'z'
    // before repeating: i = 0 gives '!', i = 1 gives 33 + 41 = 74, 'J'.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char('!' + (i * 131) % 90);
    return bytes;
  }();
  return text;
}

void OpenSslDigest(benchmark::State& state, const EVP_MD* md) {
  const std::string& text = Input();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  for (auto _ : state) {
    EVP_Digest(text.data(), text.size(), digest, &length, md, nullptr);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_Md5Own(benchmark::State& state) {
  const std::string& text = Input();
  for (auto _ : state) benchmark::DoNotOptimize(Md5HexString(text));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_Md5OpenSsl(benchmark::State& state) { OpenSslDigest(state, EVP_md5()); }

void BM_Sha1Own(benchmark::State& state) {
  const std::string& text = Input();
  uint8_t digest[20];
  for (auto _ : state) {
    // The context is made and initialised inside the timed loop, so set-up and finishing count
    // here as they do within the one-shot EVP_Digest call.
    TSha1Context context;
    Sha1Init(&context);
    Sha1Update(&context, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    Sha1Final(digest, &context);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_Sha1OpenSsl(benchmark::State& state) { OpenSslDigest(state, EVP_sha1()); }

}  // namespace

BENCHMARK(BM_Md5Own);
BENCHMARK(BM_Md5OpenSsl);
BENCHMARK(BM_Sha1Own);
BENCHMARK(BM_Sha1OpenSsl);
