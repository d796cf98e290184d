// Font scan benchmarks: a document whose 1,000 fonts share one 5 MB
// TrueType program (decoded and parsed once), CMap decoding of a program
// with 50,000 ranges (linear in the shown bytes), a Type 3 font whose 256
// glyph procedures are one 24 MB stream (read once), and a CIDFont /W of
// 50,000 groups against every CID (a width is a table look-up). With
// files: the font scan's share of content execution plus font scan on
// real documents. Prints figures and ratios; asserts nothing about time.
#include <chrono>
#include <cstdio>
#include <string>

#include "tests/support/pdf_builder.hpp"
#include "vellox_validation/fonts/cmap.hpp"
#include "vellox_validation/fonts/font_embedding.hpp"
#include "vellox_validation/model/model.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Wall time in seconds from `start` until now.
double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Returns a program of exactly `size` bytes, which must be at least 28.
std::string big_sfnt(std::size_t size) {
  // One table ('glyf') filling the rest of the program.
  std::string font;
  font.reserve(size);
  // The 24-byte literal ends with the 'glyf' tag. Four length bytes follow, so 28 bytes come
  // before the data.
  font.append("\x00\x01\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00glyf\x00\x00\x00\x00\x00\x00\x00\x1c", 24);
  // For size 5 << 20 = 5,242,880, the table holds 5,242,852 bytes.
  const std::size_t length = size - 28;
  // Writes the length big-endian, from bits 24–31 down to bits 0–7.
  for (int shift = 24; shift >= 0; shift -= 8) font.push_back(static_cast<char>(length >> shift & 0xFF));
  font.append(length, '\x5a');
  return font;
}

void shared_program() {
  using namespace vellox;
  test::PdfBuilder builder = test::minimal_document();
  const int fonts = 1000;
  // The object ids below assume the builder numbers added objects from 4 upward. The fonts are
  // then 4…1003, and the stream added after them is 1004.
  const int program = 4 + fonts;
  for (int i = 0; i < fonts; ++i) {
    std::string font = "<< /Type /Font /Subtype /TrueType /BaseFont /T /FirstChar 0 /LastChar 0 /Widths [0] "
                       "/Encoding /WinAnsiEncoding /FontDescriptor << /Flags 32 /FontFile2 ";
    font.append(std::to_string(program));
    font.append(" 0 R >> >>");
    builder.add(std::move(font));
  }
  // 5 << 20 bytes is 5 MB, one program referenced by all 1,000 descriptors.
  builder.add_stream("", big_sfnt(5 << 20));
  const std::vector<std::uint8_t> bytes = builder.bytes();
  SafetyLimits limits;
  auto preparation = prepare_for_validation_with_font_summary(bytes, limits);
  // If preparation fails, nothing is printed.
  if (!preparation) return;
  ContentExecutionSummary content;
  // Builds the content summary by hand, as if each font had shown the byte 'A'. This lets the font
  // scan run without content execution.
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
  // Only the font scan is timed.
  auto summary = font_embedding::inspect(context, content, InspectionNeed::Required);
  const double elapsed = seconds_since(start);
  // The decode count shows whether the shared program was decoded once or once per font.
  std::printf("1,000 fonts sharing one 5 MB FontFile2: %.3f s, %zu stream decodes, %zu findings\n", elapsed,
              state.streams.decode_count(), summary ? summary->failures.size() : 0);
}

