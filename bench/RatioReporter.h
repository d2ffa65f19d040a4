// Machines are shared and absolute times drift, so every benchmark states its figure as a
// ratio against a reference measured in the same run. Benchmarks come in pairs named
// "<subject>/ours" and "<subject>/reference"; after the run this reporter prints, per
// subject, ours divided by reference (below 1 is faster than the reference): CPU times, or
// for a pair that times itself (UseManualTime) the times it set. With repetitions each side
// is its median, so one disturbed repetition on a busy machine does not set the figure.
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
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type != Run::RT_Iteration && !median) continue;
      std::string name = run.run_name.str();
      const std::string manualTime = "/manual_time";
      const bool manual = name.size() > manualTime.size() &&
                          name.compare(name.size() - manualTime.size(), manualTime.size(), manualTime) == 0;
      if (manual) name.resize(name.size() - manualTime.size());
      // A fixed iteration count adds its own part to the name.
      const size_t iterations = name.rfind("/iterations:");
      if (iterations != std::string::npos) name.resize(iterations);
      const size_t slash = name.rfind('/');
      if (slash == std::string::npos) continue;
      const double time = manual ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
      auto& side = m_times[name.substr(0, slash)][name.substr(slash + 1)];
      // The median comes after its repetitions and replaces them.
      if (median || !side.fromMedian) side = {time, median};
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-40s %12s\n", "subject", "ours/ref");
    for (const auto& [subject, times] : m_times) {
      const auto ours = times.find("ours");
      const auto reference = times.find("reference");
      if (ours == times.end() || reference == times.end() || reference->second.time <= 0) continue;
      std::printf("%-40s %12.3f\n", subject.c_str(), ours->second.time / reference->second.time);
    }
  }

 private:
  struct Side {
    double time = 0;
    bool fromMedian = false;
  };
  std::map<std::string, std::map<std::string, Side>> m_times;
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
