// What the one-pass survey of colour spaces and ExtGStates costs next to a
// whole exhaustive validation of the same file.
//
//   build/release/bench/object_survey_bench [FILE.pdf ...]
//
// Without arguments it reads the exports in ../shared/perf. Prints the
// median of five runs of each and the survey's share.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "vellox_validation/content/object_survey.hpp"
#include "vellox_validation/model/model.hpp"
#include "vellox_validation/validation/pipeline.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Runs `run` five times, sorts the times and returns the one at index 2, the median.
template <class F>
double median_seconds(F&& run) {
  std::vector<double> times;
  for (int i = 0; i < 5; ++i) {
    auto start = Clock::now();
    run();
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vellox;
  // Arguments are taken as the files to measure.
  std::vector<std::string> files(argv + 1, argv + argc);
  if (files.empty()) {
    // The directory is resolved from this source file's path as recorded at build time. Files that
    // don't exist there are skipped.
    const std::filesystem::path perf = std::filesystem::path(__FILE__).parent_path() / "../../shared/perf";
    for (const char* name : {"book_pdfa2b.pdf", "catalogue_pdfa2b.pdf", "manual_pdfua1.pdf"}) {
      if (std::filesystem::exists(perf / name)) files.push_back((perf / name).string());
    }
  }
  const SafetyLimits limits;
  for (const std::string& path : files) {
    auto bytes = read_file(path, limits);
    // An unreadable file prints its error and the loop moves to the next one.
    if (!bytes) {
      std::printf("%s: %s\n", path.c_str(), bytes.error().to_string().c_str());
      continue;
    }
    std::span<const std::uint8_t> input(bytes->data(), bytes->size());
    // The whole exhaustive PDF/A-2b validation is timed, including preparation.
    const double whole = median_seconds([&] {
      (void)validate_bytes_with_mode(input, ValidationProfile::PdfA2b, ValidationOptions{limits, {}},
                                     ValidationMode::Exhaustive);
    });
    // Preparation for the survey is done once, outside its timing.
    auto prepared = prepare_for_validation_with_font_summary(input, limits);
    if (!prepared) continue;
    std::size_t found = 0;
    const double survey = median_seconds([&] {
      // A fresh stream cache per run keeps streams decoded in an earlier run from being reused.
      DecodedStreamCache streams(limits);
      auto result = object_survey::survey(prepared->document, limits, streams, true);
      // `found` is the sum of the three lists from the last run.
      if (result) found = result->devicen_spaces.size() + result->separation_spaces.size() + result->extgstates.size();
    });
    // The survey's share is survey / whole × 100.
    std::printf("%s: validation %.3f s, survey %.3f s (%.1f%% of it), %zu objects found\n",
                std::filesystem::path(path).filename().c_str(), whole, survey, 100.0 * survey / whole, found);
  }
  return 0;
}
