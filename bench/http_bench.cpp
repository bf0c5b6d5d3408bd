// The HTTP client against libcurl on the same loopback test peer: 10,000
// sequential small GETs, and one 50 MiB download (plain and TLS). Our client
// opens a fresh connection per request by design, so the main libcurl
// reference does too (CURLOPT_FORBID_REUSE); libcurl with connection reuse is
// listed for information. Downloads go to a file (/dev/null) in both.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <string>

#include "net/http_client.h"
#include "net/socket_util.h"
#include "test_peer.h"

namespace {

constexpr int kSmallGets = 10000;
constexpr size_t kBigSize = 50u << 20;

// The peer starts on first use and is never deleted, so it serves until the process ends. Every
// benchmark calls this before it makes a client, so InitTls and curl_global_init have run by then.
TestPeer& Peer() {
  static TestPeer* peer = [] {
    auto* p = new TestPeer;
    if (!p->Start()) {
      fprintf(stderr, "test peer did not start\n");
      abort();
    }
    TPeerReply small;
    small.body = "{\"code\":1,\"msg\":\"ok\",\"result\":{\"userid\":\"10001\",\"name\":\"bench\"}}";
    p->SetReply("/small", small);
    TPeerReply big;
    big.contentType = "application/octet-stream";
    big.body.assign(kBigSize, 'x');
    p->SetReply("/big", big);
    InitTls("", "", "");
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return p;
  }();
  return *peer;
}

// Returning the full byte count tells libcurl that the data was taken; a smaller number would end
// the transfer with a write error.
size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// The caller owns the handle and must pass it to curl_easy_cleanup. With reuse false, libcurl
// closes the connection after each transfer, so the next perform connects again. The options are
// long constants because curl_easy_setopt is variadic and reads a long.
CURL* NewCurl(bool reuse) {
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, reuse ? 0L : 1L);
  return curl;
}

void OurSmallGets(benchmark::State& state) {
  THttpHost host{"127.0.0.1", Peer().HttpPort()};
  // The request text is built once, outside the timed loop, and sent unchanged each time.
  std::string request = BuildGetRequest(&host, "/small", 0);
  THttpClient client;
  for (auto _ : state) {
    for (int i = 0; i < kSmallGets; ++i) {
      if (client.Get(&host, request) <= 0) state.SkipWithError("request failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * kSmallGets);
}

void CurlSmallGets(benchmark::State& state, bool reuse) {
  std::string url = Peer().HttpBase() + "/small";
  // One handle serves the whole run, because its connection cache is what lets the keep-alive case
  // carry a connection from one perform to the next.
  CURL* curl = NewCurl(reuse);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  for (auto _ : state) {
    for (int i = 0; i < kSmallGets; ++i) {
      if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("request failed");
    }
  }
  curl_easy_cleanup(curl);
  state.SetItemsProcessed(state.iterations() * kSmallGets);
}

void OurDownload(benchmark::State& state, bool tls) {
  THttpHost host{"127.0.0.1", tls ? Peer().HttpsPort() : Peer().HttpPort()};
  std::string request = BuildGetRequest(&host, "/big", 1);
  THttpClient plain;
  THttpsClient secure;
  // The cast gives both arms the base type, so the reference binds to the chosen client itself.
  THttpBaseClient& client = tls ? static_cast<THttpBaseClient&>(secure) : plain;
  FILE* file = fopen("/dev/null", "wb");
  for (auto _ : state) {
    // Each download gets a new sink, while the FILE beneath it stays open for the whole run.
    TBoundedSink sink(file, TBoundedSink::kUnbounded);
    if (client.Get(&host, request, &sink, 0, 0) <= 0) state.SkipWithError("download failed");
  }
  fclose(file);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigSize));
}

void CurlDownload(benchmark::State& state, bool tls) {
  std::string url = (tls ? Peer().HttpsBase() : Peer().HttpBase()) + "/big";
  CURL* curl = NewCurl(false);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Both clients write the body to a file.
  FILE* sink = fopen("/dev/null", "wb");
  // This replaces Discard. fwrite fits the callback's signature, and as libcurl always passes a
  // size of 1, the item count it returns equals the bytes written.
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, fwrite);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, sink);
  for (auto _ : state) {
    if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("download failed");
  }
  // The handle goes first, as it still holds the FILE as its write target.
  curl_easy_cleanup(curl);
  fclose(sink);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigSize));
}

// Three iterations of 10,000 requests make 30,000 GETs for each client, so all three rows do equal
// work.
BENCHMARK(OurSmallGets)->Name("SmallGets10k/ours")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(CurlSmallGets, fresh, false)->Name("SmallGets10k/libcurl_fresh_connection")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(CurlSmallGets, reuse, true)->Name("SmallGets10k/libcurl_keep_alive")->Unit(benchmark::kMillisecond)->Iterations(3);
// Five downloads of 52,428,800 bytes make 262,144,000 bytes per row.
BENCHMARK_CAPTURE(OurDownload, http, false)->Name("Download50MiB/http/ours")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(CurlDownload, http, false)->Name("Download50MiB/http/libcurl")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(OurDownload, https, true)->Name("Download50MiB/https/ours")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(CurlDownload, https, true)->Name("Download50MiB/https/libcurl")->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
