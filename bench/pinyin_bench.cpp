// PinyinFull over 10,000 contact names, against the UTF-8 to GBK conversion
// of the same names alone (the part of the work that iconv does).
#include "base/codec.h"
#include "base/pinyin.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kNameCount = 10000;

// 10,000 names, fixed by the seed: nine in ten are two to three Chinese
// characters (level 1 and level 2 of GB2312), the rest mix in Latin letters.
const std::vector<std::string>& Names() {
  static const std::vector<std::string> names = [] {
    const std::vector<std::string> characters = {
        "张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴", "徐", "孙", "马", "朱",
        "胡", "郭", "何", "高", "林", "罗", "郑", "梁", "谢", "宋", "唐", "许", "韩", "冯",
        "伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰", "娟",
        "琪", "婷", "昊", "晗", "钰", "萱", "瑾", "璐", "骁", "翊", "琰", "珏", "聿", "邺"};
    const std::vector<std::string> latin = {"Tom", "Amy", "Leo", "vip", "Max", "88"};
    std::mt19937 generator(20240601);
    auto pick = [&generator](const std::vector<std::string>& from) {
      return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(generator)];
    };
    std::vector<std::string> out;
    out.reserve(kNameCount);
    for (int i = 0; i < kNameCount; ++i) {
      std::string name;
      if (i % 10 == 9) name = pick(latin);
      const int length = 2 + static_cast<int>(generator() % 2);
      for (int k = 0; k < length; ++k) name += pick(characters);
      out.push_back(name);
    }
    return out;
  }();
  return names;
}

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
