// Whether the text shown with each font maps to usable Unicode: ToUnicode
// CMaps, the fonts that need none, reserved and private-use values.

#include <algorithm>
#include <array>

#include "vellox_validation/document/font_encodings.hpp"
#include "vellox_validation/fonts/glyph_name_sets.hpp"
#include "vellox_validation/fonts/scanner.hpp"
#include "vellox_validation/fonts/subset_names.hpp"

namespace vellox::font_embedding {

namespace {

// Finding phrases shared by several checks: the missing-CMap phrase is used only for an absent
// /ToUnicode, and the reserved-value phrase goes into both the general list and the PDF/UA-1 list.
constexpr std::string_view no_cmap_phrase = "does not define a ToUnicode CMap for rendered text";
constexpr std::string_view reserved_phrase = "has a ToUnicode CMap value of U+0000, U+FEFF, or U+FFFE";

// The four simple font subtypes, whose shown bytes are one-byte codes and whose /Encoding can make
// a ToUnicode CMap unnecessary; Type0 and any other subtype are excluded.
bool is_simple_subtype(std::string_view subtype) {
  return subtype == "Type1" || subtype == "MMType1" || subtype == "Type3" || subtype == "TrueType";
}

// Both subtypes go through the glyph-name exemption in type1_names_exempt when their encoding
// alone does not exempt them.
bool is_type1_subtype(std::string_view subtype) { return subtype == "Type1" || subtype == "MMType1"; }

// The character collections whose CIDs a reader maps to Unicode from the
// collection's own tables (ISO 19005-1 6.3.8).
bool is_mapped_adobe_ordering(std::string_view ordering) {
  // Only these four orderings count, and unicode_mapping_exception also requires the registry to
  // be "Adobe".
  return ordering == "GB1" || ordering == "CNS1" || ordering == "Japan1" || ordering == "Korea1";
}

// The glyph name for a byte from the embedded Type 1 program's own encoding: an explicit entry
// wins; otherwise the Standard encoding is used only when the program's encoding is based on it;
// otherwise there is no name.
std::optional<std::string_view> program_glyph_name(const font_programs::Type1ProgramEncoding& encoding,
                                                   std::uint8_t code) {
  if (auto found = encoding.names.find(code); found != encoding.names.end()) return found->second;
  if (encoding.standard_base) return glyph_name(PredefinedEncoding::Standard, code);
  return std::nullopt;
}

}  // namespace

// ------------------------------------------------------------ ToUnicode

Result<std::shared_ptr<const UnicodeCmap>> Scanner::parsed_unicode_cmap(const reader::Object& stream) {
  // Stream read errors and an exceeded mapping limit propagate as errors; a malformed CMap instead
  // yields a null pointer, so callers can cache that verdict like a parsed one.
  auto bytes = font_stream(stream);
  if (!bytes) return std::unexpected(bytes.error());
  auto parsed = UnicodeCmap::parse(as_text(*bytes), context_.limits.max_unicode_cmap_mappings);
  if (!parsed) return std::unexpected(parsed.error());
  if (!*parsed) return std::shared_ptr<const UnicodeCmap>();
  return std::make_shared<const UnicodeCmap>(std::move(**parsed));
}

Result<std::shared_ptr<const UnicodeCmap>> Scanner::cached_unicode_cmap(PdfObjectId id, const reader::Object& stream) {
  // One cache for the whole run, keyed by stream object id, so a CMap shared by many fonts is
  // parsed once.
  auto& cache = context_.run.indexes.get_or_build<UnicodeCmapCache>([] { return UnicodeCmapCache{}; });
  // A cached null pointer (malformed) is returned as-is, so a bad CMap is not parsed again.
  if (auto found = cache.parsed.find(id); found != cache.parsed.end()) return found->second;
  auto parsed = parsed_unicode_cmap(stream);
  // Errors are not cached: a later call for the same id parses again.
  if (!parsed) return std::unexpected(parsed.error());
  ++cache.parses;
  cache.parsed.emplace(id, *parsed);
  return parsed;
}

Result<Scanner::ToUnicode> Scanner::to_unicode(const ResourceKey& key, const reader::Object& font) {
  using Kind = ToUnicode::Kind;
  auto value = font.get("ToUnicode");
  // No /ToUnicode key at all: a default result carrying no CMap.
  if (!value) return ToUnicode{};
  auto stream = resolve_optional(document_, *value, depth_);
  if (!stream) return std::unexpected(stream.error());
  // A reference to a missing object and an explicit null are both treated as unresolved.
  if (!*stream || (*stream)->is_null()) return ToUnicode{Kind::Unresolved, nullptr};
  if (!(*stream)->is_stream()) return ToUnicode{Kind::NotStream, nullptr};
  // Starts as a null pointer; each branch below replaces it.
  Result<std::shared_ptr<const UnicodeCmap>> cmap = std::shared_ptr<const UnicodeCmap>();
  // Indirect streams use the run-wide cache by object id; direct streams have no id, so they are
  // cached per scanner under the font's resource key.
  if (const auto id = (*stream)->object_id()) {
    cmap = cached_unicode_cmap(*id, **stream);
  } else if (auto found = direct_unicode_cmaps_.find(key); found != direct_unicode_cmaps_.end()) {
    cmap = found->second;
  } else {
    cmap = parsed_unicode_cmap(**stream);
    // Only successful results, including the null pointer for a malformed CMap, are remembered; an
    // error is retried on the next call.
    if (cmap) direct_unicode_cmaps_.emplace(key, *cmap);
  }
  if (!cmap) return std::unexpected(cmap.error());
  // A null pointer here always means parse judged the CMap malformed.
  if (!*cmap) return ToUnicode{Kind::Malformed, nullptr};
  return ToUnicode{Kind::Parsed, *cmap};
}

// Each distinct code once, in no particular order: a book shows millions of
// codes from a few hundred.
Result<std::optional<std::vector<std::string>>> Scanner::character_codes(const FontUse& use,
                                                                         const reader::Object& font,
                                                                         std::string_view bytes) {
  using Codes = std::optional<std::vector<std::string>>;
  std::vector<std::string> codes;
  // For every non-Type0 font each byte is one code; the 256 flags remove duplicates and the codes
  // come out in ascending byte order, so shown bytes "aba" give the codes "a" and "b".
  if (use.subtype != "Type0") {
    std::array<bool, 256> seen{};
    for (char byte : bytes) seen[static_cast<std::uint8_t>(byte)] = true;
    for (unsigned code = 0; code < 256; ++code) {
      if (seen[code]) codes.emplace_back(1, static_cast<char>(code));
    }
    return Codes(std::move(codes));
  }
  auto encoding = font.get("Encoding");
  // Without /Encoding the codes of a Type0 font cannot be cut, so the result is empty (nullopt)
  // and callers skip their code checks rather than fail.
  if (!encoding) return Codes();
  auto decoder = cmap_decoder(*encoding);
  if (!decoder) return std::unexpected(decoder.error());
  const CmapDecoder& cut = **decoder;
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  // (length, value) of each code, as CmapDecoder::codes cuts them.
  std::vector<std::uint64_t> keys;
  // An unavailable CMap also gives nullopt, which is not the same as an empty list of codes.
  if (cut.kind() == CmapDecoder::Kind::Unavailable) return Codes();
  if (cut.kind() == CmapDecoder::Kind::IdentityBytes) {
    // Identity encodings use fixed two-byte codes; a trailing odd byte is dropped. Bytes 0x01 0x41
    // give the key 2 << 32 | 0x0141.
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) keys.push_back(std::uint64_t{2} << 32 | data[i] << 8 | data[i + 1]);
  } else {
    // With no code space ranges no length can be decided, so the codes are unknown.
    if (cut.cmap()->code_spaces.empty()) return Codes();
    for (std::size_t at = 0; at < data.size();) {
      auto length = cut.cmap()->code_length_at(data.subspan(at));
      // One byte sequence that fits no code space makes the whole string undecodable rather than
      // skipping that code.
      if (!length) return Codes();
      std::uint64_t value = 0;
      for (std::size_t i = 0; i < *length; ++i) value = value << 8 | data[at + i];
      // The length sits above bit 32 so equal values of different lengths stay distinct: one-byte
      // 0x41 and two-byte 0x0041 are separate codes.
      keys.push_back(std::uint64_t{*length} << 32 | value);
      at += *length;  // code spaces are 1 to 4 bytes long
    }
  }
  std::ranges::sort(keys);
  // Sorting then unique leaves each (length, value) pair once; the result is ordered by length
  // first, then value.
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  codes.reserve(keys.size());
  for (std::uint64_t key : keys) {
    std::string code(key >> 32, '\0');
    // Rebuilds the code big-endian from the key: for key 2 << 32 | 0x0141, i = 2 writes 0x41 into
    // code[1] and i = 1 writes 0x01 into code[0].
    for (std::size_t i = code.size(); i > 0; --i) code[i - 1] = static_cast<char>(key >> (8 * (code.size() - i)) & 0xFF);
    codes.push_back(std::move(code));
  }
  return Codes(std::move(codes));
}

