// Subset fonts list the glyphs they hold: /CharSet for Type 1 subsets,
// /CIDSet for CIDFont subsets (ISO 32000-1 9.8.1, Table 124). Both are
// checked against the embedded program and against what was shown
// (ISO 19005-1 6.3.5, ISO 19005-2 6.2.11.4.2, ISO 14289-1 7.21.4.2).

#include <algorithm>
#include <set>
#include <vector>

#include "vellox_validation/document/font_encodings.hpp"
#include "vellox_validation/fonts/scanner.hpp"

namespace vellox::font_embedding {

namespace {

// The /CharSet string of a font descriptor, when it has one.
Result<std::optional<std::string>> charset_of(const reader::Document* document, std::uint64_t depth,
                                              const reader::Object& descriptor) {
  // A missing key, a value that resolves to nothing and a value that is not a string all give an
  // empty result, so callers treat a wrong-typed /CharSet like an absent one; only a failed
  // resolution is passed up.
  auto entry = descriptor.get("CharSet");
  if (!entry) return std::optional<std::string>();
  auto value = resolve_optional(document, *entry, depth);
  if (!value) return std::unexpected(value.error());
  if (!*value || !(*value)->is_string()) return std::optional<std::string>();
  return std::optional<std::string>((*value)->string_bytes());
}

}  // namespace

// At record time: a Type 1 subset names its glyphs in /CharSet, and the
// names must be those of the embedded program (.notdef aside).
Result<void> Scanner::inspect_type1_subset_font(const reader::Object& font, const std::optional<PdfObjectId>& id,
                                                const std::string& description) {
  // Only fonts whose /BaseFont carries the subset tag are checked; a missing or non-name /BaseFont
  // ends the check without a finding.
  auto base_font = name_of(font, "BaseFont");
  if (!base_font) return std::unexpected(base_font.error());
  if (!*base_font || !is_subset_font_name(**base_font)) return {};
  auto descriptor = dictionary_of(font, "FontDescriptor");
  if (!descriptor) return std::unexpected(descriptor.error());
  std::optional<std::string> charset;
  // A font without a descriptor dictionary leaves `charset` empty, so it is reported below exactly
  // like a descriptor whose /CharSet is absent or not a string.
  if (*descriptor) {
    auto found = charset_of(document_, depth_, **descriptor);
    if (!found) return std::unexpected(found.error());
    charset = std::move(*found);
  }
  if (!charset) {
    add(out_.invalid_type1_subset_charsets, id, description, "is a Type1 subset without a descriptor /CharSet string");
    return {};
  }
  std::set<std::string> program_names;
  // `charset` can only be set inside the descriptor branch above, so the descriptor dereferenced
  // here is present.
  auto type1 = stream_of(**descriptor, "FontFile");
  if (!type1) return std::unexpected(type1.error());
  if (*type1) {
    // Kind 0 is /FontFile and kind 2 below is /FontFile3, following the FontFile, FontFile2,
    // FontFile3 order of the run cache's validity slots; a program judged invalid ends the check
    // without a finding.
    auto valid = valid_font_program(0, **type1);
    if (!valid) return std::unexpected(valid.error());
    if (!*valid) return {};
    auto program = type1_program(**type1);
    if (!program) return std::unexpected(program.error());
    program_names = (*program)->char_names;
  } else {
    auto compact = font_file3(**descriptor, "Type1C");
    if (!compact) return std::unexpected(compact.error());
    if (!*compact) return {};
    auto valid = valid_font_program(2, **compact);
    if (!valid) return std::unexpected(valid.error());
    if (!*valid) return {};
    auto program = cff_program(**compact);
    if (!program) return std::unexpected(program.error());
    // A CFF program that could not be parsed offers no glyph names, so there is nothing to
    // compare.
    if (!(*program)->parsed) return {};
    for (const auto& name : (*program)->parsed->glyph_names) {
      if (name) program_names.insert(*name);
    }
  }
  // Both sides drop .notdef, so listing or omitting it never matters. The test is set equality, so
  // a name listed in /CharSet but absent from the program also gives the finding. Example: program
  // {.notdef, A, B} and /CharSet "/A" compare {A, B} with {A} and are reported. A program left
  // with no names is never reported.
  std::set<std::string> listed = type1_charset_names(*charset);
  program_names.erase(".notdef");
  listed.erase(".notdef");
  if (!program_names.empty() && program_names != listed) {
    // This finding goes only to the PDF/UA-1 list, while a missing /CharSet above goes to the
    // general Type 1 subset list.
    add(out_.invalid_type1_charsets_pdfua1, id, description,
        "has a descriptor /CharSet that omits a glyph from its embedded Type1 program");
  }
  return {};
}

// A shown glyph that the program holds must be listed in /CharSet.
Result<void> Scanner::inspect_rendered_type1_subset_charsets() {
  // Only Type1 and MMType1 uses that showed at least one byte are examined, each distinct shown
  // byte being read as a one-byte code.
  for (const auto& [key, use] : uses_) {
    if ((use.subtype != "Type1" && use.subtype != "MMType1") || use.unique_shown_bytes.empty()) continue;
    auto font = resolve_optional(document_, use.object, depth_);
    if (!font) return std::unexpected(font.error());
    if (!*font || !(*font)->is_dictionary()) continue;
    auto base_font = name_of(**font, "BaseFont");
    if (!base_font) return std::unexpected(base_font.error());
    if (!*base_font || !is_subset_font_name(**base_font)) continue;
    auto descriptor = dictionary_of(**font, "FontDescriptor");
    if (!descriptor) return std::unexpected(descriptor.error());
    // A missing descriptor or /CharSet is passed over silently here; inspect_type1_subset_font is
    // the check that reports it.
    if (!*descriptor) continue;
    auto charset = charset_of(document_, depth_, **descriptor);
    if (!charset) return std::unexpected(charset.error());
    if (!*charset) continue;
    const std::set<std::string> listed = type1_charset_names(**charset);
    // The font's effective encoding turns each shown byte into a glyph name; bytes it leaves
    // unnamed are skipped in both branches below.
    auto encoding = simple_font_encoding(document_, **font, depth_);
    if (!encoding) return std::unexpected(encoding.error());

    bool unlisted = false;
    auto type1 = stream_of(**descriptor, "FontFile");
    if (!type1) return std::unexpected(type1.error());
    if (*type1) {
      auto program = type1_program(**type1);
      if (!program) return std::unexpected(program.error());
      // A shown glyph counts only when the program names it and /CharSet does not. Example: byte
      // 0x41 encoded as "A", a program holding A and /CharSet "/B" give a finding. One such glyph
      // is enough, so the loop breaks.
      for (std::uint8_t byte : use.unique_shown_bytes) {
        auto name = encoding->glyph_name(byte);
        if (!name) continue;
        const std::string glyph(*name);
        if ((*program)->char_names.contains(glyph) && !listed.contains(glyph)) {
          unlisted = true;
          break;
        }
      }
    } else {
      auto compact = font_file3(**descriptor, "Type1C");
      if (!compact) return std::unexpected(compact.error());
      if (!*compact) continue;
      auto program = cff_program(**compact);
      if (!program) return std::unexpected(program.error());
      if (!(*program)->parsed) continue;
      const font_programs::ParsedCffProgram& parsed = *(*program)->parsed;
      for (std::uint8_t byte : use.unique_shown_bytes) {
        auto name = encoding->glyph_name(byte);
        if (!name) continue;
        // An unknown name, or an index outside glyph_names, means the program lacks the glyph, so
        // it cannot be missing from /CharSet.
        auto glyph = parsed.glyph_by_name.find(std::string(*name));
        if (glyph == parsed.glyph_by_name.end() || glyph->second >= parsed.glyph_names.size()) continue;
        // The name the program stores at that glyph index is what /CharSet must list; an index
        // with no stored name is not reported.
        const auto& program_name = parsed.glyph_names[glyph->second];
        if (program_name && !listed.contains(*program_name)) {
          unlisted = true;
          break;
        }
      }
    }
    // The same finding is recorded in both the general list and the PDF/A-2 list.
    if (unlisted) {
      add(out_.invalid_type1_subset_charsets, use.object_id, use.description,
          "has a rendered Type1 glyph absent from its descriptor /CharSet");
      add(out_.invalid_type1_subset_charsets_pdfa2, use.object_id, use.description,
          "has a rendered Type1 glyph absent from its descriptor /CharSet");
    }
  }
  return {};
}

// Follows the Type 0 font to its first descendant, that descendant's descriptor and its /CIDSet
// stream. Each missing link, a descendant /Subtype other than CIDFontType0 or CIDFontType2 (a
// missing one included), or a descendant /BaseFont without the subset tag gives nothing rather
// than an error.
Result<std::optional<SubsetCidSet>> Scanner::subset_cid_set(const FontUse& use) {
  auto font = resolve_optional(document_, use.object, depth_);
  if (!font) return std::unexpected(font.error());
  if (!*font || !(*font)->is_dictionary()) return std::optional<SubsetCidSet>();
  auto descendant = first_descendant(**font);
  if (!descendant) return std::unexpected(descendant.error());
  if (!*descendant) return std::optional<SubsetCidSet>();
  auto subtype = name_of(**descendant, "Subtype");
  if (!subtype) return std::unexpected(subtype.error());
  if (*subtype != "CIDFontType0" && *subtype != "CIDFontType2") return std::optional<SubsetCidSet>();
  auto base_font = name_of(**descendant, "BaseFont");
  if (!base_font) return std::unexpected(base_font.error());
  if (!*base_font || !is_subset_font_name(**base_font)) return std::optional<SubsetCidSet>();
  auto descriptor = dictionary_of(**descendant, "FontDescriptor");
  if (!descriptor) return std::unexpected(descriptor.error());
  if (!*descriptor) return std::optional<SubsetCidSet>();
  auto stream = stream_of(**descriptor, "CIDSet");
  if (!stream) return std::unexpected(stream.error());
  if (!*stream) return std::optional<SubsetCidSet>();
  auto bits = font_stream(**stream);
  if (!bits) return std::unexpected(bits.error());
  // The descendant and its /Subtype are moved into the result so callers reach the CIDFont program
  // without resolving them again.
  return std::optional<SubsetCidSet>(SubsetCidSet{std::move(**descendant), std::move(**subtype), *bits});
}

// Every CID shown with a CIDFont subset must be marked in its /CIDSet; a
// /CIDSet shorter than the CIDs need leaves the later ones unmarked.
Result<void> Scanner::inspect_rendered_cid_subset_sets() {
  for (const auto& [key, use] : uses_) {
    // A use whose shown CIDs were never decoded or could not be decoded is skipped.
    if (use.subtype != "Type0" || !use.rendered_cids || !*use.rendered_cids) continue;
    auto subset = subset_cid_set(use);
    if (!subset) return std::unexpected(subset.error());
    if (!*subset) continue;
    // CID 0 never needs its bit. A /CIDSet gives one bit per CID, so a one-byte /CIDSet can mark
    // only CIDs 0 to 7, and a shown CID 9 is reported.
    const bool unmarked = std::ranges::any_of(**use.rendered_cids, [&](std::uint16_t cid) {
      return cid != 0 && !cid_set_contains((*subset)->bits, cid);
    });
    if (unmarked) {
      add(out_.invalid_cid_subset_cidsets, use.object_id, use.description,
          "has a rendered CID absent from its descriptor /CIDSet");
    }
  }
  return {};
}

// Every CID of the embedded program must be marked; extra bits are allowed.
Result<void> Scanner::inspect_cid_subset_sets_pdfua1() {
  for (const auto& [key, use] : uses_) {
    // Every Type 0 use is checked, whatever was shown; CID 0 needs no special case because
    // cid_font_program_cids never lists it.
    if (use.subtype != "Type0") continue;
    auto subset = subset_cid_set(use);
    if (!subset) return std::unexpected(subset.error());
    if (!*subset) continue;
    auto cids = cid_font_program_cids((*subset)->cid_font, (*subset)->subtype);
    if (!cids) return std::unexpected(cids.error());
    // When the program's CIDs cannot be listed (no program, an unparsed one, an unreadable
    // /CIDToGIDMap) nothing is reported.
    if (!*cids) continue;
    const bool unmarked =
        std::ranges::any_of(**cids, [&](std::uint16_t cid) { return !cid_set_contains((*subset)->bits, cid); });
    if (unmarked) {
      add(out_.invalid_cid_subset_cidsets_pdfua1, use.object_id, use.description,
          "does not identify every CID present in its embedded font program");
    }
  }
  return {};
}

// For CIDFontType0 the CIDs come from the CFF program's CID-to-glyph table, sorted; for
// CIDFontType2 from the TrueType glyph count combined with /CIDToGIDMap. CID 0 is always left out,
// and any other subtype or a missing or unparsable program gives nothing.
Result<std::optional<std::vector<std::uint16_t>>> Scanner::cid_font_program_cids(const reader::Object& cid_font,
                                                                                 std::string_view subtype) {
  using Cids = std::optional<std::vector<std::uint16_t>>;
  auto descriptor = dictionary_of(cid_font, "FontDescriptor");
  if (!descriptor) return std::unexpected(descriptor.error());
  if (!*descriptor) return Cids();
  if (subtype == "CIDFontType0") {
    auto stream = font_file3(**descriptor, "CIDFontType0C");
    if (!stream) return std::unexpected(stream.error());
    if (!*stream) return Cids();
    auto program = cff_program(**stream);
    if (!program) return std::unexpected(program.error());
    if (!(*program)->parsed) return Cids();
    std::vector<std::uint16_t> cids;
    cids.reserve((*program)->parsed->glyph_by_cid.size());
    for (const auto& [cid, glyph] : (*program)->parsed->glyph_by_cid) {
      if (cid != 0) cids.push_back(cid);
    }
    std::ranges::sort(cids);
    return Cids(std::move(cids));
  }
  if (subtype != "CIDFontType2") return Cids();
  auto stream = stream_of(**descriptor, "FontFile2");
  if (!stream) return std::unexpected(stream.error());
  if (!*stream) return Cids();
  auto bytes = font_stream(**stream);
  if (!bytes) return std::unexpected(bytes.error());
  auto program = font_programs::RawTrueType::parse(*bytes);
  if (!program) return Cids();
  auto map = resolve_cid_to_gid_map(cid_font);
  if (!map) return std::unexpected(map.error());
  const auto glyphs = program->glyph_count();
  // Without a glyph count, or with a map that cannot be read, the program's CIDs are unknown.
  if (!glyphs || map->kind == CidToGidMap::Kind::Unavailable) return Cids();
  std::vector<std::uint16_t> cids;
  if (map->kind == CidToGidMap::Kind::Identity) {
    // With an identity map CID n uses glyph n, so the held CIDs run from 1 to glyphs - 1, capped
    // because CIDs are 16-bit. Example: 300 glyphs give CIDs 1 to 299; 70,000 glyphs give 1 to
    // 65,535.
    const std::uint32_t end = std::min<std::uint32_t>(*glyphs, 0x10000);
    for (std::uint32_t cid = 1; cid < end; ++cid) cids.push_back(static_cast<std::uint16_t>(cid));
    return Cids(std::move(cids));
  }
  // A table shorter than four bytes holds at most the entry for CID 0, which is never listed, so
  // it counts as unknown rather than empty.
  if (map->table.size() < 4) return Cids();
  const std::size_t entries = std::min<std::size_t>(map->table.size() / 2, 0x10000);
  for (std::size_t cid = 1; cid < entries; ++cid) {
    // Entry n is the big-endian glyph index at bytes 2n and 2n+1, inside the table since n < size
    // / 2, so a trailing odd byte is ignored. Example: a 10-byte table covers CIDs 0 to 4; if
    // bytes 6 and 7 read 0x0005, CID 3 counts when the program has more than 5 glyphs.
    const std::uint16_t glyph = *font_programs::read_u16(map->table, 2 * cid);
    if (glyph != 0 && glyph < *glyphs) cids.push_back(static_cast<std::uint16_t>(cid));
  }
  return Cids(std::move(cids));
}

}  // namespace vellox::font_embedding
