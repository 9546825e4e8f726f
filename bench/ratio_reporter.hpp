#pragma once
// Console output of a benchmark run followed by the ratios of our benchmarks
// to their yardsticks, each from the fastest repetition of both (the machine
// may be shared, and the fastest run is the one least disturbed).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velmora_bench {

struct Ratio {
  const char* label;
  std::string ours;  // benchmark function names, e.g. "BM_RecordWrite"
  std::string theirs;
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter(std::function<void()> preamble, std::vector<Ratio> ratios)
      : preamble_(std::move(preamble)), ratios_(std::move(ratios)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      auto it = run.counters.find("bytes_per_second");
      if (it == run.counters.end()) continue;
      double& best = rates_[run.run_name.function_name];
      best = std::max(best, static_cast<double>(it->second));
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (preamble_) preamble_();
    for (const Ratio& r : ratios_) {
      auto a = rates_.find(r.ours);
      auto b = rates_.find(r.theirs);
      if (a == rates_.end() || b == rates_.end() || b->second == 0) continue;
      std::printf("%s: %.1f MB/s vs %.1f MB/s, ratio %.2f\n", r.label, a->second / 1e6, b->second / 1e6,
                  a->second / b->second);
    }
  }

 private:
  std::function<void()> preamble_;
  std::vector<Ratio> ratios_;
  std::map<std::string, double> rates_;
};

// Runs the benchmarks named on the command line and prints the ratios.
inline int run_with_ratios(int argc, char** argv, std::function<void()> preamble, std::vector<Ratio> ratios) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter(std::move(preamble), std::move(ratios));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace velmora_bench