void Scanner::invalid_unicode_mapping(const FontUse& use, std::string_view phrase, bool type3) {
  // Every call records the finding; a Type 3 font with a /Differences array is also listed among
  // the exemptions so rules that excuse such fonts can subtract it.
  add(out_.invalid_unicode_mappings, use.object_id, use.description, phrase);
  if (type3) add(out_.unicode_mapping_type3_exemptions, use.object_id, use.description, phrase);
}

// ------------------------------------------------------------ exemptions

Result<std::shared_ptr<const font_programs::Type1ProgramEncoding>> Scanner::type1_program_encoding(
    const reader::Object& font) {
  using Encoding = std::shared_ptr<const font_programs::Type1ProgramEncoding>;
  auto descriptor = dictionary_of(font, "FontDescriptor");
  if (!descriptor) return std::unexpected(descriptor.error());
  // No descriptor or no /FontFile is not an error: the result is a null pointer and callers find
  // no program names.
  if (!*descriptor) return Encoding();
  auto stream = stream_of(**descriptor, "FontFile");
  if (!stream) return std::unexpected(stream.error());
  if (!*stream) return Encoding();
  const auto id = (*stream)->object_id();
  if (id) {
    // Cached by the FontFile stream's object id; a direct stream has no id and is parsed on every
    // call.
    if (auto found = type1_encodings_.find(*id); found != type1_encodings_.end()) return found->second;
  }
  auto bytes = font_stream(**stream);
  if (!bytes) return std::unexpected(bytes.error());
  // Only the program's encoding is kept from the parse, shared by every font that uses the same
  // stream.
  auto encoding = std::make_shared<const font_programs::Type1ProgramEncoding>(
      font_programs::Type1Program::parse(*bytes).encoding);
  if (id) type1_encodings_.emplace(*id, encoding);
  return Encoding(std::move(encoding));
}

