// The font scan: every font the content selected (and the CIDFont under
// each Type 0 font), its dictionary, descriptor, embedded program and CMap.

#include <algorithm>
#include <array>
#include <map>
#include <memory>

#include "vellox_validation/core/format.hpp"
#include "vellox_validation/data/predefined_cmaps.hpp"
#include "vellox_validation/fonts/cmap.hpp"
#include "vellox_validation/fonts/font_embedding.hpp"
#include "vellox_validation/fonts/scanner.hpp"
#include "vellox_validation/fonts/programs/cff.hpp"
#include "vellox_validation/fonts/programs/sfnt.hpp"
#include "vellox_validation/fonts/programs/type1.hpp"

namespace vellox::font_embedding {

namespace {

constexpr std::array<std::string_view, 14> standard_14 = {
    "Symbol",          "Courier",        "Helvetica",        "Times-Bold",          "Times-Roman",
    "ZapfDingbats",    "Times-Italic",   "Courier-Bold",     "Helvetica-Bold",      "Courier-Oblique",
    "Times-BoldItalic", "Helvetica-Oblique", "Courier-BoldOblique", "Helvetica-BoldOblique"};

bool is_inspected_subtype(std::string_view subtype) {
  return subtype == "Type1" || subtype == "Type3" || subtype == "Type0" || subtype == "TrueType" ||
         subtype == "MMType1" || subtype == "CIDFontType0" || subtype == "CIDFontType2";
}

bool is_identity_cmap_name(std::string_view name) { return name == "Identity-H" || name == "Identity-V"; }

// The PDF whitespace characters, NUL included.
bool is_blank(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\0'; }

// The position of the keyword "stream" that follows a `>>` in `text`.
std::size_t stream_keyword(std::string_view text) {
  // Each hit of "stream" is tested and the search moves on past it. "endstream" never qualifies,
  // because the character before it is 'd' and not a blank after ">>".
  for (std::size_t at = 0; (at = text.find("stream", at)) != std::string_view::npos; at += 6) {
    std::size_t before = at;
    while (before > 0 && is_blank(text[before - 1])) --before;
    // This returns the position just after ">>". For "<</A 1>>\nstream" the hit is at 9, the
    // blanks walk back to 8, the two characters at 6 and 7 are ">>", and so the result is 8,
    // making the dictionary "<</A 1>>".
    if (before >= 2 && text.substr(before - 2, 2) == ">>") return before;
  }
  return std::string_view::npos;
}

// Whether the object whose text is `text` (from its offset to the next
// object's) can be a stream whose dictionary has the key /CMapName: its
// dictionary (the text before `>> stream`) holds the key or a number sign
// (which could spell the key with escapes). An object that reaches
// "endobj" first is no stream; an object whose text shows neither is left
// to the reader. Only a dictionary that hides ">> stream" inside a string
// before the key could pass unseen. Looking at the bytes costs a fraction
// of parsing every object of a large file.
bool may_hold_cmap_name(std::string_view text) {
  // Looking only before "endobj" keeps the stream keyword of a following object from being taken
  // as this object's. With no "endobj" the whole text is searched.
  const std::size_t end = text.find("endobj");
  const std::size_t keyword = stream_keyword(text.substr(0, end));
  if (keyword != std::string_view::npos) {
    const std::string_view dictionary = text.substr(0, keyword);
    // This errs toward the reader: any '#' could escape a letter of /CMapName, so it lets the
    // object through.
    return dictionary.find("CMapName") != std::string_view::npos || dictionary.find('#') != std::string_view::npos;
  }
  // With no ">> stream", finding "endobj" means the object is no stream. Text without "endobj" is
  // handed to the reader rather than dropped.
  return end == std::string_view::npos;
}

}  // namespace

// Only element 0 of /DescendantFonts is looked at. A missing key, a non-array, an empty array or a
// non-dictionary element gives an empty optional rather than an error; resolution errors are
// passed up.
Result<std::optional<reader::Object>> Scanner::first_descendant(const reader::Object& font) const {
  auto fonts = resolved(font, "DescendantFonts");
  if (!fonts) return std::unexpected(fonts.error());
  if (!*fonts || !(*fonts)->is_array() || (*fonts)->array_size() == 0) return std::optional<reader::Object>();
  auto first = resolve_optional(document_, (*fonts)->array_item(0), depth_);
  if (!first) return std::unexpected(first.error());
  if (!*first || !(*first)->is_dictionary()) return std::optional<reader::Object>();
  return first;
}

// Both /Registry and /Ordering must be strings, otherwise there is no info. /Supplement is read
// only after that and may be absent.
Result<std::optional<CidSystemInfo>> Scanner::cid_system_info(const reader::Object& dictionary) const {
  auto info = dictionary_of(dictionary, "CIDSystemInfo");
  if (!info) return std::unexpected(info.error());
  if (!*info) return std::optional<CidSystemInfo>();
  auto registry = resolved(**info, "Registry");
  if (!registry) return std::unexpected(registry.error());
  auto ordering = resolved(**info, "Ordering");
  if (!ordering) return std::unexpected(ordering.error());
  if (!*registry || !(*registry)->is_string() || !*ordering || !(*ordering)->is_string()) {
    return std::optional<CidSystemInfo>();
  }
  auto supplement = integer_of(**info, "Supplement");
  if (!supplement) return std::unexpected(supplement.error());
  return std::optional<CidSystemInfo>(
      CidSystemInfo{(*registry)->string_bytes(), (*ordering)->string_bytes(), *supplement});
}

// ------------------------------------------------------------ streams

Result<void> Scanner::charge(std::uint64_t bytes) {
  const std::uint64_t bound = context_.limits.max_total_decoded_content_size;
  // The test is written so that no sum can overflow: a total already above the bound fails,
  // otherwise bytes are compared with the room left. With bound 100 and total 90, 11 bytes fail
  // and 10 bytes bring the total to exactly 100.
  if (cache_.total > bound || bytes > bound - cache_.total) {
    return std::unexpected(PdfError::total_decoded_stream_limit(bound));
  }
  cache_.total += bytes;
  return {};
}

// The decoded data of a font-file or CMap stream; the stored bytes when its
// filters cannot be undone; FontDecodeLimit when the data (decoded or
// stored) passes max_decoded_stream_size.
Result<Bytes> Scanner::font_stream(const reader::Object& stream) {
  const std::uint64_t limit = context_.limits.max_decoded_stream_size;
  const auto id = stream.object_id();
  if (id) {
    // A cache hit returns the earlier bytes without charging the budget a second time.
    if (auto found = cache_.entries.find(*id); found != cache_.entries.end()) return found->second->bytes;
  }
  // The stored length is checked before any decoding is attempted.
  if (stream.raw_data_length() > limit) return std::unexpected(PdfError::font_decode_limit(limit));
  DecodedStreamCache::Outcome scratch;
  const DecodedStreamCache::Outcome& outcome = context_.run.streams.decoded(stream, scratch);
  // Only a limit failure is an error here. Any other decode failure falls back to the stored bytes
  // below.
  if (!outcome && outcome.error().limit_exceeded) return std::unexpected(PdfError::font_decode_limit(limit));
  if (!id) {
    // A direct stream has no identity: its bytes live for this scan only.
    direct_bytes_.push_back(std::make_unique<std::vector<std::uint8_t>>(outcome ? *outcome : stream.raw_data()));
    return Bytes(*direct_bytes_.back());
  }
  // The entry lives behind a unique_ptr, so the `owned` vector that `bytes` points into does not
  // move when the map grows.
  auto entry = std::make_unique<FontStreamCache::Entry>();
  if (!outcome) {
    entry->owned = stream.raw_data();
    entry->bytes = entry->owned;
    // The flag strictly_decoded reads to tell stored bytes from decoded ones.
    entry->decoded = false;
  } else {
    entry->bytes = *outcome;  // the run cache keeps it for the run
  }
  // The budget is charged before the entry is cached. On failure nothing is stored, so a later
  // call decodes and charges again.
  if (auto charged = charge(entry->bytes.size()); !charged) return std::unexpected(charged.error());
  // The view is copied before `entry` is moved into the map.
  Bytes bytes = entry->bytes;
  cache_.entries.emplace(*id, std::move(entry));
  return bytes;
}

// As font_stream, but a stream whose filters fail gives nothing.
Result<std::optional<Bytes>> Scanner::strictly_decoded(const reader::Object& stream) {
  auto bytes = font_stream(stream);
  if (!bytes) return std::unexpected(bytes.error());
  const auto id = stream.object_id();
  if (id) {
    // font_stream succeeded, and it caches every indirect stream, so at() finds the entry.
    if (!cache_.entries.at(*id)->decoded) return std::optional<Bytes>();
  } else {
    // A direct stream has no cache entry, so the run cache is asked again whether its filters
    // succeeded.
    DecodedStreamCache::Outcome scratch;
    if (!context_.run.streams.decoded(stream, scratch)) return std::optional<Bytes>();
  }
  return std::optional<Bytes>(*bytes);
}

// FontFile holds a Type 1 program, FontFile2 a TrueType one, FontFile3 a
// CFF program (Type1C, CIDFontType0C) or an OpenType one (ISO 32000-1
// 9.9, Table 126).
Result<bool> Scanner::valid_font_program(int kind, const reader::Object& stream) {
  const auto id = stream.object_id();
  if (id) {
    if (auto found = cache_.valid_programs[kind].find(*id); found != cache_.valid_programs[kind].end()) {
      return *found->second;
    }
  }
  auto data = strictly_decoded(stream);
  if (!data) return std::unexpected(data.error());
  bool valid = false;
  // Data that cannot be strictly decoded makes the program invalid.
  if (*data) {
    if (kind == 0) {
      valid = font_programs::is_type1_font(**data);
    } else if (kind == 1) {
      valid = font_programs::is_sfnt_font(**data);
    } else {
      // For FontFile3 a missing /Subtype, or any subtype other than the three below, leaves
      // `valid` false.
      auto subtype = name_of(stream.stream_dictionary(), "Subtype");
      if (!subtype) return std::unexpected(subtype.error());
      if (*subtype == "Type1C" || *subtype == "CIDFontType0C") {
        valid = font_programs::is_cff_font(**data);
      } else if (*subtype == "OpenType") {
        valid = font_programs::is_sfnt_font(**data);
      }
    }
  }
  // Only indirect streams are cached. Direct ones are tested again on every call.
  if (id) cache_.valid_programs[kind][*id] = valid;
  return valid;
}

// A font counts as embedded when any of the three keys holds a valid program. An invalid FontFile
// does not stop FontFile2 or FontFile3 from being tried, and a font without a descriptor is not
// embedded.
Result<bool> Scanner::font_is_embedded(const reader::Object& font) {
  auto descriptor = dictionary_of(font, "FontDescriptor");
  if (!descriptor) return std::unexpected(descriptor.error());
  if (!*descriptor) return false;
  constexpr std::string_view keys[] = {"FontFile", "FontFile2", "FontFile3"};
  for (int kind = 0; kind < 3; ++kind) {
    auto stream = stream_of(**descriptor, keys[kind]);
    if (!stream) return std::unexpected(stream.error());
    if (!*stream) continue;
    auto valid = valid_font_program(kind, **stream);
    if (!valid) return std::unexpected(valid.error());
    if (*valid) return true;
  }
  return false;
}

// ------------------------------------------------------------ recording

Result<void> Scanner::record_font(const SelectedFont& font, bool visible, std::string_view shown_bytes,
                                  std::span<const content_support::FontTextRun> runs, bool descendant) {
  // Fonts are keyed by ResourceKey. A repeat use only merges text runs, shown bytes and
  // visibility, so the dictionary checks below run once per key.
  if (auto found = uses_.find(font.key); found != uses_.end()) {
    FontUse& use = found->second;
    use.shown_text_actual_text.insert(use.shown_text_actual_text.end(), runs.begin(), runs.end());
    // Bytes shown invisibly are not kept, which matches how inspect derives `visible`.
    if (visible) use.shown_bytes.append(shown_bytes);
    // A font is visible when any of its uses is, not only its first.
    use.visible = use.visible || visible;
    return {};
  }
  auto resolved_font = resolve_optional(document_, font.object, depth_);
  if (!resolved_font) return std::unexpected(resolved_font.error());
  // Nothing is stored for a font that does not resolve to a dictionary, so a later use of it
  // resolves it again.
  if (!*resolved_font || !(*resolved_font)->is_dictionary()) return {};
  const reader::Object& dictionary = **resolved_font;
  auto subtype = name_of(dictionary, "Subtype");
  if (!subtype) return std::unexpected(subtype.error());
  if (!*subtype || !is_inspected_subtype(**subtype)) return {};
  // A Type 0 font's descendant is a CIDFont (ISO 32000-1 9.7.1): nothing
  // else is followed, so chains of Type 0 fonts end after one level.
  if (descendant && **subtype != "CIDFontType0" && **subtype != "CIDFontType2") return {};
  // The id comes from the key, so a direct font has no object id in its findings.
  const std::optional<PdfObjectId> id = font.key.object_id();

  // The general dictionary checks run first, then the subtype-specific ones, so findings enter the
  // lists in that order.
  if (auto checked = inspect_font_dictionary(dictionary, id, font.description, **subtype); !checked) {
    return std::unexpected(checked.error());
  }
  if (**subtype == "Type1" || **subtype == "MMType1") {
    if (auto checked = inspect_type1_subset_font(dictionary, id, font.description); !checked) {
      return std::unexpected(checked.error());
    }
  } else if (**subtype == "TrueType") {
    if (auto checked = inspect_truetype_font(dictionary, id, font.description); !checked) {
      return std::unexpected(checked.error());
    }
  } else if (**subtype == "Type0") {
    if (auto checked = inspect_composite_font(dictionary, id, font.description, visible); !checked) {
      return std::unexpected(checked.error());
    }
  }
  bool embedded = false;
  // Type 3 and Type 0 fonts have no program of their own. They stay not embedded, and finish skips
  // them.
  if (**subtype != "Type3" && **subtype != "Type0") {
    auto test = font_is_embedded(dictionary);
    if (!test) return std::unexpected(test.error());
    embedded = *test;
  }
  FontUse use;
  use.object = font.object;
  use.object_id = id;
  use.description = font.description;
  use.subtype = *subtype;
  use.embedded = embedded;
  use.visible = visible;
  use.shown_bytes = std::string(shown_bytes);
  use.shown_text_actual_text.assign(runs.begin(), runs.end());
  // The use is stored before the descendant is visited, so the recursion below cannot record the
  // parent twice.
  uses_.emplace(font.key, std::move(use));

  if (**subtype == "Type0") {
    auto fonts = resolved(dictionary, "DescendantFonts");
    if (!fonts) return std::unexpected(fonts.error());
    // As in first_descendant, only element 0 is followed.
    if (*fonts && (*fonts)->is_array() && (*fonts)->array_size() > 0) {
      const reader::Object element = (*fonts)->array_item(0);
      SelectedFont child;
      child.object = element;
      if (element.is_reference()) {
        const PdfObjectId child_id = element.reference_id();
        // A reference such as 12 0 gives "descendant font object 12 0" and an indirect key, so a
        // CIDFont shared by two Type 0 fonts is recorded once.
        child.description = format("descendant font object {} {}", child_id.object_number, child_id.generation);
        child.key = ResourceKey::indirect(child_id);
      } else {
        child.description = format("direct descendant font of {}", font.description);
        // A direct descendant's key is built from its parent's description, so each parent's
        // inline CIDFont is a separate use.
        child.key = ResourceKey::direct(format("{}/descendant 0/direct", font.description));
      }
      // The child inherits the parent's visibility but no shown bytes or runs. descendant=true
      // rejects any subtype other than a CIDFont.
      if (auto recorded = record_font(child, visible, {}, {}, true); !recorded) {
        return std::unexpected(recorded.error());
      }
    }
  }
  return {};
}

// ------------------------------------------------------------ dictionaries

Result<void> Scanner::inspect_font_dictionary(const reader::Object& font, const std::optional<PdfObjectId>& id,
                                              const std::string& description, std::string_view subtype) {
  auto type = name_of(font, "Type");
  if (!type) return std::unexpected(type.error());
  // A missing /Type compares unequal to "Font" and so is reported too.
  if (*type != "Font") add(out_.invalid_types, id, description, "has a missing or invalid /Type instead of /Font");

  auto base_font = name_of(font, "BaseFont");
  if (!base_font) return std::unexpected(base_font.error());
  // Type 3 fonts are exempt from /BaseFont.
  if (subtype != "Type3" && !*base_font) {
    add(out_.invalid_base_fonts, id, description, "has a missing or invalid /BaseFont");
  }

  // Width checks apply to Type 3, TrueType, and Type 1 or MMType1 fonts that are outside the
  // standard 14 or have no /BaseFont. Type 0 and CIDFonts never get them.
  bool width_checks = subtype == "Type3" || subtype == "TrueType";
  if (subtype == "Type1" || subtype == "MMType1") {
    width_checks = !*base_font || std::ranges::find(standard_14, **base_font) == standard_14.end();
  }
  if (width_checks) {
    auto first = integer_of(font, "FirstChar");
    if (!first) return std::unexpected(first.error());
    auto last = integer_of(font, "LastChar");
    if (!last) return std::unexpected(last.error());
    if (!*first) add(out_.invalid_first_chars, id, description, "has a missing or invalid /FirstChar");
    if (!*last) add(out_.invalid_last_chars, id, description, "has a missing or invalid /LastChar");
    auto widths = resolved(font, "Widths");
    if (!widths) return std::unexpected(widths.error());
    bool valid = false;
    if (*first && *last && *widths && (*widths)->is_array()) {
      std::int64_t difference = 0;
      // The difference must not overflow, must not be INT64_MAX (so that adding 1 is safe), and
      // must be at least -1. FirstChar 32 and LastChar 126 need 95 widths; FirstChar 5 and
      // LastChar 4 need 0, so an empty array passes.
      if (!__builtin_sub_overflow(**last, **first, &difference) && difference != INT64_MAX && difference >= -1) {
        valid = static_cast<std::uint64_t>(difference + 1) == (*widths)->array_size();
      }
    }
    if (!valid) {
      add(out_.invalid_widths, id, description,
          "has a missing /Widths array or a size different from /LastChar - /FirstChar + 1");
    }
  }

  auto descriptor = dictionary_of(font, "FontDescriptor");
  if (!descriptor) return std::unexpected(descriptor.error());
  if (*descriptor) {
    for (std::string_view key : {"FontFile", "FontFile2", "FontFile3"}) {
      auto stream = stream_of(**descriptor, key);
      if (!stream) return std::unexpected(stream.error());
      if (!*stream) continue;
      auto program_subtype = name_of((*stream)->stream_dictionary(), "Subtype");
      if (!program_subtype) return std::unexpected(program_subtype.error());
      // A program stream without /Subtype, or with a CFF subtype, is skipped. The first other
      // subtype found gives one finding and ends the loop.
      if (!*program_subtype || **program_subtype == "Type1C" || **program_subtype == "CIDFontType0C") continue;
      const std::string phrase = format("uses unsupported embedded font subtype /{}", **program_subtype);
      add(out_.invalid_font_file_subtypes, id, description, phrase);
      // /OpenType is reported only in the PDF/A-1 list.
      if (**program_subtype != "OpenType") add(out_.invalid_font_file_subtypes_pdfa2, id, description, phrase);
      break;
    }
  }
  return {};
}

Result<void> Scanner::inspect_truetype_font(const reader::Object& font, const std::optional<PdfObjectId>& id,
                                            const std::string& description) {
  auto descriptor = dictionary_of(font, "FontDescriptor");
  if (!descriptor) return std::unexpected(descriptor.error());
  bool symbolic = false;
  if (*descriptor) {
    auto flags = integer_of(**descriptor, "Flags");
    if (!flags) return std::unexpected(flags.error());
    symbolic = *flags && (**flags & 4) != 0;  // bit 3, Symbolic (ISO 32000-1 Table 123)
  }

  // The encoding: a name, or a dictionary's /BaseEncoding with /Differences.
  std::optional<std::string> encoding_name;
  bool differences = false;
  std::vector<std::string> difference_names;
  auto encoding = resolved(font, "Encoding");
  if (!encoding) return std::unexpected(encoding.error());
  if (*encoding && (*encoding)->is_name()) {
    encoding_name = (*encoding)->name();
  } else if (*encoding && (*encoding)->is_dictionary()) {
    auto base = name_of(**encoding, "BaseEncoding");
    if (!base) return std::unexpected(base.error());
    encoding_name = *base;
    auto list = resolved(**encoding, "Differences");
    if (!list) return std::unexpected(list.error());
    // Any non-null /Differences counts, whatever its contents.
    differences = *list && !(*list)->is_null();
  }

  // The embedded program's cmap table.
  std::optional<font_programs::CmapTableSummary> cmap;
  if (*descriptor) {
    auto stream = stream_of(**descriptor, "FontFile2");
    if (!stream) return std::unexpected(stream.error());
    if (*stream) {
      const auto program_id = (*stream)->object_id();
      // The parsed cmap is cached per program, an unparseable one included as nullopt, so a failed
      // parse is not repeated.
      auto cached = program_id ? cache_.truetype_cmaps.find(*program_id) : cache_.truetype_cmaps.end();
      if (cached != cache_.truetype_cmaps.end()) {
        cmap = cached->second;
      } else {
        auto bytes = font_stream(**stream);
        if (!bytes) return std::unexpected(bytes.error());
        if (auto view = font_programs::RawTrueType::parse(*bytes)) cmap = view->cmap_summary();
        if (program_id) cache_.truetype_cmaps.emplace(*program_id, cmap);
      }
    }
  }

  if (symbolic) {
    // Only a named encoding, or an encoding dictionary with /BaseEncoding, sets encoding_name. A
    // dictionary without /BaseEncoding is not reported here.
    if (encoding_name) {
      add(out_.invalid_symbolic_truetype_encodings, id, description, "is symbolic but specifies an /Encoding");
    }
    // PDF/A-1 wants exactly one subtable. PDF/A-2 also accepts more than one when a Microsoft
    // Symbol subtable is among them.
    if (cmap && cmap->subtable_count != 1) {
      const std::string phrase =
          format("is symbolic but its embedded TrueType program contains {} cmap subtables", cmap->subtable_count);
      add(out_.invalid_symbolic_truetype_cmaps, id, description, phrase);
      if (!cmap->has_microsoft_symbol) add(out_.invalid_symbolic_truetype_cmaps_pdfa2, id, description, phrase);
    }
    // Symbolic fonts skip every non-symbolic check below.
    return {};
  }

  auto embedded = font_is_embedded(font);
  if (!embedded) return std::unexpected(embedded.error());
  if (*embedded && cmap) {
    // For example, a single subtable that is Microsoft Symbol is reported, while two subtables
    // that include it are not.
    if (cmap->has_microsoft_symbol && cmap->subtable_count <= 1) {
      add(out_.invalid_nonsymbolic_truetype_cmaps, id, description,
          format("is non-symbolic but its embedded TrueType program has {} cmap subtables including a Microsoft "
                 "Symbol cmap",
                 cmap->subtable_count));
    } else if (cmap->subtable_count == 0) {
      add(out_.invalid_nonsymbolic_truetype_cmaps, id, description,
          "is non-symbolic but its embedded TrueType program has 0 cmap subtables and no Microsoft Symbol cmap");
    }
  }
  constexpr std::string_view lacks = "is non-symbolic but lacks an unmodified MacRomanEncoding or WinAnsiEncoding";
  constexpr std::string_view unmapped =
      "is non-symbolic but does not define a correct MacRomanEncoding or WinAnsiEncoding mapping to the Adobe Glyph "
      "List and Microsoft Unicode cmap";
  const bool standard_name =
      encoding_name && (*encoding_name == "MacRomanEncoding" || *encoding_name == "WinAnsiEncoding");
  // Without a standard name all three lists get a finding and nothing else is checked.
  if (!standard_name) {
    add(out_.invalid_nonsymbolic_truetype_encodings, id, description, lacks);
    add(out_.invalid_nonsymbolic_truetype_encodings_pdfa2, id, description, lacks);
    add(out_.invalid_nonsymbolic_truetype_encodings_pdfua1, id, description, unmapped);
    return {};
  }
  // /Differences always fails PDF/A-1. PDF/A-2 and PDF/UA-1 fail only when the differences are not
  // Unicode compliant. **encoding is a dictionary here, because only that branch sets
  // `differences`.
  if (differences) {
    add(out_.invalid_nonsymbolic_truetype_encodings, id, description, lacks);
    auto compliant = differences_are_unicode_compliant(**encoding, font);
    if (!compliant) return std::unexpected(compliant.error());
    if (!*compliant) {
      add(out_.invalid_nonsymbolic_truetype_encodings_pdfa2, id, description, lacks);
      add(out_.invalid_nonsymbolic_truetype_encodings_pdfua1, id, description, unmapped);
      return {};
    }
  }
  // PDF/UA-1 also needs a Microsoft Unicode cmap in an embedded program, and an unparsed cmap
  // counts as lacking one.
  if (*embedded && (!cmap || !cmap->has_microsoft_unicode)) {
    add(out_.invalid_nonsymbolic_truetype_encodings_pdfua1, id, description, unmapped);
  }
  return {};
}

Result<void> Scanner::inspect_composite_font(const reader::Object& font, const std::optional<PdfObjectId>& id,
                                             const std::string& description, bool visible) {
  auto descendant = first_descendant(font);
  if (!descendant) return std::unexpected(descendant.error());
  if (*descendant) {
    const reader::Object& cid_font = **descendant;
    auto base_font = name_of(cid_font, "BaseFont");
    if (!base_font) return std::unexpected(base_font.error());
    if (*base_font && is_subset_font_name(**base_font)) {
      auto descriptor = dictionary_of(cid_font, "FontDescriptor");
      if (!descriptor) return std::unexpected(descriptor.error());
      bool has_cid_set = false;
      if (*descriptor) {
        auto cid_set = stream_of(**descriptor, "CIDSet");
        if (!cid_set) return std::unexpected(cid_set.error());
        has_cid_set = cid_set->has_value();
      }
      if (!has_cid_set) {
        add(out_.missing_cid_subset_cidsets, id, description,
            "has a CIDFont subset without a descriptor /CIDSet stream");
      }
    }
    auto subtype = name_of(cid_font, "Subtype");
    if (!subtype) return std::unexpected(subtype.error());
    if (*subtype == "CIDFontType2") {
      auto embedded = font_is_embedded(cid_font);
      if (!embedded) return std::unexpected(embedded.error());
      if (*embedded) {
        auto map = resolved(cid_font, "CIDToGIDMap");
        if (!map) return std::unexpected(map.error());
        // Only the name /Identity or a stream is accepted as /CIDToGIDMap.
        const bool valid = *map && ((*map)->is_name("Identity") || (*map)->is_stream());
        if (!valid) {
          constexpr std::string_view phrase = "has a used Type 2 CIDFont descendant without a valid /CIDToGIDMap";
          // The PDF/A-2 list takes every used font, while the PDF/A-1 list takes only visible
          // ones.
          add(out_.invalid_cid_to_gid_maps_pdfa2, id, description, phrase);
          if (visible) add(out_.invalid_cid_to_gid_maps, id, description, phrase);
        }
      }
    }
  }
  // The CMap is checked even when there is no usable descendant. The system-info comparison then
  // just does not run.
  return inspect_cmap(font, *descendant, id, description);
}

void Scanner::record_type0_system_info(const std::optional<PdfObjectId>& id, const std::string& description,
                                       const std::optional<CidSystemInfo>& font_info,
                                       const std::optional<CidSystemInfo>& cmap_info) {
  // Missing info on either side counts as incompatible.
  const bool same_collection = font_info && cmap_info && font_info->registry == cmap_info->registry &&
                               font_info->ordering == cmap_info->ordering;
  if (!same_collection) {
    add(out_.incompatible_type0_system_info, id, description,
        "has incompatible CIDSystemInfo Registry or Ordering values in its CIDFont and CMap");
  }
  // The CMap's supplement must be at least the CIDFont's. A font at 2 with a CMap at 4 passes, a
  // font at 5 with a CMap at 4 fails, and a missing supplement fails.
  const bool supplement_covers = same_collection && font_info->supplement && cmap_info->supplement &&
                                 *cmap_info->supplement >= *font_info->supplement;
  if (!supplement_covers) {
    constexpr std::string_view phrase =
        "has incompatible CIDSystemInfo Registry, Ordering, or Supplement values in its CIDFont and CMap";
    add(out_.incompatible_type0_system_info_pdfa2, id, description, phrase);
    add(out_.incompatible_type0_system_info_pdfua1, id, description, phrase);
  }
}

Result<void> Scanner::inspect_cmap(const reader::Object& font, const std::optional<reader::Object>& descendant,
                                   const std::optional<PdfObjectId>& id, const std::string& description) {
  // With no /Encoding key there are no CMap findings at all. A key that resolves to null is
  // reported below as not embedded.
  if (!font.get("Encoding")) return {};
  auto encoding = resolved(font, "Encoding");
  if (!encoding) return std::unexpected(encoding.error());
  constexpr std::string_view not_embedded = "uses a non-Identity CMap that is not embedded";
  if (!*encoding || (*encoding)->is_null()) {
    add(out_.unembedded_cmaps, id, description, not_embedded);
    return {};
  }
  const reader::Object& value = **encoding;
  if (value.is_name()) {
    const std::string name = value.name();
    if (is_identity_cmap_name(name)) return {};
    add(predefined_cmaps::is_pdfa_2_3_predefined_cmap(name) ? out_.unembedded_predefined_cmaps : out_.unembedded_cmaps,
        id, description, not_embedded);
    if (descendant) {
      if (const predefined_cmaps::PredefinedCmap* predefined = predefined_cmaps::find(name)) {
        auto font_info = cid_system_info(*descendant);
        if (!font_info) return std::unexpected(font_info.error());
        std::optional<CidSystemInfo> cmap_info;
        // A predefined CMap without a registry and an ordering leaves cmap_info empty, which
        // record_type0_system_info reports as incompatible.
        if (predefined->registry && predefined->ordering) {
          cmap_info = CidSystemInfo{std::string(*predefined->registry), std::string(*predefined->ordering),
                                    predefined->supplement};
        }
        record_type0_system_info(id, description, *font_info, cmap_info);
      }
    }
    return {};
  }
  // An /Encoding that is neither a name nor a stream gets no findings.
  if (!value.is_stream()) return {};
  const reader::Object cmap_dictionary = value.stream_dictionary();
  auto cmap_name = name_of(cmap_dictionary, "CMapName");
  if (!cmap_name) return std::unexpected(cmap_name.error());
  // A stream whose /CMapName is Identity-H or Identity-V is exempt from every embedded-CMap check.
  if (*cmap_name && is_identity_cmap_name(**cmap_name)) return {};

  if (descendant) {
    auto font_info = cid_system_info(*descendant);
    if (!font_info) return std::unexpected(font_info.error());
    auto cmap_info = cid_system_info(cmap_dictionary);
    if (!cmap_info) return std::unexpected(cmap_info.error());
    record_type0_system_info(id, description, *font_info, *cmap_info);
  }
  auto dictionary_wmode = integer_of(cmap_dictionary, "WMode");
  if (!dictionary_wmode) return std::unexpected(dictionary_wmode.error());
  auto bytes = font_stream(value);
  if (!bytes) return std::unexpected(bytes.error());
  const std::string_view program = as_text(*bytes);

  // ISO 19005-2 6.2.11.3.3: an embedded CMap may refer only to the
  // predefined CMaps of ISO 32000-1:2008 Table 118.
  std::optional<std::string> dictionary_parent;
  // The dictionary's /UseCMap parent may be a name or a stream; for a stream its /CMapName is
  // used, and a stream without one yields no parent name.
  if (auto use = resolved(cmap_dictionary, "UseCMap"); !use) {
    return std::unexpected(use.error());
  } else if (*use && (*use)->is_name()) {
    dictionary_parent = (*use)->name();
  } else if (*use && (*use)->is_stream()) {
    auto parent_name = name_of((*use)->stream_dictionary(), "CMapName");
    if (!parent_name) return std::unexpected(parent_name.error());
    dictionary_parent = *parent_name;
  }
  const std::optional<std::string> program_parent = cmap_usecmap_name(program);
  // Both the dictionary's parent and the program's own usecmap are checked, and a bad one on
  // either side gives one finding.
  if ((dictionary_parent && !predefined_cmaps::is_pdfa_2_3_predefined_cmap(*dictionary_parent)) ||
      (program_parent && !predefined_cmaps::is_pdfa_2_3_predefined_cmap(*program_parent))) {
    add(out_.invalid_cmap_references, id, description,
        "references a CMap outside the ISO 32000-1:2008 Table 118 predefined CMap set");
  }
  const MaximalCid maximal = cmap_maximal_cid(program);
  // 0xFFFF is 65,535, the largest allowed CID.
  if (maximal.found && maximal.cid > 0xFFFF) {
    add(out_.invalid_cmap_cids, id, description, "uses an embedded CMap with a CID greater than 65,535");
  }
  // Both sides default to 0. A program with WMode 1 and no dictionary /WMode therefore gives
  // "WMode 1 but dictionary /WMode 0".
  const std::int64_t program_wmode = cmap_content_wmode(program).value_or(0);
  const std::int64_t wmode = dictionary_wmode->value_or(0);
  if (program_wmode != wmode) {
    add(out_.invalid_cmap_wmodes, id, description,
        format("has embedded CMap WMode {} but dictionary /WMode {}", program_wmode, wmode));
  }
  return {};
}

// ------------------------------------------------------------ CMaps

Result<std::shared_ptr<const CmapDecoder>> Scanner::cmap_decoder(const reader::Object& encoding_value) {
  // Only referenced encodings are cached. A direct name or stream builds a new decoder on every
  // call.
  const auto id = encoding_value.is_reference() ? std::optional(encoding_value.reference_id()) : std::nullopt;
  if (id) {
    if (auto found = cache_.cmap_decoders.find(*id); found != cache_.cmap_decoders.end()) return found->second;
  }
  auto value = resolve_optional(document_, encoding_value, depth_);
  if (!value) return std::unexpected(value.error());
  CmapDecoder decoder = CmapDecoder::unavailable();
  if (*value && (*value)->is_name()) {
    const std::string name = (*value)->name();
    if (is_identity_cmap_name(name)) {
      decoder = CmapDecoder::identity_bytes();
    } else if (predefined_cmaps::find(name) != nullptr) {
      // A name that is not compiled in, or whose library build fails, leaves the decoder
      // unavailable.
      if (auto parsed = cache_.predefined.get(name)) decoder = CmapDecoder::parsed(std::move(parsed));
    }
  } else if (*value && (*value)->is_stream()) {
    auto bytes = font_stream(**value);
    if (!bytes) return std::unexpected(bytes.error());
    const std::string_view program = as_text(*bytes);
    if (cmap_is_identity_extension(program)) {
      decoder = CmapDecoder::identity_bytes();
    } else if (auto parsed = parse_cmap_with_bases(program, cache_.predefined)) {
      decoder = CmapDecoder::parsed(std::make_shared<const ParsedCmap>(std::move(*parsed)));
    }
  }
  // Shared, so that every font reusing this CMap object gets the same decoder from the cache.
  auto shared = std::make_shared<const CmapDecoder>(std::move(decoder));
  if (id) cache_.cmap_decoders.emplace(*id, shared);
  return shared;
}

Result<void> Scanner::decode_rendered_cids() {
  for (auto& [key, use] : uses_) {
    // A table of the 256 byte values first: a tree insertion per shown
    // byte costs more than the rest of the scan on a long document.
    std::array<bool, 256> seen{};
    for (unsigned char byte : use.shown_bytes) seen[byte] = true;
    for (unsigned byte = 0; byte < 256; ++byte) {
      // Bytes are inserted in ascending order with an end hint, so each insertion is cheap.
      if (seen[byte]) use.unique_shown_bytes.insert(use.unique_shown_bytes.end(), static_cast<std::uint8_t>(byte));
    }
    // Only Type 0 fonts with shown bytes get rendered_cids. The others keep the outer nullopt,
    // meaning "not computed".
    if (use.subtype != "Type0" || use.shown_bytes.empty()) continue;
    auto font = resolve_optional(document_, use.object, depth_);
    if (!font) return std::unexpected(font.error());
    std::optional<std::vector<std::uint16_t>> cids;
    if (*font && (*font)->is_dictionary()) {
      // A missing /Encoding leaves `cids` empty, so rendered_cids records "no usable decoder".
      if (auto encoding = (*font)->get("Encoding")) {
        auto decoder = cmap_decoder(*encoding);
        if (!decoder) return std::unexpected(decoder.error());
        const auto* data = reinterpret_cast<const std::uint8_t*>(use.shown_bytes.data());
        // decode gives nothing if any code fails, so one bad code discards every CID of the font.
        cids = (*decoder)->decode({data, use.shown_bytes.size()});
      }
    }
    if (cids) use.unique_rendered_cids.insert(cids->begin(), cids->end());
    use.rendered_cids = std::move(cids);
  }
  return {};
}

// Every embedded CMap stream of the document, used or not (ISO 19005-1
// 6.3.x): no CID may exceed 65,535. Charged to the decode budget and
// decoded through the run's cache like every other stream.
Result<void> Scanner::scan_all_embedded_cmaps(std::vector<RuleFailure>& findings) {
  const std::string_view file = as_text(document_->bytes());
  // Each object's text runs to the next object's offset, so that looking
  // at every object reads the file about once.
  std::vector<std::uint64_t> starts;
  // Offsets of all in-use objects, sorted so that each object's text can end at the next offset.
  for (const reader::XrefEntry& entry : document_->xref_entries()) {
    if (entry.type == reader::XrefEntry::Type::InUse) starts.push_back(entry.offset);
  }
  std::ranges::sort(starts);
  for (const reader::XrefEntry& entry : document_->xref_entries()) {
    // A stream is never stored in an object stream (ISO 32000-1 7.5.7).
    if (entry.type != reader::XrefEntry::Type::InUse) continue;
    // An offset past the end of the file skips the byte prefilter and goes straight to the reader.
    if (entry.offset < file.size()) {
      // With offsets 10, 200 and 500, the object at 200 is given the text from 200 to 500, and the
      // last object runs to the end of the file.
      auto next = std::ranges::upper_bound(starts, entry.offset);
      const std::uint64_t end = next == starts.end() ? file.size() : std::min<std::uint64_t>(*next, file.size());
      if (!may_hold_cmap_name(file.substr(entry.offset, end - entry.offset))) continue;
    }
    auto object = document_->transient_object(entry.id);
    // Objects that fail to load are skipped, not reported.
    if (!object || !object->is_stream()) continue;
    if (!object->stream_dictionary().get("CMapName")) continue;
    // Charged and cached like every font stream, so a limit error here ends the whole inspection.
    auto bytes = font_stream(*object);
    if (!bytes) return std::unexpected(bytes.error());
    const MaximalCid maximal = cmap_maximal_cid(as_text(*bytes));
    if (maximal.found && maximal.cid > 0xFFFF) {
      findings.push_back({format("embedded CMap stream {} {} contains a CID greater than 65,535",
                                 entry.id.object_number, entry.id.generation),
                          entry.id});
    }
  }
  return {};
}

Result<void> Scanner::settle_cmap_cid_findings() {
  // Sorting first makes equal findings adjacent, so that unique drops repeats, for example from a
  // CMap reached through more than one font.
  sort_findings(out_.invalid_cmap_cids);
  out_.invalid_cmap_cids.erase(std::unique(out_.invalid_cmap_cids.begin(), out_.invalid_cmap_cids.end()),
                               out_.invalid_cmap_cids.end());
  return {};
}

Result<void> Scanner::settle_notdef_findings() {
  // The same settling for both notdef lists.
  for (auto* list : {&out_.notdef_glyphs, &out_.notdef_glyphs_pdfua1}) {
    sort_findings(*list);
    list->erase(std::unique(list->begin(), list->end()), list->end());
  }
  return {};
}

void Scanner::finish() {
  for (const auto& [key, use] : uses_) {
    // Only visible, non-embedded fonts of a kind that has its own program are reported. They come
    // out in the key order of uses_.
    if (!use.visible || use.embedded || use.subtype == "Type3" || use.subtype == "Type0") continue;
    out_.failures.push_back({use.description, use.object_id});
  }
}

Result<FontEmbeddingSummary> inspect(const InspectionContext& context, const ContentExecutionSummary& content,
                                     InspectionNeed font_details) {
  FontEmbeddingSummary summary;
  // The nesting findings come straight from the content execution.
  summary.excessive_graphics_state_nesting = content.excessive_graphics_state_nesting;
  Scanner scanner(context, summary, content.decoded_content_bytes);
  // When font details are not needed, only the all-CMaps scan runs and no font is recorded.
  if (font_details == InspectionNeed::NotApplicable) {
    if (auto scanned = scanner.scan_all_embedded_cmaps(summary.oversized_cmap_cids); !scanned) {
      return std::unexpected(scanned.error());
    }
    return summary;
  }
  for (const content_support::FontUse& use : content.fonts) {
    SelectedFont font{use.object, use.description, use.key};
    // Shown bytes are collected only outside rendering mode 3, so any of
    // them means some use of the font is visible.
    const bool visible = use.rendering_mode != 3 || !use.shown_bytes.empty();
    if (auto recorded = scanner.record_font(font, visible, use.shown_bytes, use.text_runs, false); !recorded) {
      return std::unexpected(recorded.error());
    }
  }
  // This runs after every record_font call, so each font's bytes from all its uses are already
  // merged.
  if (auto decoded = scanner.decode_rendered_cids(); !decoded) return std::unexpected(decoded.error());
  // Scanned into a local and then moved in, replacing the list wholesale.
  std::vector<RuleFailure> oversized;
  if (auto scanned = scanner.scan_all_embedded_cmaps(oversized); !scanned) return std::unexpected(scanned.error());
  summary.oversized_cmap_cids = std::move(oversized);
  // The checks over what was shown, in reporting order.
  using Step = Result<void> (Scanner::*)();
  // The order of this table is the reporting order. settle_notdef_findings sorts and deduplicates
  // what the steps before it put into the notdef lists, but not what later steps add.
  constexpr Step steps[] = {&Scanner::inspect_rendered_notdef_glyphs,
                            &Scanner::inspect_pdfua1_notdef_glyphs,
                            &Scanner::settle_cmap_cid_findings,
                            &Scanner::inspect_rendered_truetype_glyphs,
                            &Scanner::inspect_rendered_type1_glyphs,
                            &Scanner::inspect_rendered_type3_glyphs,
                            &Scanner::settle_notdef_findings,
                            &Scanner::inspect_rendered_cff_type1_glyphs,
                            &Scanner::inspect_rendered_cidfont_glyphs,
                            &Scanner::inspect_rendered_unicode_mappings,
                            &Scanner::inspect_unicode_values,
                            &Scanner::inspect_unicode_pua_actual_text,
                            &Scanner::inspect_rendered_type1_subset_charsets,
                            &Scanner::inspect_rendered_cid_subset_sets,
                            &Scanner::inspect_cid_subset_sets_pdfua1};
  // The first failing step ends the inspection, and later steps do not run.
  for (Step step : steps) {
    if (auto done = (scanner.*step)(); !done) return std::unexpected(done.error());
  }
  // finish runs last, filling `failures` from the recorded uses.
  scanner.finish();
  return summary;
}

}  // namespace vellox::font_embedding