void cmap_decoding() {
  using namespace vellox::font_embedding;
  // The codespace is two bytes wide.
  std::string program = "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
  const int ranges = 50000;
  // Writes 500 blocks of 100 cidrange lines. Each range covers one code, mapped to (code × 7) mod
  // 65536.
  for (int block = 0; block < ranges / 100; ++block) {
    program += "100 begincidrange\n";
    for (int i = 0; i < 100; ++i) {
      const int start = block * 100 + i;
      char line[64];
      // For example, start 3 gives "<0003> <0003> 21".
      std::snprintf(line, sizeof line, "<%04x> <%04x> %d\n", start, start, (start * 7) % 65536);
      program += line;
    }
    program += "endcidrange\n";
  }
  PredefinedCmapLibrary library;
  auto start = Clock::now();
  auto parsed = parse_cmap_with_bases(program, library);
  const double parse_time = seconds_since(start);
  // The parsed CMap is moved into a shared immutable object that the decoder holds.
  CmapDecoder decoder = CmapDecoder::parsed(std::make_shared<const ParsedCmap>(std::move(*parsed)));
  // Decodes 64 KiB and then 1 MiB of shown bytes, so the two times show whether decoding is
  // linear.
  for (std::size_t size : {std::size_t{1} << 16, std::size_t{1} << 20}) {
    std::vector<std::uint8_t> shown(size);
    for (std::size_t i = 0; i < size; i += 2) {
      // Codes (i × 31) mod 50000 stay below 50,000, so each falls in a defined range. They are
      // stored big-endian; i = 2 gives 62, that is 0x00 0x3E.
      const std::size_t code = (i * 31) % ranges;
      shown[i] = static_cast<std::uint8_t>(code >> 8);
      shown[i + 1] = static_cast<std::uint8_t>(code & 0xFF);
    }
    start = Clock::now();
    auto cids = decoder.decode(shown);
    const double elapsed = seconds_since(start);
    // Nanoseconds per code is elapsed × 1e9 / (size / 2), since each code takes two bytes.
    std::printf("CMap of %d ranges (parsed in %.3f s): %zu bytes decoded in %.4f s (%.1f ns/code, %zu CIDs)\n", ranges,
                parse_time, size, elapsed, elapsed * 2e9 / static_cast<double>(size), cids ? cids->size() : 0);
  }
  // The timer starts before the library is constructed, so its creation counts toward the four
  // look-ups.
  start = Clock::now();
  PredefinedCmapLibrary predefined;
  for (const char* name : {"UniJIS-UCS2-H", "UniCNS-UCS2-H", "UniGB-UTF16-H", "UniKS-UCS2-H"}) predefined.get(name);
  std::printf("four large predefined CMaps built in %.3f s\n", seconds_since(start));
}

// Runs the font scan over `fonts` uses of the fonts 4, 5, ..., each showing
// `shown`.
double scan_seconds(const vellox::test::PdfBuilder& builder, int fonts, const std::string& shown,
                    std::size_t* decodes = nullptr) {
  using namespace vellox;
  // Preparation is outside the timing. When it fails, the function returns 0 seconds.
  const std::vector<std::uint8_t> bytes = builder.bytes();
  SafetyLimits limits;
  auto preparation = prepare_for_validation_with_font_summary(bytes, limits);
  if (!preparation) return 0;
  ContentExecutionSummary content;
  for (int i = 0; i < fonts; ++i) {
    const PdfObjectId id{static_cast<std::uint32_t>(4 + i), 0};
    content_support::FontUse use;
    use.key = ResourceKey::indirect(id);
    use.object = *preparation->document.object(id);
    use.description = "font object";
    use.shown_bytes = shown;
    // The whole shown string forms one text run.
    use.text_runs.push_back({shown, false, std::nullopt, std::nullopt});
    content.fonts.push_back(std::move(use));
  }
  RunState state(limits);
  // The profile here is PDF/UA-1, while shared_program uses PDF/A-1b.
  InspectionContext context{*preparation, limits, ValidationProfile::PdfUa1, state};
  const auto start = Clock::now();
  auto summary = font_embedding::inspect(context, content, InspectionNeed::Required);
  const double elapsed = seconds_since(start);
  if (!summary) std::printf("  (scan error: %s)\n", summary.error().text().c_str());
  // Reports the stream decodes when the caller asks for them.
  if (decodes != nullptr) *decodes = state.streams.decode_count();
  return elapsed;
}

