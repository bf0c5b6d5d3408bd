// The flat service reply reader on a message send's reply, against a bare
// jsoncpp parse of the same text (the floor any reader of it pays).
#include "logic/service_reply.h"

#include <benchmark/benchmark.h>
#include <json/json.h>

#include <memory>
#include <string>

namespace {

const std::string kSendReply =
    "{\"code\":1,\"msg\":\"OK\",\"result\":{\"msgid\":\"7340032819\",\"time\":\"2026-03-04 05:06:07\","
    "\"previds\":\"7340032817,7340032818\",\"serialid\":184467}}";

void BM_ServiceReply(benchmark::State& state) {
  for (auto _ : state) {
    const TServiceReply reply(kSendReply);
    benchmark::DoNotOptimize(reply.GetString("msgid"));
    benchmark::DoNotOptimize(reply.GetInt64("serialid"));
  }
}

void BM_JsoncppParse(benchmark::State& state) {
  Json::CharReaderBuilder builder;
  for (auto _ : state) {
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    benchmark::DoNotOptimize(reader->parse(kSendReply.data(), kSendReply.data() + kSendReply.size(), &root, &errors));
    benchmark::DoNotOptimize(root);
  }
}

}  // namespace

BENCHMARK(BM_ServiceReply);
BENCHMARK(BM_JsoncppParse);
