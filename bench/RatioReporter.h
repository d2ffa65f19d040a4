// Machines are shared and absolute times drift, so every benchmark states its figure as a
// ratio against a reference measured in the same run. Benchmarks come in pairs named
// "<subject>/ours" and "<subject>/reference"; after the run this reporter prints, per
// subject, ours divided by reference (below 1 is faster than the reference): CPU times, or
// for a pair that times itself (UseManualTime) the times it set.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      std::string name = run.benchmark_name();
      const std::string manualTime = "/manual_time";
      const bool manual = name.size() > manualTime.size() &&
                          name.compare(name.size() - manualTime.size(), manualTime.size(), manualTime) == 0;
      if (manual) name.resize(name.size() - manualTime.size());
      const size_t slash = name.rfind('/');
      if (slash == std::string::npos) continue;
      m_times[name.substr(0, slash)][name.substr(slash + 1)] =
          manual ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-40s %12s\n", "subject", "ours/ref");
    for (const auto& [subject, times] : m_times) {
      const auto ours = times.find("ours");
      const auto reference = times.find("reference");
      if (ours == times.end() || reference == times.end() || reference->second <= 0) continue;
      std::printf("%-40s %12.3f\n", subject.c_str(), ours->second / reference->second);
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> m_times;
};

// Runs the benchmarks the command line names, reporting each subject's ratio; the exit
// status of a benchmark program's main.
inline int RunBenchmarksWithRatios(int& argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

#define VT_BENCHMARK_MAIN() \
  int main(int argc, char** argv) { return RunBenchmarksWithRatios(argc, argv); }
