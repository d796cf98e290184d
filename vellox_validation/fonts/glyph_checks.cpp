// What was shown with each font against its embedded program: every shown
// byte or CID must select a glyph the program holds, other than .notdef,
// and the widths in the PDF must match the program's advances (ISO 19005-1
// 6.3.5 and 6.3.6, ISO 19005-2 6.2.11.4 and 6.2.11.8, ISO 14289-1 7.21).

#include <array>
#include <charconv>
#include <cmath>
#include <set>
#include <utility>

#include "vellox_validation/document/font_encodings.hpp"
#include "vellox_validation/fonts/scanner.hpp"
#include "vellox_validation/fonts/programs/type1.hpp"

namespace vellox::font_embedding {

namespace {

// Checks each recorded font use against the font program embedded for it, one pass per font kind:
// simple TrueType, Type1, Type1C, Type3, and CIDFontType2 and CIDFontType0C descendants of Type0
// fonts. Each pass walks uses_, resolves the font dictionary, descriptor and program stream, maps
// every unique shown byte or CID to a glyph, and appends RuleFailure entries to lists in out_.
// Parsed Type1 and CFF programs and Type3 procedure widths are cached in glyph_programs() by
// object id, so a program shared by several fonts is parsed only once per run.
// inspect_rendered_truetype_glyphs reads findings already in out_'s TrueType encoding lists, so
// those lists must be filled before it runs.
constexpr std::string_view notdef_byte = "references the .notdef glyph for a rendered byte";
constexpr std::string_view notdef_cid = "references the .notdef glyph for a rendered CID";

// Formats with exactly three fixed decimals, so 12.5 gives "12.500". A conversion failure yields
// "0.000" rather than an error.
std::string three_decimals(double value) {
  char buffer[400];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
  if (error != std::errc()) return "0.000";
  return std::string(buffer, end);
}

// Widths are compared with a tolerance of one unit; NaN never differs.
bool differs(double program, double pdf) { return std::fabs(program - pdf) > 1.0; }

// Builds the shared width mismatch wording. For example ("byte", 65, 500, "its embedded TrueType
// program", 520, "/Widths") gives "has rendered byte 65 width 500.000 in its embedded TrueType
// program but 520.000 in /Widths".
std::string width_phrase(std::string_view what, unsigned code, double program, std::string_view where, double pdf,
                         std::string_view in) {
  return format("has rendered {} {} width {} in {} but {} in {}", what, code, three_decimals(program), where,
                three_decimals(pdf), in);
}

// Multiple master Type1 fonts are handled exactly like plain Type1 in every pass below.
bool is_simple_type1(const FontUse& use) { return use.subtype == "Type1" || use.subtype == "MMType1"; }

// A resolution error is passed up. A missing object, or one that is not a dictionary, gives an
// empty optional, and every caller then skips the font use.
Result<std::optional<reader::Object>> font_dictionary(const reader::Document* document, std::uint64_t depth,
                                                      const FontUse& use) {
  auto font = resolve_optional(document, use.object, depth);
  if (!font) return std::unexpected(font.error());
  if (!*font || !(*font)->is_dictionary()) return std::optional<reader::Object>();
  return font;
}

// /FirstChar and /Widths of a simple font (ISO 32000-1 Table 111).
struct SimpleWidths {
  // Filled whenever resolved_integer succeeds, so its emptiness follows that helper's result for
  // an absent key.
  std::optional<std::int64_t> first_char;
  // Kept only when /Widths resolves to an array. Any other value leaves it empty, which makes
  // present() false.
  std::optional<reader::Object> widths;  // an array

