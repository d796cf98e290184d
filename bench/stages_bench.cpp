// Where an exhaustive validation of one file spends its time: loading and
// normalising, the syntax scan, each inspection stage and the collection of
// failures, best of several runs each; and the process's resident and peak
// memory after each stage of the first run.
//
//   stages_bench file.pdf [profile] [runs]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vellox_validation/validation/collector.hpp"
#include "vellox_validation/validation/pipeline.hpp"

namespace {

// VmRSS and VmHWM of this process in MB.
std::pair<double, double> memory_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  double rss = 0, peak = 0;
  while (std::getline(status, line)) {
    // std::string::rfind with position 0 tests only for the prefix. Adding 6 skips the
    // six-character label, and atof skips the padding and stops at the unit. The status file gives
    // these values in kB, so dividing by 1024 gives MB. If the file cannot be read, both values
    // stay 0.
    if (line.rfind("VmRSS:", 0) == 0) rss = std::atof(line.c_str() + 6) / 1024.0;
    if (line.rfind("VmHWM:", 0) == 0) peak = std::atof(line.c_str() + 6) / 1024.0;
  }
  return {rss, peak};
}

using Clock = std::chrono::steady_clock;

// These names fill slots 2 onward in the order written, and lap stores each stage at slot 2 plus
// its numeric value. The labels are therefore right only if this order follows the InspectionStage
// values, and each value must be below 12 so that its slot lies before "collect failures".
constexpr const char* stage_names[] = {"document features", "content",     "ICC-based",  "XObjects",
                                       "graphics",          "annotations", "actions",    "forms",
                                       "features complete", "stream safety", "Unicode names", "fonts"};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: stages_bench file.pdf [profile] [runs]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto profile = vellox::ValidationProfile::from_str(argc > 2 ? argv[2] : "2b");
  if (!profile) {
    std::fprintf(stderr, "unknown profile\n");
    return 2;
  }
  // A missing count gives 3 runs. A count that is zero, negative or not a number is raised to 1;
  // for example, "abc" makes atoi return 0, and max gives 1.
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  vellox::SafetyLimits limits{};

  // Slot layout: 0 is loading, 1 is the syntax scan, 2 to 13 are the twelve stages and 14 is
  // collecting failures, which makes 15 slots.
  std::vector<std::string> names{"load and normalise", "syntax scan"};
  for (const char* name : stage_names) names.emplace_back(name);
  names.emplace_back("collect failures");
  // Starting at 1e300 lets the first run's time replace the value through std::min.
  std::vector<double> best(names.size(), 1e300);
  // Only run 0 fills this, so memory shows the first run's growth and is not affected by
  // allocations kept from later runs.
  std::vector<std::pair<double, double>> memory(names.size());

  for (int run = 0; run < runs; ++run) {
    std::vector<double> seconds(names.size(), 0.0);
    auto mark = Clock::now();
    // Each call charges the time since the previous mark to its slot. The += adds to the slot if
    // it is hit twice in one run.
    auto lap = [&](std::size_t slot) {
      auto now = Clock::now();
      seconds[slot] += std::chrono::duration<double>(now - mark).count();
      if (run == 0) memory[slot] = memory_mb();
      // The mark is reset after reading /proc, so the cost of the memory read is not charged to
      // the next slot.
      mark = Clock::now();
    };
    auto prepared = vellox::prepare_for_validation_with_font_summary(bytes, limits);
    if (!prepared) {
      std::fprintf(stderr, "cannot prepare the file\n");
      return 1;
    }
    lap(0);
    // with_syntax consumes the preparation, so every run prepares the file again from bytes and
    // the runs stay independent.
    auto with_syntax = std::move(*prepared).with_syntax(limits);
    if (!with_syntax) {
      std::fprintf(stderr, "syntax scan failed\n");
      return 1;
    }
    lap(1);
    auto& [preparation, syntax] = *with_syntax;
    auto summary = vellox::into_inspections_with_syntax_staged(
        preparation, syntax, *profile, vellox::InspectionPlan::exhaustive(*profile), limits,
        [&](vellox::InspectionStage stage,
            const vellox::InspectionSummary&) -> std::expected<vellox::StageAnswer, vellox::ValidationError> {
          // The callback runs after each stage ends, so a stage's time counts from the previous
          // callback, or from the syntax lap for the first stage. Returning GoOn lets the next
          // stage run.
          lap(2 + static_cast<std::size_t>(stage));
          return vellox::StageAnswer::GoOn;
        });
    if (!summary) {
      std::fprintf(stderr, "the inspections ended with an error\n");
      return 1;
    }
    auto failures = vellox::collect_validation_failures(*summary, preparation.normalized, *profile,
                                                        vellox::ValidationMode::Exhaustive, std::nullopt);
    lap(names.size() - 1);
    // Each slot keeps its own minimum across runs. The total below is therefore a sum of per-slot
    // bests, which may be lower than any single run's total.
    for (std::size_t i = 0; i < names.size(); ++i) best[i] = std::min(best[i], seconds[i]);
  }

  double total = 0;
  for (double value : best) total += value;
  std::printf("%-20s %9s %7s %9s %9s\n", "stage", "ms", "share", "RSS MB", "peak MB");
  for (std::size_t i = 0; i < names.size(); ++i) {
    // A share is one slot's best time over the sum of the best times. The total > 0 test avoids
    // dividing by zero when every lap measured 0.
    std::printf("%-20s %9.1f %6.1f%% %9.1f %9.1f\n", names[i].c_str(), best[i] * 1e3,
                total > 0 ? 100.0 * best[i] / total : 0.0, memory[i].first, memory[i].second);
  }
  std::printf("%-20s %9.1f\n", "total", total * 1e3);
  return 0;
}
