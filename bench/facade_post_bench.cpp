// 10,000 POSTs queued through the facade to the loopback test peer, answered
// through the callback, against the same POSTs sent one after another by the
// bare HTTP client. The queued figure includes routing, the worker pools,
// reply decoding and the delivery to the host.
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "api/api_interface.h"
#include "net/http_client.h"
#include "net/socket_util.h"
#include "test_peer.h"

namespace {

constexpr int kPosts = 10000;
const char* const kBody = "{\"transid\":\"12345\",\"account\":\"bench@vorda\"}";

TestPeer& Peer() {
  static TestPeer* peer = [] {
    auto* p = new TestPeer;
    if (!p->Start()) abort();
    TPeerReply reply;
    reply.body = "{\"code\":1,\"msg\":\"ok\",\"result\":{}}";
    p->SetReply("/info/post.do", reply);
    return p;
  }();
  return *peer;
}

std::mutex g_mutex;
std::condition_variable g_done;
int g_answers = 0;

void CountAnswers(int method, int, int, int, const char*) {
  if (method != 200102) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  ++g_answers;
  g_done.notify_all();
}

void BareClientPosts(benchmark::State& state) {
  THttpHost host{"127.0.0.1", Peer().HttpPort()};
  std::string request = BuildPostRequest(&host, "/info/post.do", "application/json", kBody);
  THttpClient client;
  for (auto _ : state) {
    for (int i = 0; i < kPosts; ++i)
      if (client.Post(&host, request) <= 0) state.SkipWithError("request failed");
  }
  state.SetItemsProcessed(state.iterations() * kPosts);
}

void QueuedFacadePosts(benchmark::State& state) {
  TAPIInterface facade;
  facade.Init();
  facade.SetCallBack(&CountAnswers);
  facade.Run();
  std::string url = Peer().HttpBase() + "/info/post.do";
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      g_answers = 0;
    }
    for (int i = 0; i < kPosts; ++i) facade.SendPost(facade.CreateDialogID(), url.c_str(), kBody);
    std::unique_lock<std::mutex> lock(g_mutex);
    g_done.wait(lock, [] { return g_answers == kPosts; });
  }
  state.SetItemsProcessed(state.iterations() * kPosts);
  facade.Release();
}

BENCHMARK(BareClientPosts)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(QueuedFacadePosts)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