  // Both entries are needed to index /Widths; with either one missing, width_of reports no width
  // for every byte.
  bool present() const { return first_char && widths; }
};

// Errors from resolving /FirstChar or /Widths abort the check. An absent or malformed entry only
// leaves its field empty.
Result<SimpleWidths> simple_widths(const reader::Document* document, std::uint64_t depth, const reader::Object& font) {
  SimpleWidths result;
  auto first = resolved_integer(document, depth, font, "FirstChar");
  if (!first) return std::unexpected(first.error());
  result.first_char = *first;
  if (auto entry = font.get("Widths")) {
    auto widths = resolve_optional(document, *entry, depth);
    if (!widths) return std::unexpected(widths.error());
    if (*widths && (*widths)->is_array()) result.widths = std::move(*widths);
  }
  return result;
}

// The /Widths entry of a byte: nothing outside FirstChar ... FirstChar +
// length - 1 or for an entry that is no number.
Result<std::optional<double>> width_of(const reader::Document* document, std::uint64_t depth,
                                       const SimpleWidths& widths, std::uint8_t byte) {
  // Example: with FirstChar 32, byte 31 has no entry, and byte 65 reads index 33.
  if (!widths.present() || *widths.first_char > byte) return std::optional<double>();
  // byte - FirstChar lies in [0, 2^64) for every FirstChar <= byte.
  const std::uint64_t index = std::uint64_t{byte} - static_cast<std::uint64_t>(*widths.first_char);
  // An index past the end of the array means the byte is beyond LastChar's range, so no width is
  // reported.
  if (index >= widths.widths->array_size()) return std::optional<double>();
  auto entry = resolve_optional(document, widths.widths->array_item(static_cast<std::size_t>(index)), depth);
  if (!entry) return std::unexpected(entry.error());
  if (!*entry) return std::optional<double>();
  // pdf_width decides which entry values count as numbers; a non-numeric entry comes back empty.
  return pdf_width(**entry);
}

}  // namespace

// ------------------------------------------------------------ programs

Result<std::shared_ptr<const font_programs::Type1Program>> Scanner::type1_program(const reader::Object& stream) {
  // Streams without an object id, meaning direct objects, are parsed on every call and never
  // cached. Streams with an id are parsed once and shared through the returned pointer.
  const auto id = stream.object_id();
  auto& cache = glyph_programs().type1;
  if (id) {
    if (auto found = cache.find(*id); found != cache.end()) return found->second;
  }
  auto bytes = font_stream(stream);
  if (!bytes) return std::unexpected(bytes.error());
  // The parse result is stored even when it holds no glyphs. Callers detect that case through an
  // empty char_names.
  auto program = std::make_shared<const font_programs::Type1Program>(font_programs::Type1Program::parse(*bytes));
  if (id) cache.emplace(*id, program);
  return program;
}

// Uses the same cache rule as type1_program, keyed on object id, but for CFF data.
Result<std::shared_ptr<const CffProgram>> Scanner::cff_program(const reader::Object& stream) {
  const auto id = stream.object_id();
  auto& cache = glyph_programs().cff;
  if (id) {
    if (auto found = cache.find(*id); found != cache.end()) return found->second;
  }
  auto bytes = font_stream(stream);
  if (!bytes) return std::unexpected(bytes.error());
  auto program = std::make_shared<CffProgram>();
  // The raw bytes stay with the program. The font is parsed only when the parsed form succeeded,
  // so callers test parsed first and, for CIDFonts, font as well.
  program->bytes = *bytes;
  program->parsed = font_programs::ParsedCffProgram::parse(*bytes);
  if (program->parsed) program->font = font_programs::CffFont::parse(*bytes);
  std::shared_ptr<const CffProgram> shared = std::move(program);
  if (id) cache.emplace(*id, shared);
  return shared;
}

// A /FontFile3 whose /Subtype differs from the requested one gives the same empty result as having
// no /FontFile3 at all.
Result<std::optional<reader::Object>> Scanner::font_file3(const reader::Object& descriptor,
                                                          std::string_view subtype) {
  auto stream = stream_of(descriptor, "FontFile3");
  if (!stream) return std::unexpected(stream.error());
  if (!*stream) return stream;
  auto name = name_of((*stream)->stream_dictionary(), "Subtype");
  if (!name) return std::unexpected(name.error());
  if (*name != subtype) return std::optional<reader::Object>();
  return stream;
}

// ISO 32000-1 9.7.4.2: /Identity, or a stream of two-byte glyph ids.
Result<CidToGidMap> Scanner::resolve_cid_to_gid_map(const reader::Object& cid_font) {
  // An absent /CIDToGIDMap, or a value that is neither /Identity nor a stream, returns the map
  // with its default kind unchanged.
  auto value = resolved(cid_font, "CIDToGIDMap");
  if (!value) return std::unexpected(value.error());
  CidToGidMap map;
  if (!*value) return map;
  if ((*value)->is_name("Identity")) {
    map.kind = CidToGidMap::Kind::Identity;
  } else if ((*value)->is_stream()) {
    auto bytes = font_stream(**value);
    if (!bytes) return std::unexpected(bytes.error());
    map.kind = CidToGidMap::Kind::Table;
    // The decoded stream bytes are kept whole; glyph_for does the two-byte lookup per CID.
    map.table = *bytes;
  }
  return map;
}

// A glyph procedure is read through the run's stream cache, and its width
// is remembered per object: fonts whose /CharProcs share one stream read it
// once, and only its first tokens are looked at.
Result<double> Scanner::type3_glyph_width(const reader::Object& char_proc) {
  // A /CharProcs entry that is not a stream counts as width 0 and is not cached.
  if (!char_proc.is_stream()) return 0.0;
  const auto id = char_proc.object_id();
  auto& widths = glyph_programs().charproc_widths;
  if (id) {
    if (auto found = widths.find(*id); found != widths.end()) return found->second;
  }
  const std::uint64_t limit = context_.limits.max_decoded_stream_size;
  // The stored length is tested against the decode limit before any decoding, so an oversized
  // procedure fails without being decoded.
  if (char_proc.raw_data_length() > limit) return std::unexpected(PdfError::font_decode_limit(limit));
  DecodedStreamCache::Outcome scratch;
  const DecodedStreamCache::Outcome& outcome = context_.run.streams.decoded(char_proc, scratch);
  double width = 0;
  if (outcome) {
    width = type3_charproc_width(*outcome);
  } else if (outcome.error().limit_exceeded) {
    return std::unexpected(PdfError::font_decode_limit(limit));
  } else {
    const std::vector<std::uint8_t> stored = char_proc.raw_data();
    width = type3_charproc_width(stored);
  }
  // The width is cached even when it came from the undecoded fallback, so later fonts sharing this
  // procedure get the same value.
  if (id) widths.emplace(*id, width);
  return width;
}

// ------------------------------------------------------------ .notdef

Result<void> Scanner::inspect_rendered_notdef_glyphs() {
  // One finding at most is added per font use. Type0 uses are judged by their rendered CIDs and
  // simple fonts by their encoding's glyph names.
  for (const auto& [key, use] : uses_) {
    if (use.shown_bytes.empty()) continue;
    auto font = font_dictionary(document_, depth_, use);
    if (!font) return std::unexpected(font.error());
    if (!*font) continue;
    if (use.subtype == "Type0") {
      // CID 0 is the .notdef CID. The check runs only when the rendered CID list exists and is
      // non-null.
      if (use.rendered_cids && *use.rendered_cids && std::ranges::find(**use.rendered_cids, 0) != (*use.rendered_cids)->end()) {
        add(out_.notdef_glyphs, use.object_id, use.description, notdef_cid);
      }
      continue;
    }
    // Font kinds other than Type0, Type1, MMType1, Type3 and TrueType are not checked in this
    // pass.
    if (!is_simple_type1(use) && use.subtype != "Type3" && use.subtype != "TrueType") continue;
    auto encoding = simple_font_encoding(document_, **font, depth_);
    if (!encoding) return std::unexpected(encoding.error());
    // Stops at the first byte whose encoding gives .notdef, since one finding per font is enough.
    for (std::uint8_t byte : use.unique_shown_bytes) {
      if (encoding->glyph_name(byte) == ".notdef") {
        add(out_.notdef_glyphs, use.object_id, use.description, notdef_byte);
        break;
      }
    }
  }
  return {};
}

// Every text showing operator counts here, whatever its rendering mode.
Result<void> Scanner::inspect_pdfua1_notdef_glyphs() {
  // Unlike the rendered check, this pass reads raw bytes from each text run rather than the
  // deduplicated sets, so it also sees text that is not painted.
  constexpr std::string_view phrase = "references the .notdef glyph from a PDF/UA-1 text showing operator";
  for (const auto& [key, use] : uses_) {
    if (use.shown_text_actual_text.empty()) continue;
    auto font = font_dictionary(document_, depth_, use);
    if (!font) return std::unexpected(font.error());
    if (!*font) continue;
    bool found = false;
    if (use.subtype == "Type0") {
      auto encoding = (*font)->get("Encoding");
      // A Type0 font with no /Encoding is skipped, because no CMap is available to decode its
      // bytes into CIDs.
      if (!encoding) continue;
      auto decoder = cmap_decoder(*encoding);
      if (!decoder) return std::unexpected(decoder.error());
      for (const content_support::FontTextRun& run : use.shown_text_actual_text) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(run.shown_bytes.data());
        auto cids = (*decoder)->decode({data, run.shown_bytes.size()});
        // A run that fails to decode adds no finding; only a successful decode that yields CID 0
        // counts.
        if (cids && std::ranges::find(*cids, 0) != cids->end()) {
          found = true;
          break;
        }
      }
    } else if (is_simple_type1(use) || use.subtype == "Type3" || use.subtype == "TrueType") {
      auto encoding = simple_font_encoding(document_, **font, depth_);
      if (!encoding) return std::unexpected(encoding.error());
      // Looks up the encoding once for all 256 codes, so each shown byte in every run then costs
      // one array lookup.
      std::array<bool, 256> notdef{};
      for (unsigned code = 0; code < 256; ++code) {
        notdef[code] = encoding->glyph_name(static_cast<std::uint8_t>(code)) == ".notdef";
      }
      for (const content_support::FontTextRun& run : use.shown_text_actual_text) {
        found = std::ranges::any_of(run.shown_bytes, [&](char c) { return notdef[static_cast<std::uint8_t>(c)]; });
        if (found) break;
      }
    }
    if (found) add(out_.notdef_glyphs_pdfua1, use.object_id, use.description, phrase);
  }
  return {};
}

