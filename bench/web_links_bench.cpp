// The link finder over one word of 100 kB without a blank, in the shapes
// that cost it most: addresses joined by look-alike signs (every found
// address refused), Chinese text running into addresses (every one linked),
// and runs the address pattern starts on at every character without
// finding a top-level domain. The bound: 50 ms a word.
#include <benchmark/benchmark.h>

#include <QString>

#include "core/web_links.h"

namespace {

constexpr int kWordLength = 100 * 1000;

// The word: unit repeated up to kWordLength characters.
QString Word(const QString& unit) {
  QString word;
  word.reserve(kWordLength + unit.size());
  while (word.size() < kWordLength) word += unit;
  return word;
}

void SplitWord(benchmark::State& state, const QString& unit) {
  const QString word = Word(unit);
  int pieces = 0;
  for (auto _ : state) {
    pieces = SplitTextLinks(word).size();
    benchmark::DoNotOptimize(pieces);
  }
  state.counters["pieces"] = pieces;
  state.SetBytesProcessed(state.iterations() * word.size() * 2);
}

void BM_LookAlikeSigns(benchmark::State& state) {
  SplitWord(state, QStringLiteral("https://pay\u2011pal.com/g\u3007\u3007gle.com/login.evil.com\uff0epaypal.com/"));
}
BENCHMARK(BM_LookAlikeSigns)->Unit(benchmark::kMillisecond);

void BM_ChineseRunningIntoAddresses(benchmark::State& state) {
  SplitWord(state, QStringLiteral("\u8bf7\u770bhttps://example.com/a?b=1\u3002\u8c22\u8c22\uff0c"));
}
BENCHMARK(BM_ChineseRunningIntoAddresses)->Unit(benchmark::kMillisecond);

void BM_NoTopLevelDomain(benchmark::State& state) { SplitWord(state, QStringLiteral("a.1")); }
BENCHMARK(BM_NoTopLevelDomain)->Unit(benchmark::kMillisecond);

void BM_OpeningAndClosingSigns(benchmark::State& state) { SplitWord(state, QStringLiteral("(a.com),\"")); }
BENCHMARK(BM_OpeningAndClosingSigns)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
