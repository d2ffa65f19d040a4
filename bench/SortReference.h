// The hand-written reference of a list's re-sort: `rows` keys sorted up and down by turns,
// then the rows renumbered, as a list renumbers its "No" column after a sort.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <utility>
#include <vector>

inline void RunSortReference(benchmark::State& state, int rows) {
  std::vector<std::pair<double, int>> keys;
  std::vector<int> numbers(static_cast<size_t>(rows));
  for (int i = 0; i < rows; ++i) keys.emplace_back(((i * 7919) % 10007) / 100.0, i);
  int turn = 0;
  for (auto _ : state) {
    std::vector<std::pair<double, int>> sorted = keys;
    if (++turn % 2 == 0) {
      std::sort(sorted.begin(), sorted.end());
    } else {
      std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a > b; });
    }
    for (int i = 0; i < rows; ++i) numbers[static_cast<size_t>(sorted[static_cast<size_t>(i)].second)] = i + 1;
    benchmark::DoNotOptimize(numbers.data());
  }
}