// ------------------------------------------------------------ TrueType

Result<void> Scanner::inspect_rendered_truetype_glyphs() {
  // The fonts whose encoding failed the TrueType encoding rules (a symbolic
  // font with an /Encoding, a non-symbolic one without an unmodified
  // MacRomanEncoding or WinAnsiEncoding or usable /Differences).
  std::set<std::pair<std::optional<PdfObjectId>, std::string>> failed_encoding;
  // Recovers each failed font from its finding text by stripping the known suffix. The remaining
  // prefix, together with the object id, must equal the use's description for the skip at the
  // containment test below to apply.
  const std::pair<const std::vector<RuleFailure>*, std::string_view> encoding_findings[] = {
      {&out_.invalid_symbolic_truetype_encodings, " is symbolic but specifies an /Encoding"},
      {&out_.invalid_nonsymbolic_truetype_encodings_pdfa2,
       " is non-symbolic but lacks an unmodified MacRomanEncoding or WinAnsiEncoding"}};
  for (const auto& [findings, phrase] : encoding_findings) {
    for (const RuleFailure& finding : *findings) {
      if (!finding.description.ends_with(phrase)) continue;
      failed_encoding.emplace(finding.object_id,
                              finding.description.substr(0, finding.description.size() - phrase.size()));
    }
  }
  for (const auto& [key, use] : uses_) {
    if (use.subtype != "TrueType" || use.unique_shown_bytes.empty()) continue;
    // Only a font that passed the encoding rules is looked into: the others
    // already have their finding, and their bytes select no defined glyph.
    if (failed_encoding.contains({use.object_id, use.description})) continue;
    auto font = font_dictionary(document_, depth_, use);
    if (!font) return std::unexpected(font.error());
    if (!*font) continue;
    auto descriptor = dictionary_of(**font, "FontDescriptor");
    if (!descriptor) return std::unexpected(descriptor.error());
    bool symbolic = false;
    std::optional<reader::Object> stream;
    if (*descriptor) {
      auto flags = integer_of(**descriptor, "Flags");
      if (!flags) return std::unexpected(flags.error());
      // Bit value 4 is the Symbolic flag of the font descriptor /Flags. An absent /Flags counts as
      // non-symbolic.
      symbolic = *flags && (**flags & 4) != 0;
      auto file = stream_of(**descriptor, "FontFile2");
      if (!file) return std::unexpected(file.error());
      stream = std::move(*file);
    }
    // A TrueType font without a /FontFile2 stream, or without a descriptor, has no program to
    // compare against and is skipped.
    if (!stream) continue;
    auto bytes = font_stream(*stream);
    if (!bytes) return std::unexpected(bytes.error());
    auto program = font_programs::RawTrueType::parse(*bytes);
    // A program that fails to parse is skipped silently, with no finding.
    if (!program) continue;
    auto widths = simple_widths(document_, depth_, **font);
    if (!widths) return std::unexpected(widths.error());
    // A non-symbolic font is read through its named encoding alone (ISO
    // 32000-1 9.6.6.4): the byte's Unicode value in the (3,1) cmap.
    std::optional<PredefinedEncoding> named;
    if (!symbolic) {
      auto encoding = resolved(**font, "Encoding");
      if (!encoding) return std::unexpected(encoding.error());
      // Both a plain name and a differences dictionary's /BaseEncoding set the named encoding. The
      // /Differences array itself is not used here.
      if (*encoding && (*encoding)->is_name()) named = predefined_encoding_from_pdf_name((*encoding)->name());
      if (*encoding && (*encoding)->is_dictionary()) {
        auto base = name_of(**encoding, "BaseEncoding");
        if (!base) return std::unexpected(base.error());
        if (*base) named = predefined_encoding_from_pdf_name(**base);
      }
    }
    // Fetched once per font rather than once per byte.
    const std::vector<font_programs::CmapSubtable> subtables = program->cmap_subtables();
    for (std::uint8_t byte : use.unique_shown_bytes) {
      std::optional<std::uint16_t> glyph;
      if (symbolic) {
        // A symbolic font's bytes select glyphs directly; a (3,0) table maps
        // them at 0xF000 + byte (ISO 32000-1 9.6.6.4).
        for (const font_programs::CmapSubtable& subtable : subtables) {
          // Any subtable without data, or whose data begins at the start of the whole cmap table,
          // is passed over.
          if (!subtable.data || subtable.data->data() == program->cmap()->data()) continue;
          if (subtable.platform_id == 3 && subtable.encoding_id == 0) {
            // Example: byte 0x41 is looked up first as 0xF041 in a (3,0) subtable. If that finds
            // nothing, the plain 0x41 lookup below is tried in the same subtable.
            glyph = font_programs::cmap_glyph_index(*subtable.data, 0xF000u + byte);
          }
          if (!glyph) glyph = font_programs::cmap_glyph_index(*subtable.data, byte);
          if (glyph) break;
        }
      } else if (named) {
        // A non-symbolic font with no recognised named encoding leaves glyph empty, so each of its
        // bytes is reported below.
        if (auto unicode = predefined_unicode(*named, byte)) glyph = program->unicode_glyph_index(*unicode);
      }
      // A byte that maps to no glyph is reported both as a .notdef use and as a missing glyph.
      if (!glyph) {
        add(out_.notdef_glyphs, use.object_id, use.description, notdef_byte);
        add(out_.missing_truetype_glyphs, use.object_id, use.description,
            format("has no embedded TrueType glyph for rendered byte {}", unsigned{byte}));
        continue;
      }
      // A glyph index at or beyond the program's glyph count, or an unknown count, counts as
      // missing. Width comparison is skipped for that byte.
      if (!program->glyph_count() || *glyph >= *program->glyph_count()) {
        add(out_.missing_truetype_glyphs, use.object_id, use.description,
            format("has no embedded TrueType glyph for rendered byte {}", unsigned{byte}));
        continue;
      }
      auto advance = program->glyph_hor_advance(*glyph);
      // Without an advance, or with no units per em, no width can be derived; this also avoids
      // dividing by zero.
      if (!advance || !program->units_per_em()) continue;
      auto pdf = width_of(document_, depth_, *widths, byte);
      if (!pdf) return std::unexpected(pdf.error());
      // A byte with no /Widths entry is not compared in the TrueType pass, unlike the Type1 pass
      // below.
      if (!*pdf) continue;
      // Scales to the PDF's thousandths of text space. Example: advance 1024 at 2048 units per em
      // gives 500.
      const double width = *advance * 1000.0 / *program->units_per_em();
      if (differs(width, **pdf)) {
        add(out_.inconsistent_truetype_widths, use.object_id, use.description,
            width_phrase("byte", byte, width, "its embedded TrueType program", **pdf, "/Widths"));
      }
    }
  }
  return {};
}