// A Type 1 font whose glyphs are all standard Latin or all symbols needs
// no ToUnicode CMap: a reader maps their names to Unicode itself.
Result<bool> Scanner::type1_names_exempt(const FontUse& use, const reader::Object& font) {
  auto descriptor = dictionary_of(font, "FontDescriptor");
  if (!descriptor) return std::unexpected(descriptor.error());
  if (*descriptor) {
    auto charset = resolved(**descriptor, "CharSet");
    if (!charset) return std::unexpected(charset.error());
    if (*charset && (*charset)->is_string()) {
      const std::string text = (*charset)->string_bytes();
      const auto names = type1_charset_names(text);
      // A non-empty /CharSet decides alone: all names standard Latin or all names symbols exempts
      // the font, while an empty or mixed set falls through to the per-byte check.
      if (!names.empty() && (std::ranges::all_of(names, is_standard_encoding_glyph_name) ||
                             std::ranges::all_of(names, is_symbol_glyph_name))) {
        return true;
      }
    }
  }
  auto encoding = simple_font_encoding(document_, font, depth_);
  if (!encoding) return std::unexpected(encoding.error());
  std::shared_ptr<const font_programs::Type1ProgramEncoding> program;
  bool program_read = false;
  bool named = false;
  for (std::uint8_t byte : use.unique_shown_bytes) {
    std::optional<std::string_view> name = encoding->glyph_name(byte);
    // The program's built-in encoding is consulted only when the font's encoding neither names the
    // byte nor has a base encoding.
    if (!name && !encoding->base) {
      if (!program_read) {
        auto read = type1_program_encoding(font);
        if (!read) return std::unexpected(read.error());
        program = std::move(*read);
        // Set even when no program was found, so the descriptor is resolved at most once per call.
        program_read = true;
      }
      if (program) name = program_glyph_name(*program, byte);
    }
    // Bytes with no glyph name neither help nor hurt the exemption.
    if (!name) continue;
    // One named glyph that is not a symbol ends the exemption.
    if (!is_symbol_glyph_name(*name)) return false;
    named = true;
  }
  // True only if at least one byte was named and every named byte is a symbol; no shown bytes or
  // no names gives false.
  return named;
}