void type3_shared_procedure() {
  // Font 4 maps codes below `procedures` to the large stream 5 and the rest to the small stream 6.
  // With 1, only /g0 draws the large stream; with 256, every glyph does.
  auto document = [](int procedures) {
    vellox::test::PdfBuilder builder = vellox::test::minimal_document();
    std::string names;
    std::string entries;
    std::string widths;
    for (int code = 0; code < 256; ++code) {
      names += " /g" + std::to_string(code);
      entries += " /g" + std::to_string(code) + " " + std::to_string(code < procedures ? 5 : 6) + " 0 R";
      widths += " 300";
    }
    builder.add("<< /Type /Font /Subtype /Type3 /FirstChar 0 /LastChar 255 /Widths [" + widths +
                "] /Encoding << /Differences [0" + names + "] >> /CharProcs <<" + entries + " >> >>");
    std::string drawing = "300 0 d0\n";
    while (drawing.size() < (std::size_t{24} << 20)) drawing += "0 0 m 10 10 l S\n";
    builder.add_stream("", drawing);
    builder.add_stream("", "300 0 d0");
    return builder;
  };
  std::string shown;
  // The shown codes 0…255 draw each glyph once.
  for (int code = 0; code < 256; ++code) shown.push_back(static_cast<char>(code));
  std::size_t decodes = 0;
  const double one = scan_seconds(document(1), 1, shown);
  // A ratio near 1 means the shared stream costs about as much for 256 glyphs as for one.
  const double all = scan_seconds(document(256), 1, shown, &decodes);
  std::printf("Type 3 font, 256 glyph procedures sharing one 24 MB stream: %.3f s, %zu stream decodes "
              "(one procedure drawn by it: %.3f s, ratio %.2f)\n",
              all, decodes, one, all / one);
}

// An sfnt program of 65,535 glyphs, all 1,000 units wide (1,000 per em).
std::string glyph_sfnt() {
  // Appends the low `bytes` bytes of `value` big-endian. For example, be(font, 0, 6) appends six
  // zero bytes.
  auto be = [](std::string& out, std::uint32_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift & 0xFF));
  };
  std::string head(54, '\0');
  head[18] = 0x03;
  head[19] = static_cast<char>(0xE8);
  std::string hhea(36, '\0');
  hhea[35] = 1;
  std::string hmtx;
  be(hmtx, 1000, 2);
  be(hmtx, 0, 2);
  std::string maxp;
  be(maxp, 0x00010000, 4);
  be(maxp, 65535, 2);
  // The four tables go into the program in this order.
  const std::pair<const char*, std::string> tables[] = {{"head", head}, {"hhea", hhea}, {"hmtx", hmtx}, {"maxp", maxp}};
  std::string font;
  // The header holds the version and a table count of 4; the six remaining header bytes are left
  // zero.
  be(font, 0x00010000, 4);
  be(font, 4, 2);
  be(font, 0, 6);
  std::string body;
  for (const auto& [tag, data] : tables) {
    font += tag;
    // Each table's checksum is written as zero.
    be(font, 0, 4);
    // Offsets follow the 12-byte header and four 16-byte records, plus the earlier tables. This
    // puts head at 76, hhea at 130, hmtx at 166 and maxp at 170.
    be(font, static_cast<std::uint32_t>(12 + 16 * 4 + body.size()), 4);
    be(font, static_cast<std::uint32_t>(data.size()), 4);
    body += data;
  }
  return font + body;
}