// ------------------------------------------------------------ Type 1

Result<std::optional<Scanner::EmbeddedProgram>> Scanner::embedded_type1_program(const FontUse& use, bool cff) {
  using Found = std::optional<EmbeddedProgram>;
  auto font = font_dictionary(document_, depth_, use);
  if (!font) return std::unexpected(font.error());
  if (!*font) return Found();
  auto descriptor = dictionary_of(**font, "FontDescriptor");
  if (!descriptor) return std::unexpected(descriptor.error());
  if (!*descriptor) return Found();
  // Type1C data is looked for in /FontFile3 with that subtype, and plain Type1 in /FontFile. Any
  // missing link in the chain from font to descriptor to stream gives an empty result rather than
  // an error.
  auto stream = cff ? font_file3(**descriptor, "Type1C") : stream_of(**descriptor, "FontFile");
  if (!stream) return std::unexpected(stream.error());
  if (!*stream) return Found();
  return Found(EmbeddedProgram{std::move(**font), std::move(**stream)});
}

Result<void> Scanner::inspect_rendered_type1_glyphs() {
  for (const auto& [key, use] : uses_) {
    if (!is_simple_type1(use) || use.unique_shown_bytes.empty()) continue;
    auto embedded = embedded_type1_program(use, false);
    if (!embedded) return std::unexpected(embedded.error());
    if (!*embedded) continue;
    const reader::Object& font = (*embedded)->font;
    auto program = type1_program((*embedded)->stream);
    if (!program) return std::unexpected(program.error());
    // An empty glyph name set means the program yielded nothing usable, so the font is skipped.
    if ((*program)->char_names.empty()) continue;
    auto encoding = simple_font_encoding(document_, font, depth_);
    if (!encoding) return std::unexpected(encoding.error());
    auto widths = simple_widths(document_, depth_, font);
    if (!widths) return std::unexpected(widths.error());
    for (std::uint8_t byte : use.unique_shown_bytes) {
      // The name comes from the PDF encoding first, then from the program's built-in encoding. If
      // neither gives one, it stays .notdef.
      std::string_view name = ".notdef";
      if (auto own = encoding->glyph_name(byte)) {
        name = *own;
      } else if (auto built_in = type1_program_glyph_name((*program)->encoding, byte)) {
        name = *built_in;
      }
      if (name == ".notdef") add(out_.notdef_glyphs, use.object_id, use.description, notdef_byte);
      const std::string glyph(name);
      // A .notdef byte is also checked here, so it can add a missing-glyph finding as well when
      // the program has no .notdef charstring.
      if (!(*program)->char_names.contains(glyph)) {
        add(out_.missing_type1_glyphs, use.object_id, use.description,
            format("has no embedded Type1 glyph for rendered byte {}", unsigned{byte}));
      }
      // Without both /FirstChar and /Widths, only the glyph checks above apply.
      if (!widths->present()) continue;
      // A byte outside /FirstChar ... /LastChar has width 0 in the PDF.
      auto pdf = width_of(document_, depth_, *widths, byte);
      if (!pdf) return std::unexpected(pdf.error());
      const auto program_width = (*program)->charstring_widths.find(glyph);
      // A glyph with no charstring width counts as 0. So does a missing PDF width below, and that
      // is why widths are compared even outside /Widths. Example: a byte past the array with
      // program width 500 compares 500 against 0 and is reported.
      const double width = program_width == (*program)->charstring_widths.end() ? 0.0 : program_width->second;
      if (differs(width, pdf->value_or(0.0))) {
        add(out_.inconsistent_truetype_widths, use.object_id, use.description,
            width_phrase("byte", byte, width, "its embedded Type1 program", pdf->value_or(0.0), "/Widths"));
      }
    }
  }
  return {};
}