Result<bool> Scanner::unicode_mapping_exception(const FontUse& use, const reader::Object& font,
                                                std::string_view subtype) {
  if (is_simple_subtype(subtype)) {
    auto encoding = simple_font_encoding(document_, font, depth_);
    if (!encoding) return std::unexpected(encoding.error());
    // Text in these encodings maps to Unicode through the encoding alone.
    const bool predefined = encoding->base == PredefinedEncoding::MacRoman ||
                            encoding->base == PredefinedEncoding::MacExpert ||
                            encoding->base == PredefinedEncoding::WinAnsi;
    // Any /Differences disqualifies the predefined-encoding exemption, even when the base is one
    // of these three.
    if (predefined && encoding->differences.empty()) return true;
    // A Type 1 font may still be exempt through its glyph names; TrueType and Type3 fonts are not
    // exempt past this point.
    if (is_type1_subtype(subtype)) return type1_names_exempt(use, font);
    return false;
  }
  if (subtype == "Type0") {
    auto descendant = first_descendant(font);
    if (!descendant) return std::unexpected(descendant.error());
    // Only the first descendant font is consulted; without one, or without /CIDSystemInfo, the
    // font is not exempt.
    if (!*descendant) return false;
    auto info = cid_system_info(**descendant);
    if (!info) return std::unexpected(info.error());
    return *info && (*info)->registry == "Adobe" && is_mapped_adobe_ordering((*info)->ordering);
  }
  return false;
}

// ------------------------------------------------------------ the checks

