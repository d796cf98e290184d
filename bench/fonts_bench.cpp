// Font scan benchmarks: a document whose 1,000 fonts share one 5 MB
// TrueType program (decoded and parsed once), and CMap decoding of a
// program with 50,000 ranges (linear in the shown bytes). Prints figures
// and ratios; asserts nothing about time.
#include <chrono>
#include <cstdio>
#include <string>

#include "tests/support/pdf_builder.hpp"
#include "vellox_validation/fonts/cmap.hpp"
#include "vellox_validation/fonts/font_embedding.hpp"
#include "vellox_validation/model/model.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string big_sfnt(std::size_t size) {
  // One table ('glyf') filling the rest of the program.
  std::string font;
  font.reserve(size);
  font.append("\x00\x01\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00glyf\x00\x00\x00\x00\x00\x00\x00\x1c", 24);
  const std::size_t length = size - 28;
  for (int shift = 24; shift >= 0; shift -= 8) font.push_back(static_cast<char>(length >> shift & 0xFF));
  font.append(length, '\x5a');
  return font;
}

void shared_program() {
  using namespace vellox;
  test::PdfBuilder builder = test::minimal_document();
  const int fonts = 1000;
  const int program = 4 + fonts;
  for (int i = 0; i < fonts; ++i) {
    std::string font = "<< /Type /Font /Subtype /TrueType /BaseFont /T /FirstChar 0 /LastChar 0 /Widths [0] "
                       "/Encoding /WinAnsiEncoding /FontDescriptor << /Flags 32 /FontFile2 ";
    font.append(std::to_string(program));
    font.append(" 0 R >> >>");
    builder.add(std::move(font));
  }
  builder.add_stream("", big_sfnt(5 << 20));
  const std::vector<std::uint8_t> bytes = builder.bytes();
  SafetyLimits limits;
  auto preparation = prepare_for_validation_with_font_summary(bytes, limits);
  if (!preparation) return;
  ContentExecutionSummary content;
  for (int i = 0; i < fonts; ++i) {
    const PdfObjectId id{static_cast<std::uint32_t>(4 + i), 0};
    content_support::FontUse use;
    use.key = ResourceKey::indirect(id);
    use.object = *preparation->document.object(id);
    use.description = "font object";
    use.shown_bytes.push_back('A');
    content.fonts.push_back(std::move(use));
  }
  RunState state(limits);
  InspectionContext context{*preparation, limits, ValidationProfile::PdfA1b, state};
  const auto start = Clock::now();
  auto summary = font_embedding::inspect(context, content, InspectionNeed::Required);
  const double elapsed = seconds_since(start);
  std::printf("1,000 fonts sharing one 5 MB FontFile2: %.3f s, %zu stream decodes, %zu findings\n", elapsed,
              state.streams.decode_count(), summary ? summary->failures.size() : 0);
}

void cmap_decoding() {
  using namespace vellox::font_embedding;
  std::string program = "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
  const int ranges = 50000;
  for (int block = 0; block < ranges / 100; ++block) {
    program += "100 begincidrange\n";
    for (int i = 0; i < 100; ++i) {
      const int start = block * 100 + i;
      char line[64];
      std::snprintf(line, sizeof line, "<%04x> <%04x> %d\n", start, start, (start * 7) % 65536);
      program += line;
    }
    program += "endcidrange\n";
  }
  PredefinedCmapLibrary library;
  auto start = Clock::now();
  auto parsed = parse_cmap_with_bases(program, library);
  const double parse_time = seconds_since(start);
  CmapDecoder decoder = CmapDecoder::parsed(std::make_shared<const ParsedCmap>(std::move(*parsed)));
  for (std::size_t size : {std::size_t{1} << 16, std::size_t{1} << 20}) {
    std::vector<std::uint8_t> shown(size);
    for (std::size_t i = 0; i < size; i += 2) {
      const std::size_t code = (i * 31) % ranges;
      shown[i] = static_cast<std::uint8_t>(code >> 8);
      shown[i + 1] = static_cast<std::uint8_t>(code & 0xFF);
    }
    start = Clock::now();
    auto cids = decoder.decode(shown);
    const double elapsed = seconds_since(start);
    std::printf("CMap of %d ranges (parsed in %.3f s): %zu bytes decoded in %.4f s (%.1f ns/code, %zu CIDs)\n", ranges,
                parse_time, size, elapsed, elapsed * 2e9 / static_cast<double>(size), cids ? cids->size() : 0);
  }
  start = Clock::now();
  PredefinedCmapLibrary predefined;
  for (const char* name : {"UniJIS-UCS2-H", "UniCNS-UCS2-H", "UniGB-UTF16-H", "UniKS-UCS2-H"}) predefined.get(name);
  std::printf("four large predefined CMaps built in %.3f s\n", seconds_since(start));
}

// The scan of a real file when the content selected no font: what every
// run pays for the document-wide CMap check, against loading the file.
void real_file(const char* path) {
  using namespace vellox;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return;
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(file);
  SafetyLimits limits;
  auto start = Clock::now();
  auto preparation = prepare_for_validation_with_font_summary(bytes, limits);
  const double load = seconds_since(start);
  if (!preparation) return;
  RunState state(limits);
  InspectionContext context{*preparation, limits, ValidationProfile::PdfA2b, state};
  ContentExecutionSummary content;
  start = Clock::now();
  auto summary = font_embedding::inspect(context, content, InspectionNeed::Required);
  const double scan = seconds_since(start);
  start = Clock::now();
  (void)font_embedding::inspect(context, content, InspectionNeed::Required);
  const double again = seconds_since(start);
  std::printf("%s: preparation %.3f s, font scan without used fonts %.3f s (ratio %.3f; %.3f s when run again), "
              "%zu objects\n",
              path, load, scan, scan / load, again, preparation->document.xref_entries().size());
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) real_file(argv[i]);
  if (argc > 1) return 0;
  shared_program();
  cmap_decoding();
  return 0;
}