// ------------------------------------------------------------ Type 3

Result<void> Scanner::inspect_rendered_type3_glyphs() {
  for (const auto& [key, use] : uses_) {
    if (use.subtype != "Type3" || use.unique_shown_bytes.empty()) continue;
    auto font = font_dictionary(document_, depth_, use);
    if (!font) return std::unexpected(font.error());
    if (!*font) continue;
    auto procedures = dictionary_of(**font, "CharProcs");
    if (!procedures) return std::unexpected(procedures.error());
    if (!*procedures) continue;
    auto encoding = simple_font_encoding(document_, **font, depth_);
    if (!encoding) return std::unexpected(encoding.error());
    auto widths = simple_widths(document_, depth_, **font);
    if (!widths) return std::unexpected(widths.error());
    for (std::uint8_t byte : use.unique_shown_bytes) {
      auto name = encoding->glyph_name(byte);
      // A byte the encoding gives no name for is skipped entirely, without a notdef or
      // missing-procedure finding.
      if (!name) continue;
      if (*name == ".notdef") add(out_.notdef_glyphs, use.object_id, use.description, notdef_byte);
      auto procedure = resolved(**procedures, *name);
      if (!procedure) return std::unexpected(procedure.error());
      // An explicit null /CharProcs entry is treated the same as an absent one.
      if (!*procedure || (*procedure)->is_null()) {
        add(out_.missing_type1_glyphs, use.object_id, use.description,
            format("has no Type3 /CharProcs entry for rendered byte {}", unsigned{byte}));
        continue;
      }
      auto pdf = width_of(document_, depth_, *widths, byte);
      if (!pdf) return std::unexpected(pdf.error());
      // Bytes without a /Widths entry skip the procedure width lookup, so their procedure is never
      // decoded.
      if (!*pdf) continue;
      // The glyph space width, unscaled by /FontMatrix.
      auto width = type3_glyph_width(**procedure);
      if (!width) return std::unexpected(width.error());
      if (differs(*width, **pdf)) {
        add(out_.inconsistent_truetype_widths, use.object_id, use.description,
            format("has rendered Type3 byte {} width {} in its /CharProc but {} in /Widths", unsigned{byte},
                   three_decimals(*width), three_decimals(**pdf)));
      }
    }
  }
  return {};
}

