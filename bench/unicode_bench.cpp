// Unicode mapping benchmarks: ToUnicode CMaps of hostile size (a million
// bfchar entries, full ranges repeated until the mapping limit, a range
// over a destination of 10^5 bytes), and on real files the share of a
// whole validation that the font scan and the UTF-8 name check take.
// Prints figures and ratios; asserts nothing about time.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "vellox_validation/content/content.hpp"
#include "vellox_validation/fonts/cmap.hpp"
#include "vellox_validation/fonts/font_embedding.hpp"
#include "vellox_validation/fonts/unicode_cmap.hpp"
#include "vellox_validation/fonts/unicode_names.hpp"
#include "vellox_validation/model/model.hpp"
#include "vellox_validation/validation/pipeline.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The CMap is first tokenized on its own, which gives a baseline. The printed ratio is the full
// parse time divided by the time of tokenizing alone.
void parse(const char* label, const std::string& program, std::uint64_t limit) {
  using namespace vellox::font_embedding;
  auto start = Clock::now();
  const std::size_t tokens = cmap_tokens(program).size();
  const double tokenize = seconds_since(start);
  start = Clock::now();
  auto parsed = UnicodeCmap::parse(program, limit);
  const double elapsed = seconds_since(start);
  // An empty outer result is labelled as reaching the mapping limit. A present but false inner
  // value is labelled as malformed.
  const char* verdict = !parsed ? "mapping limit" : *parsed ? "parsed" : "malformed";
  std::printf("%s: %.1f MB, %zu tokens, %s in %.3f s (%.1fx tokenizing alone)\n", label,
              static_cast<double>(program.size()) / 1e6, tokens, verdict, elapsed, elapsed / tokenize);
}

void hostile_cmaps() {
  std::string chars;
  // There are 10,000 blocks of 100 entries each, so 10^6 bfchar entries. The six-digit source
  // codes run from 0 to 999,999.
  for (int block = 0; block < 10000; ++block) {
    chars += "100 beginbfchar\n";
    for (int i = 0; i < 100; ++i) {
      char line[40];
      // Reducing modulo 0xD000 and adding 0x20 keeps each destination between 0x20 and 0xD01F,
      // below the UTF-16 surrogate range. For example, entry 53,248 wraps to code 0 and maps to
      // 0x0020.
      const int code = (block * 100 + i) % 0xD000;
      std::snprintf(line, sizeof line, "<%06x> <%04x>\n", block * 100 + i, code + 0x20);
      chars += line;
    }
    chars += "endbfchar\n";
  }
  parse("10^6 bfchar entries", chars, 1000000);

  std::string ranges = "1000 beginbfrange\n";
  // Each range covers all 65,536 two-byte codes, so 1,000 of them ask for about 65.5 million
  // mappings against a limit of 10^6.
  for (int i = 0; i < 1000; ++i) ranges += "<0000> <FFFF> <0041>\n";
  parse("1,000 full bfrange entries", ranges, 1000000);

  std::string destination = "<";
  // 50,000 groups of four hex digits give 200,000 digits, which is 10^5 destination bytes for each
  // of the range's 32,768 codes. The closing '>' is added in the call below.
  for (int i = 0; i < 50000; ++i) destination += "0041";
  parse("a 32,768-code range over 10^5 destination bytes", "1 beginbfrange <0000> <7FFF> " + destination + ">",
        1000000);
}

// An unopenable or empty file both give an empty vector, which the caller treats as a reason to
// skip the file. Reading uses a 64 KiB buffer on the stack.
std::vector<std::uint8_t> read(const char* path) {
  std::vector<std::uint8_t> bytes;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return bytes;
  std::uint8_t buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(file);
  return bytes;
}

void real_file(const char* path) {
  using namespace vellox;
  const std::vector<std::uint8_t> bytes = read(path);
  if (bytes.empty()) return;
  SafetyLimits limits;
  auto start = Clock::now();
  // The whole validation runs with no profile given and default options, and it is timed
  // separately from the stages below. The shares are therefore fractions of a different run.
  auto report = validate_bytes_with_mode(bytes, std::nullopt, ValidationOptions{}, ValidationMode::Exhaustive);
  const double whole = seconds_since(start);
  auto preparation = prepare_for_validation_with_font_summary(bytes, limits);
  if (!preparation) return;
  RunState state(limits);
  InspectionContext context{*preparation, limits, ValidationProfile::PdfA2a, state};
  // The content inspection is not timed. It runs only because the font scan needs its result.
  auto content = content_support::inspect(context, {});
  if (!content) return;
  start = Clock::now();
  auto names = unicode_names::inspect(context, InspectionNeed::Required);
  const double name_check = seconds_since(start);
  start = Clock::now();
  auto fonts = font_embedding::inspect(context, *content, InspectionNeed::Required);
  const double font_scan = seconds_since(start);
  // If the font scan returned an error, the Unicode findings count is printed as 0.
  std::printf("%s: validation %.3f s; font scan %.3f s (%.1f %%, %zu fonts, %zu Unicode findings), "
              "UTF-8 name check %.3f s (%.1f %%)\n",
              path, whole, font_scan, 100 * font_scan / whole, content->fonts.size(),
              fonts ? fonts->invalid_unicode_mappings.size() + fonts->unicode_pua_without_actual_text.size() : 0,
              name_check, 100 * name_check / whole);
  (void)report;
  (void)names;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) real_file(argv[i]);
  // Any file argument switches the program to file mode, so the hostile CMaps run only when no
  // arguments are given.
  if (argc > 1) return 0;
  hostile_cmaps();
  return 0;
}