void cid_widths() {
  auto document = [](int groups) {
    vellox::test::PdfBuilder builder = vellox::test::minimal_document();
    // Font 4 is the Type0 font, 5 its CIDFont and 6 the program.
    builder.add("<< /Type /Font /Subtype /Type0 /BaseFont /C /Encoding /Identity-H /DescendantFonts [5 0 R] >>");
    std::string w;
    for (int i = 0; i < groups; ++i) {
      // Each group "c [w]" gives one CID its width. CIDs count down from 65535 and widths are 1000
      // − i mod 7, so i = 3 gives "65532 [997]".
      w.append(" ").append(std::to_string(65535 - i)).append(" [").append(std::to_string(1000 - i % 7)).append("]");
    }
    builder.add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /C /CIDSystemInfo << /Registry (Adobe) /Ordering "
                "(Identity) /Supplement 0 >> /CIDToGIDMap /Identity /W [" + w +
                "] /FontDescriptor << /FontFile2 6 0 R >> >>");
    builder.add_stream("", glyph_sfnt());
    return builder;
  };
  std::string shown;
  // Shows every CID 0…65535 as two big-endian bytes, as /Identity-H reads them: 131,072 bytes.
  for (unsigned cid = 0; cid < 65536; ++cid) {
    shown.push_back(static_cast<char>(cid >> 8));
    shown.push_back(static_cast<char>(cid & 0xFF));
  }
  const double few = scan_seconds(document(1), 1, shown);
  // The ratio compares width look-ups against 50,000 groups with look-ups against one.
  const double many = scan_seconds(document(50000), 1, shown);
  std::printf("CIDFont /W of 50,000 groups, 65,536 shown CIDs: %.3f s (one group: %.3f s, ratio %.2f)\n", many, few,
              many / few);
}

// The scan of a real file when the content selected no font: what every
// run pays for the document-wide CMap check, against loading the file.
void real_file(const char* path) {
  using namespace vellox;
  std::FILE* file = std::fopen(path, "rb");
  // An unreadable path is skipped without output.
  if (file == nullptr) return;
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[1 << 16];
  // Reads the file in 64 KiB chunks until fread returns 0.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(file);
  SafetyLimits limits;
  auto start = Clock::now();
  auto preparation = prepare_for_validation_with_font_summary(bytes, limits);
  const double load = seconds_since(start);
  if (!preparation) return;
  RunState state(limits);
  InspectionContext context{*preparation, limits, ValidationProfile::PdfA2b, state};
  // An empty summary means no used fonts, so only document-wide work runs.
  ContentExecutionSummary content;
  start = Clock::now();
  auto summary = font_embedding::inspect(context, content, InspectionNeed::Required);
  const double scan = seconds_since(start);
  // The second scan reuses the same context and RunState, so it shows the cost once the first
  // scan's state is in place.
  start = Clock::now();
  (void)font_embedding::inspect(context, content, InspectionNeed::Required);
  const double again = seconds_since(start);
  std::printf("%s: preparation %.3f s, font scan without used fonts %.3f s (ratio %.3f; %.3f s when run again), "
              "%zu objects\n",
              path, load, scan, scan / load, again, preparation->document.xref_entries().size());
  // With the fonts the content selected: every glyph, width and subset
  // check runs.
  RunState full(limits);
  // A fresh RunState keeps the first scans' state out of the content execution.
  InspectionContext executed{*preparation, limits, ValidationProfile::PdfUa1, full};
  start = Clock::now();
  auto shown = content_support::inspect(executed, {});
  const double execution = seconds_since(start);
  if (!shown) return;
  start = Clock::now();
  // This scan gets the fonts the content actually used.
  auto fonts = font_embedding::inspect(executed, *shown, InspectionNeed::Required);
  const double font_checks = seconds_since(start);
  // The share is font checks / (execution + font checks) × 100.
  std::printf("  content execution %.3f s, font scan of %zu used fonts %.3f s (%.1f %% of the two)%s\n", execution,
              shown->fonts.size(), font_checks, 100 * font_checks / (execution + font_checks),
              fonts ? "" : " (scan error)");
}

}  // namespace

int main(int argc, char** argv) {
  // Any argument runs only the real-file figures; without arguments the four generated cases run.
  for (int i = 1; i < argc; ++i) real_file(argv[i]);
  if (argc > 1) return 0;
  shared_program();
  cmap_decoding();
  type3_shared_procedure();
  cid_widths();
  return 0;
}