// ------------------------------------------------------------ Type1C

Result<void> Scanner::inspect_rendered_cff_type1_glyphs() {
  for (const auto& [key, use] : uses_) {
    if (!is_simple_type1(use) || use.unique_shown_bytes.empty()) continue;
    auto embedded = embedded_type1_program(use, true);
    if (!embedded) return std::unexpected(embedded.error());
    if (!*embedded) continue;
    const reader::Object& font = (*embedded)->font;
    auto program = cff_program((*embedded)->stream);
    if (!program) return std::unexpected(program.error());
    if (!(*program)->parsed) continue;
    const font_programs::ParsedCffProgram& parsed = *(*program)->parsed;
    auto encoding = simple_font_encoding(document_, font, depth_);
    if (!encoding) return std::unexpected(encoding.error());
    auto widths = simple_widths(document_, depth_, font);
    if (!widths) return std::unexpected(widths.error());
    for (std::uint8_t byte : use.unique_shown_bytes) {
      std::optional<std::uint16_t> glyph;
      if (auto name = encoding->glyph_name(byte)) {
        // A name from the PDF encoding that the CFF charset lacks falls through to the program's
        // own byte mapping on the next line.
        if (auto found = parsed.glyph_by_name.find(std::string(*name)); found != parsed.glyph_by_name.end()) {
          glyph = found->second;
        }
      }
      if (!glyph) glyph = parsed.glyph_by_byte[byte];
      if (!glyph) {
        add(out_.missing_type1_glyphs, use.object_id, use.description,
            format("has no embedded Type1C glyph for rendered byte {}", unsigned{byte}));
        continue;
      }
      // Glyph 0 is .notdef in CFF. It is reported, but its width is still compared.
      if (*glyph == 0) add(out_.notdef_glyphs, use.object_id, use.description, notdef_byte);
      auto width = (*program)->type1_glyph_width(*glyph);
      // A glyph with no width from the program skips the comparison, and so does a byte with no
      // /Widths entry.
      if (!width) continue;
      auto pdf = width_of(document_, depth_, *widths, byte);
      if (!pdf) return std::unexpected(pdf.error());
      if (*pdf && differs(*width, **pdf)) {
        add(out_.inconsistent_truetype_widths, use.object_id, use.description,
            width_phrase("byte", byte, *width, "its embedded Type1C program", **pdf, "/Widths"));
      }
    }
  }
  return {};
}

