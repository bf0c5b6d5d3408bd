// PinyinFull over 10,000 contact names, against the UTF-8 to GBK conversion
// of the same names alone (the part of the work that iconv does).
#include "base/codec.h"
#include "base/pinyin.h"

#include <benchmark/benchmark.h>

#include "contact_names.h"

#include <string>
#include <vector>

namespace {

constexpr int kNameCount = 10000;

const std::vector<std::string>& Names() { return ContactNames(); }

void BM_PinyinFull(benchmark::State& state) {
  const std::vector<std::string>& names = Names();
  std::string out;
  for (auto _ : state) {
    for (const std::string& name : names) {
      PinyinFull(name, out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kNameCount);
}
BENCHMARK(BM_PinyinFull)->Unit(benchmark::kMillisecond);

void BM_Utf8ToAnsiReference(benchmark::State& state) {
  const std::vector<std::string>& names = Names();
  for (auto _ : state) {
    for (const std::string& name : names) {
      std::string gbk = Utf8ToAnsi(name);
      benchmark::DoNotOptimize(gbk.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kNameCount);
}
BENCHMARK(BM_Utf8ToAnsiReference)->Unit(benchmark::kMillisecond);

}  // namespace
