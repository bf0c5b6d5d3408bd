// 10,000 contact names, fixed by the seed: nine in ten are two to three
// Chinese characters (level 1 and level 2 of GB2312), the rest mix in Latin
// letters. Shared by the benchmarks and the tests that need many names.
#pragma once

#include <random>
#include <string>
#include <vector>

inline const std::vector<std::string>& ContactNames() {
  static const std::vector<std::string> names = [] {
    constexpr int kNameCount = 10000;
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

