// The link finder over one word of 100 kB without a blank, in the shapes
// that cost it most: addresses joined by look-alike signs (every found
// address refused), Chinese text running into addresses (every one linked),
// Chinese and Latin words around addresses (the runs beside each read both
// ways), and runs the address pattern starts on at every character without
// finding a top-level domain. The bound: 50 ms a word. Each shape also runs
// on a quarter of the word: the time must grow with the length, no faster.
#include <benchmark/benchmark.h>

#include <QString>

#include "core/web_links.h"

namespace {

constexpr int kWordLength = 100 * 1000;

// The word: unit repeated up to length characters.
QString Word(const QString& unit, int length) {
  QString word;
  word.reserve(length + unit.size());
  while (word.size() < length) word += unit;
  return word;
}

// The word of state's length in characters.
void SplitWord(benchmark::State& state, const QString& unit) {
  const QString word = Word(unit, state.range(0));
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
BENCHMARK(BM_LookAlikeSigns)->Arg(kWordLength / 4)->Arg(kWordLength)->Unit(benchmark::kMillisecond);

void BM_ChineseRunningIntoAddresses(benchmark::State& state) {
  SplitWord(state, QStringLiteral("\u8bf7\u770bhttps://example.com/a?b=1\u3002\u8c22\u8c22\uff0c"));
}
BENCHMARK(BM_ChineseRunningIntoAddresses)->Arg(kWordLength / 4)->Arg(kWordLength)->Unit(benchmark::kMillisecond);

void BM_LatinWordsBesideAddresses(benchmark::State& state) {
  SplitWord(state, QStringLiteral("\u7528Chrome\u6253\u5f00https://example.com\u4e0b\u8f7dAPP\u3001"));
}
BENCHMARK(BM_LatinWordsBesideAddresses)->Arg(kWordLength / 4)->Arg(kWordLength)->Unit(benchmark::kMillisecond);

void BM_NoTopLevelDomain(benchmark::State& state) { SplitWord(state, QStringLiteral("a.1")); }
BENCHMARK(BM_NoTopLevelDomain)->Arg(kWordLength / 4)->Arg(kWordLength)->Unit(benchmark::kMillisecond);

void BM_OpeningAndClosingSigns(benchmark::State& state) { SplitWord(state, QStringLiteral("(a.com),\"")); }
BENCHMARK(BM_OpeningAndClosingSigns)->Arg(kWordLength / 4)->Arg(kWordLength)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