// ------------------------------------------------------------ CIDFonts

Result<void> Scanner::inspect_rendered_cidfont_glyphs() {
  for (const auto& [key, use] : uses_) {
    // Only Type0 uses with rendered CIDs are checked, and only through their first descendant
    // font.
    if (use.subtype != "Type0" || use.unique_rendered_cids.empty()) continue;
    auto font = font_dictionary(document_, depth_, use);
    if (!font) return std::unexpected(font.error());
    if (!*font) continue;
    auto descendant = first_descendant(**font);
    if (!descendant) return std::unexpected(descendant.error());
    if (!*descendant) continue;
    const reader::Object& cid_font = **descendant;
    auto subtype = name_of(cid_font, "Subtype");
    if (!subtype) return std::unexpected(subtype.error());
    if (*subtype == "CIDFontType0") {
      // The CFF descendant has its own routine. An error from it ends the whole pass, and a
      // success moves on to the next use.
      if (auto checked = inspect_rendered_cff_cidfont_glyphs(use, cid_font); !checked) return checked;
      continue;
    }
    // Any descendant other than CIDFontType0 or CIDFontType2 is not checked.
    if (*subtype != "CIDFontType2") continue;
    auto descriptor = dictionary_of(cid_font, "FontDescriptor");
    if (!descriptor) return std::unexpected(descriptor.error());
    if (!*descriptor) continue;
    auto stream = stream_of(**descriptor, "FontFile2");
    if (!stream) return std::unexpected(stream.error());
    if (!*stream) continue;
    auto bytes = font_stream(**stream);
    if (!bytes) return std::unexpected(bytes.error());
    auto program = font_programs::RawTrueType::parse(*bytes);
    if (!program) continue;
    auto map = resolve_cid_to_gid_map(cid_font);
    if (!map) return std::unexpected(map.error());
    auto widths = parse_cid_widths(document_, depth_, cid_font);
    if (!widths) return std::unexpected(widths.error());
    for (std::uint16_t cid : use.unique_rendered_cids) {
      // CID 0 is reported as .notdef at once, without looking into the program.
      if (cid == 0) {
        add(out_.notdef_glyphs, use.object_id, use.description, notdef_cid);
        continue;
      }
      auto glyph = map->glyph_for(cid);
      // A CID the map cannot resolve to a glyph is skipped without a finding.
      if (!glyph) continue;
      // A CID other than 0 that maps to glyph 0 still selects .notdef. It is reported, but the
      // glyph count and width checks still run.
      if (*glyph == 0) add(out_.notdef_glyphs, use.object_id, use.description, notdef_cid);
      if (!program->glyph_count() || *glyph >= *program->glyph_count()) {
        add(out_.missing_truetype_glyphs, use.object_id, use.description,
            format("has no embedded CIDFontType2 glyph for rendered CID {}", unsigned{cid}));
        continue;
      }
      auto advance = program->glyph_hor_advance(*glyph);
      auto pdf = widths->width_for(cid);
      // A CID with no width from /W or /DW skips the comparison, and so does a missing advance or
      // units per em.
      if (!advance || !program->units_per_em() || !pdf) continue;
      const double width = *advance * 1000.0 / *program->units_per_em();
      if (differs(width, *pdf)) {
        add(out_.inconsistent_truetype_widths, use.object_id, use.description,
            width_phrase("CID", cid, width, "its embedded CIDFontType2 program", *pdf, "/DW"));
      }
    }
  }
  return {};
}