Result<void> Scanner::inspect_rendered_unicode_mappings() {
  using Kind = ToUnicode::Kind;
  for (const auto& [key, use] : uses_) {
    // Only fonts that render visible text and have a known subtype are checked here.
    if (!use.visible || use.shown_bytes.empty() || !use.subtype) continue;
    auto font = resolve_optional(document_, use.object, depth_);
    if (!font) return std::unexpected(font.error());
    // Fonts that resolve to nothing or to a non-dictionary are skipped without a finding.
    if (!*font || !(*font)->is_dictionary()) continue;
    const std::string_view subtype = *use.subtype;
    auto exempt = unicode_mapping_exception(use, **font, subtype);
    if (!exempt) return std::unexpected(exempt.error());
    // An exempt font skips every later check, including the reserved-value check.
    if (*exempt) continue;
    auto cmap = to_unicode(key, **font);
    if (!cmap) return std::unexpected(cmap.error());
    switch (cmap->kind) {
      case Kind::Absent: {
        // A Type 3 font's /Differences names its glyph procedures, not
        // characters; the PDF/A-2 and PDF/A-3 rules excuse such a font.
        bool type3 = false;
        // The Type 3 exemption needs an /Encoding dictionary whose /Differences is an array; any
        // other shape leaves the font unexcused.
        if (subtype == "Type3") {
          auto encoding = dictionary_of(**font, "Encoding");
          if (!encoding) return std::unexpected(encoding.error());
          if (*encoding) {
            auto differences = resolved(**encoding, "Differences");
            if (!differences) return std::unexpected(differences.error());
            type3 = *differences && (*differences)->is_array();
          }
        }
        invalid_unicode_mapping(use, no_cmap_phrase, type3);
        continue;
      }
      case Kind::Unresolved:
        invalid_unicode_mapping(use, "has an unresolved ToUnicode entry", false);
        continue;
      case Kind::NotStream:
        invalid_unicode_mapping(use, "has a ToUnicode entry that is not a CMap stream", false);
        continue;
      case Kind::Malformed:
        invalid_unicode_mapping(use, "has a malformed ToUnicode CMap", false);
        continue;
      case Kind::Parsed:
        break;
    }
    // Reserved values are reported whether or not the shown codes reach them.
    if (cmap->cmap->has_reserved_values()) {
      add(out_.invalid_unicode_values, use.object_id, use.description, reserved_phrase);
      add(out_.invalid_unicode_values_pdfua1, use.object_id, use.description, reserved_phrase);
    }
    auto codes = character_codes(use, **font, use.shown_bytes);
    if (!codes) return std::unexpected(codes.error());
    // Codes that cannot be cut skip the usability check instead of reporting a finding.
    if (!*codes) continue;
    // An empty code list, such as one odd byte under an Identity encoding, has nothing to check.
    if (!(*codes)->empty() && !cmap->cmap->maps_usable(**codes)) {
      invalid_unicode_mapping(use, "has rendered character codes missing from or invalid in its ToUnicode CMap", false);
    }
  }
  return {};
}

Result<void> Scanner::inspect_unicode_values() {
  for (const auto& [key, use] : uses_) {
    // Visibly shown fonts are handled by inspect_rendered_unicode_mappings when not exempt; this
    // loop covers every other font and reports reserved values only to the PDF/UA-1 list.
    if (use.visible && !use.shown_bytes.empty()) continue;
    auto font = resolve_optional(document_, use.object, depth_);
    if (!font) return std::unexpected(font.error());
    if (!*font || !(*font)->is_dictionary()) continue;
    auto cmap = to_unicode(key, **font);
    if (!cmap) return std::unexpected(cmap.error());
    if (cmap->kind == ToUnicode::Kind::Parsed && cmap->cmap->has_reserved_values()) {
      add(out_.invalid_unicode_values_pdfua1, use.object_id, use.description, reserved_phrase);
    }
  }
  return {};
}

Result<void> Scanner::inspect_unicode_pua_actual_text() {
  for (const auto& [key, use] : uses_) {
    // Only fonts with recorded text runs can have private-use text outside /ActualText.
    if (use.shown_text_actual_text.empty()) continue;
    auto font = resolve_optional(document_, use.object, depth_);
    if (!font) return std::unexpected(font.error());
    if (!*font || !(*font)->is_dictionary()) continue;
    auto cmap = to_unicode(key, **font);
    if (!cmap) return std::unexpected(cmap.error());
    // A parsed CMap without any private-use destination cannot map a run into the Private Use
    // Area, so its runs are not decoded.
    if (cmap->kind != ToUnicode::Kind::Parsed || !cmap->cmap->has_private_use_values()) continue;
    for (const content_support::FontTextRun& run : use.shown_text_actual_text) {
      // Runs already inside marked content with /ActualText need no further check.
      if (run.actual_text_present) continue;
      auto codes = character_codes(use, **font, run.shown_bytes);
      if (!codes) return std::unexpected(codes.error());
      if (!*codes || !cmap->cmap->maps_pua(**codes)) continue;
      // A run is excused by a structure element's /ActualText only when both its page and its
      // marked-content id are known; the coverage set is built once and reused.
      if (run.page_object_id && run.marked_content_id) {
        auto coverage = actual_text_coverage();
        if (!coverage) return std::unexpected(coverage.error());
        if ((*coverage)->contains({*run.page_object_id, *run.marked_content_id})) continue;
      }
      add(out_.unicode_pua_without_actual_text, use.object_id, use.description,
          "maps rendered text to the Unicode Private Use Area without enclosing /ActualText");
      // One finding per font: the first uncovered run is enough.
      break;
    }
  }
  return {};
}

