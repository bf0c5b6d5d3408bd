// File transfers of 100 MiB on loopback against the curl command on the same
// test peer: our storage upload (tracker query, then the file to the peer's
// storage server), our HTTP file upload (a POST of the file, the object
// storage path) and our download to a file (written beside the target, then
// renamed), each with its curl counterpart (PUT of the file, download to a
// file). The curl figures include starting the process, a few milliseconds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "file_storage.h"
#include "net/file_transfer.h"
#include "net/http_task_manager.h"
#include "net/socket_util.h"
#include "test_peer.h"

namespace {

constexpr size_t kSize = 100u << 20;

// Holds what all five benchmarks share. The source file on disk and the body served at /big are
// the same bytes, so uploads and downloads move equal amounts.
struct TBench {
  TestPeer peer;
  TPeerFileStorage storage;
  std::string dir;
  std::string source;

  TBench() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorda-bench-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer, and pattern then holds the real directory name.
    if (!mkdtemp(pattern.data())) abort();
    dir = pattern;
    if (!peer.Start() || !storage.Start()) {
      fprintf(stderr, "test peer did not start\n");
      abort();
    }
    std::string data(kSize, '\0');
    // 131 is odd, so i * 131 alone would repeat every 256 bytes; i / 4093 shifts the sequence by
    // one after each 4093 bytes. At i = 4093 the byte is 120, where the product alone gives 119.
    for (size_t i = 0; i < kSize; ++i) data[i] = static_cast<char>(i * 131 + i / 4093);
    source = dir + "/source.bin";
    FILE* file = fopen(source.c_str(), "wb");
    if (!file || fwrite(data.data(), 1, data.size(), file) != data.size() || fclose(file) != 0) abort();
    TPeerReply big;
    big.contentType = "application/octet-stream";
    // The move leaves data without its contents, so it has to come after the file is written.
    big.body = std::move(data);
    peer.SetReply("/big", std::move(big));
    // One reply serves both clients, as ours posts to this path and curl puts to it.
    peer.SetReply("/upload", TPeerReply{});
    IgnoreSigpipe();
  }
  ~TBench() {
    // With an error code remove_all reports a failure instead of throwing, which in a destructor
    // would end the process.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

TBench& Bench() {
  // Built on the first call and kept until exit. Each benchmark calls this before its loop, so the
  // setup is never timed.
  static TBench bench;
  return bench;
}

void Curl(benchmark::State& state, const std::string& arguments) {
  // -f turns an HTTP error status into a nonzero exit code, without which an error page would
  // count as a finished transfer.
  std::string command = "curl -s -f " + arguments;
  if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
}

void OurStorageUpload(benchmark::State& state) {
  TBench& b = Bench();
  THttpTaskManager manager(nullptr);
  THttpHost tracker{"127.0.0.1", b.storage.TrackerPort()};
  for (auto _ : state) {
    std::string remote;
    if (TFileTransfer(manager).StorageUpload(tracker, b.source, 0, 0, remote) != 0) state.SkipWithError("upload failed");
    // The clearing is left out of the measured time.
    state.PauseTiming();
    b.storage.ClearUploads();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void OurHttpUpload(benchmark::State& state) {
  TBench& b = Bench();
  THttpTaskManager manager(nullptr);
  THttpHost host{"127.0.0.1", b.peer.HttpPort()};
  // One client serves all iterations, while the curl counterpart starts a new process in each.
  THttpClient client;
  for (auto _ : state) {
    if (manager.PostFileTask(client, host, "/upload", "application/octet-stream", b.source, 0, 0) != kHttpOk) {
      state.SkipWithError("upload failed");
    }
    state.PauseTiming();
    b.peer.ClearRequests();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void CurlUpload(benchmark::State& state) {
  TBench& b = Bench();
  for (auto _ : state) {
    // -T sends the file with PUT. The URL doesn't end in a slash, so curl uses the path as given
    // and doesn't append the file name.
    Curl(state, "-o /dev/null -T " + b.source + " " + b.peer.HttpBase() + "/upload");
    state.PauseTiming();
    b.peer.ClearRequests();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void OurDownload(benchmark::State& state) {
  TBench& b = Bench();
  THttpTaskManager manager(nullptr);
  THttpClient client;
  std::string target = b.dir + "/ours.bin";
  for (auto _ : state) {
    if (TFileTransfer(manager).DownloadToFile(b.peer.HttpBase() + "/big", target, 0, 0, client) != 0) {
      state.SkipWithError("download failed");
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void CurlDownload(benchmark::State& state) {
  TBench& b = Bench();
  std::string target = b.dir + "/curl.bin";
  // Each iteration overwrites the same file.
  for (auto _ : state) Curl(state, "-o " + target + " " + b.peer.HttpBase() + "/big");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

// Real time is needed because the curl work runs in a child process, which this thread's CPU time
// would miss. Five iterations move 500 MiB per benchmark.
BENCHMARK(OurStorageUpload)->Name("Upload100MiB/storage/ours")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(OurHttpUpload)->Name("Upload100MiB/http/ours")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(CurlUpload)->Name("Upload100MiB/http/curl")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(OurDownload)->Name("Download100MiB/http/ours")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(CurlDownload)->Name("Download100MiB/http/curl")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