// Called from inspect_rendered_cidfont_glyphs for CIDFontType0 descendants. A missing descriptor,
// a /FontFile3 of another subtype, or an unparsed program ends the check quietly.
Result<void> Scanner::inspect_rendered_cff_cidfont_glyphs(const FontUse& use, const reader::Object& cid_font) {
  auto descriptor = dictionary_of(cid_font, "FontDescriptor");
  if (!descriptor) return std::unexpected(descriptor.error());
  if (!*descriptor) return {};
  auto stream = font_file3(**descriptor, "CIDFontType0C");
  if (!stream) return std::unexpected(stream.error());
  if (!*stream) return {};
  auto program = cff_program(**stream);
  if (!program) return std::unexpected(program.error());
  if (!(*program)->parsed || !(*program)->font) return {};
  auto widths = parse_cid_widths(document_, depth_, cid_font);
  if (!widths) return std::unexpected(widths.error());
  // CIDs are looked up directly in the CFF charset's CID table, so no /CIDToGIDMap is consulted
  // for these fonts.
  const auto& glyph_by_cid = (*program)->parsed->glyph_by_cid;
  for (std::uint16_t cid : use.unique_rendered_cids) {
    if (cid == 0) {
      add(out_.notdef_glyphs, use.object_id, use.description, notdef_cid);
      continue;
    }
    auto glyph = glyph_by_cid.find(cid);
    // A CID absent from the program's charset counts as a missing glyph, and its width is not
    // compared.
    if (glyph == glyph_by_cid.end()) {
      add(out_.missing_truetype_glyphs, use.object_id, use.description,
          format("has no embedded CIDFontType0C glyph for rendered CID {}", unsigned{cid}));
      continue;
    }
    auto width = font_programs::cff_cid_glyph_width(*(*program)->font, glyph->second);
    auto pdf = widths->width_for(cid);
    // The comparison needs both widths. A glyph whose width the CFF font cannot give, or a CID
    // with no /W or /DW width, is passed over.
    if (width && pdf && differs(*width, *pdf)) {
      add(out_.inconsistent_truetype_widths, use.object_id, use.description,
          width_phrase("CID", cid, *width, "its embedded CIDFontType0C program", *pdf, "/W or /DW"));
    }
  }
  return {};
}

}  // namespace vellox::font_embedding