// ------------------------------------------------------------ ActualText

// The marked content that a structure element with /ActualText (or one
// below such an element) owns: its replacement text stands for all of it
// (ISO 32000-1 14.9.4). Elements are whatever the tree reaches through /K;
// /Type is optional on them. /Pg is inherited from the nearest ancestor
// that has one, and a marked-content reference's own /Pg wins.
Result<const std::set<std::pair<PdfObjectId, std::int64_t>>*> Scanner::actual_text_coverage() {
  // Memoized after the first success; an error leaves the cache empty so the walk is retried.
  if (actual_text_coverage_) return &*actual_text_coverage_;
  std::set<std::pair<PdfObjectId, std::int64_t>> coverage;
  // A pending /K item, its nesting depth, whether an ancestor carries /ActualText, and the page
  // inherited so far.
  struct Frame {
    reader::Object item;
    std::uint64_t depth = 0;
    bool covered = false;
    std::optional<PdfObjectId> page;
  };
  std::vector<Frame> stack;
  const auto& catalog = context_.catalog();
  if (catalog) {
    auto root = dictionary_of(catalog->dictionary, "StructTreeRoot");
    if (!root) return std::unexpected(root.error());
    if (*root) {
      // The walk starts at the root's /K with no coverage and no page; without a catalog or
      // /StructTreeRoot the set stays empty.
      if (auto kids = (*root)->get("K")) stack.push_back(Frame{*kids, 0, false, std::nullopt});
    }
  }
  auto page_of = [](const reader::Object& dictionary) -> std::optional<PdfObjectId> {
    auto page = dictionary.get("Pg");
    // Only an indirect /Pg counts; a direct dictionary there yields no page.
    if (!page || !page->is_reference()) return std::nullopt;
    return page->reference_id();
  };
  std::set<PdfObjectId> entered;
  std::uint64_t elements = 0;
  const SafetyLimits& limits = context_.limits;
  while (!stack.empty()) {
    Frame frame = std::move(stack.back());
    stack.pop_back();
    // Depth counts nesting steps from the root's /K, so a very deep tree is an error rather than a
    // silent cut.
    if (frame.depth > limits.max_reference_depth) {
      return std::unexpected(PdfError::reference_depth(limits.max_reference_depth));
    }
    // Each object is read once: a second parent or a cycle adds nothing.
    if (frame.item.is_reference() && !entered.insert(frame.item.reference_id()).second) continue;
    auto resolved_item = resolve_optional(document_, frame.item, depth_);
    if (!resolved_item) return std::unexpected(resolved_item.error());
    if (!*resolved_item) continue;
    const reader::Object& item = **resolved_item;
    // A bare integer kid is an MCID on the inherited page, kept only when covered and a page is
    // known.
    if (item.is_integer()) {
      if (frame.covered && frame.page) coverage.emplace(*frame.page, item.integer_value());
      continue;
    }
    if (item.is_array()) {
      // Pushed in reverse so kids are popped in array order.
      for (std::size_t i = item.array_size(); i > 0; --i) {
        stack.push_back(Frame{item.array_item(i - 1), frame.depth + 1, frame.covered, frame.page});
      }
      continue;
    }
    if (!item.is_dictionary()) continue;
    const std::optional<PdfObjectId> own_page = page_of(item);
    // The item's own /Pg overrides the inherited one, for elements and marked-content references
    // alike.
    const std::optional<PdfObjectId> page = own_page ? own_page : frame.page;
    auto type = name_of(item, "S");
    if (!type) return std::unexpected(type.error());
    // A dictionary without /S is read as a marked-content reference; one without an integer /MCID
    // adds nothing.
    if (!*type) {
      // A marked-content reference (ISO 32000-1 Table 324).
      auto identifier = integer_of(item, "MCID");
      if (!identifier) return std::unexpected(identifier.error());
      if (*identifier && frame.covered && page) coverage.emplace(*page, **identifier);
      continue;
    }
    // Only structure elements count toward the object limit; references and integers do not.
    if (++elements > limits.max_object_count) {
      return std::unexpected(PdfError::too_many_objects(elements, limits.max_object_count));
    }
    auto actual_text = resolved(item, "ActualText");
    if (!actual_text) return std::unexpected(actual_text.error());
    // Coverage passes down: once an element has a string /ActualText, every MCID below it is
    // covered, whatever its descendants hold.
    const bool covered = frame.covered || (*actual_text && (*actual_text)->is_string());
    if (auto kids = item.get("K")) stack.push_back(Frame{*kids, frame.depth + 1, covered, page});
  }
  actual_text_coverage_ = std::move(coverage);
  return &*actual_text_coverage_;
}

// ------------------------------------------------------------ TrueType

// The glyph names of a non-symbolic TrueType font's /Differences lead to
// glyphs only through Unicode: every name must be one a reader knows, and
// the program needs a Microsoft Unicode cmap (ISO 32000-1 9.6.6.4).
Result<bool> Scanner::differences_are_unicode_compliant(const reader::Object& encoding, const reader::Object& font) {
  auto differences = resolved(encoding, "Differences");
  if (!differences) return std::unexpected(differences.error());
  // A missing or non-array /Differences passes the name check; numbers in the array are skipped
  // and only names are tested.
  if (*differences && (*differences)->is_array()) {
    const std::size_t count = (*differences)->array_size();
    for (std::size_t i = 0; i < count; ++i) {
      auto element = resolve_optional(document_, (*differences)->array_item(i), depth_);
      if (!element) return std::unexpected(element.error());
      if (*element && (*element)->is_name() && !is_adobe_glyph_name((*element)->name())) return false;
    }
  }
  auto descriptor = dictionary_of(font, "FontDescriptor");
  if (!descriptor) return std::unexpected(descriptor.error());
  // Without a descriptor or an embedded /FontFile2 there is no program cmap, so the font cannot
  // comply.
  if (!*descriptor) return false;
  auto stream = stream_of(**descriptor, "FontFile2");
  if (!stream) return std::unexpected(stream.error());
  if (!*stream) return false;
  const auto id = (*stream)->object_id();
  std::optional<font_programs::CmapTableSummary> cmap;
  // Cached by stream object id, including a nullopt for a program that failed to parse, so it is
  // not read again; direct streams are parsed on every call.
  if (auto cached = id ? cache_.truetype_cmaps.find(*id) : cache_.truetype_cmaps.end();
      cached != cache_.truetype_cmaps.end()) {
    cmap = cached->second;
  } else {
    auto bytes = font_stream(**stream);
    if (!bytes) return std::unexpected(bytes.error());
    if (auto view = font_programs::RawTrueType::parse(*bytes)) cmap = view->cmap_summary();
    if (id) cache_.truetype_cmaps.emplace(*id, cmap);
  }
  // A program that failed to parse, or one with no Microsoft Unicode cmap, fails.
  return cmap && cmap->has_microsoft_unicode;
}

}  // namespace vellox::font_embedding
