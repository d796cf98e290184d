#pragma once
// The font scan's working state, shared by the files of the scan: the run's
// font-stream caches and the scanner that records each used font and runs
// the checks over what was shown with it. Internal to fonts/.

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vellox_validation/core/format.hpp"
#include "vellox_validation/data/predefined_cmaps.hpp"
#include "vellox_validation/fonts/cmap.hpp"
#include "vellox_validation/fonts/font_embedding.hpp"
#include "vellox_validation/fonts/glyph_tables.hpp"
#include "vellox_validation/fonts/programs/bytes.hpp"
#include "vellox_validation/fonts/programs/sfnt.hpp"
#include "vellox_validation/fonts/programs/type1.hpp"
#include "vellox_validation/fonts/subset_names.hpp"
#include "vellox_validation/fonts/unicode_cmap.hpp"

namespace vellox::font_embedding {

using font_programs::Bytes;

// ------------------------------------------------------------ run caches

// Font-file and CMap streams of one run: decoded once through the run's
// stream cache, a failed decode remembered, each object's bytes charged
// once to the decoded-stream budget (which starts at what the content
// executor decoded).
struct FontStreamCache {
  struct Entry {
    // Bytes owned here when the run cache could not hold them (the stored
    // bytes of a stream whose filters cannot be undone).
    std::vector<std::uint8_t> owned;
    Bytes bytes;
    bool decoded = true;  // false: `bytes` are the stored bytes
  };
  std::map<PdfObjectId, std::unique_ptr<Entry>> entries;
  std::map<PdfObjectId, std::optional<bool>> valid_programs[3];  // FontFile, FontFile2, FontFile3
  // The `cmap` table summary of each TrueType program, parsed once.
  std::map<PdfObjectId, std::optional<font_programs::CmapTableSummary>> truetype_cmaps;
  std::uint64_t total = 0;
  bool total_started = false;
  PredefinedCmapLibrary predefined;
  std::map<PdfObjectId, std::shared_ptr<const CmapDecoder>> cmap_decoders;
};

inline std::string_view as_text(Bytes bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// ------------------------------------------------------------ the scanner

class Scanner {
 public:
  Scanner(const InspectionContext& context, FontEmbeddingSummary& summary, std::uint64_t content_bytes)
      : context_(context),
        document_(&context.document()),
        depth_(context.limits.max_reference_depth),
        out_(summary),
        cache_(context.run.indexes.get_or_build<FontStreamCache>([] { return FontStreamCache{}; })) {
    if (!cache_.total_started) {
      cache_.total = content_bytes;
      cache_.total_started = true;
    }
  }

  Result<void> record_font(const SelectedFont& font, bool visible, std::string_view shown_bytes,
                           std::span<const content_support::FontTextRun> runs, bool descendant);
  Result<void> scan_all_embedded_cmaps(std::vector<RuleFailure>& findings);
  Result<void> decode_rendered_cids();

  // What was shown against the embedded programs (glyph_checks.cpp).
  Result<void> inspect_rendered_notdef_glyphs();
  Result<void> inspect_pdfua1_notdef_glyphs();
  Result<void> inspect_rendered_truetype_glyphs();
  Result<void> inspect_rendered_type1_glyphs();
  Result<void> inspect_rendered_type3_glyphs();
  Result<void> inspect_rendered_cff_type1_glyphs();
  Result<void> inspect_rendered_cidfont_glyphs();
  // Unicode mappings (unicode_mappings.cpp).
  Result<void> inspect_rendered_unicode_mappings();
  Result<void> inspect_unicode_values();
  Result<void> inspect_unicode_pua_actual_text();
  // Subset glyph sets (subset_checks.cpp).
  Result<void> inspect_rendered_type1_subset_charsets();
  Result<void> inspect_rendered_cid_subset_sets();
  Result<void> inspect_cid_subset_sets_pdfua1();

  // Sorts and deduplicates the lists the driver orders between checks.
  Result<void> settle_cmap_cid_findings();
  Result<void> settle_notdef_findings();
  void finish();

 private:
  // Lookups: references resolved, a value of the wrong type is absent.
  Result<std::optional<reader::Object>> resolved(const reader::Object& dictionary, std::string_view key) const {
    auto value = dictionary.get(key);
    if (!value) return std::optional<reader::Object>();
    return resolve_optional(document_, *value, depth_);
  }
  Result<std::optional<std::string>> name_of(const reader::Object& dictionary, std::string_view key) const {
    return resolved_name(document_, depth_, dictionary, key);
  }
  Result<std::optional<std::int64_t>> integer_of(const reader::Object& dictionary, std::string_view key) const {
    return resolved_integer(document_, depth_, dictionary, key);
  }
  Result<std::optional<reader::Object>> dictionary_of(const reader::Object& dictionary, std::string_view key) const {
    auto value = resolved(dictionary, key);
    if (!value) return std::unexpected(value.error());
    if (!*value || !(*value)->is_dictionary()) return std::optional<reader::Object>();
    return value;
  }
  Result<std::optional<reader::Object>> stream_of(const reader::Object& dictionary, std::string_view key) const {
    auto value = resolved(dictionary, key);
    if (!value) return std::unexpected(value.error());
    if (!*value || !(*value)->is_stream()) return std::optional<reader::Object>();
    return value;
  }
  Result<std::optional<reader::Object>> first_descendant(const reader::Object& font) const;
  Result<std::optional<CidSystemInfo>> cid_system_info(const reader::Object& dictionary) const;

  void add(std::vector<RuleFailure>& list, const std::optional<PdfObjectId>& id, const std::string& description,
           std::string_view phrase) {
    list.push_back({format("{} {}", description, phrase), id});
  }

  Result<void> inspect_font_dictionary(const reader::Object& font, const std::optional<PdfObjectId>& id,
                                       const std::string& description, std::string_view subtype);
  Result<void> inspect_truetype_font(const reader::Object& font, const std::optional<PdfObjectId>& id,
                                     const std::string& description);
  Result<void> inspect_composite_font(const reader::Object& font, const std::optional<PdfObjectId>& id,
                                      const std::string& description, bool visible);
  Result<void> inspect_cmap(const reader::Object& font, const std::optional<reader::Object>& descendant,
                            const std::optional<PdfObjectId>& id, const std::string& description);
  void record_type0_system_info(const std::optional<PdfObjectId>& id, const std::string& description,
                                const std::optional<CidSystemInfo>& font_info,
                                const std::optional<CidSystemInfo>& cmap_info);

  // Font streams (decoded once per run).
  Result<Bytes> font_stream(const reader::Object& stream);
  Result<std::optional<Bytes>> strictly_decoded(const reader::Object& stream);
  Result<void> charge(std::uint64_t bytes);
  Result<bool> valid_font_program(int kind, const reader::Object& stream);
  Result<bool> font_is_embedded(const reader::Object& font);
  Result<std::shared_ptr<const CmapDecoder>> cmap_decoder(const reader::Object& encoding);

  // Private helpers of glyph_checks.cpp and subset_checks.cpp go here.
  GlyphProgramCache& glyph_programs() {
    return context_.run.indexes.get_or_build<GlyphProgramCache>([] { return GlyphProgramCache{}; });
  }
  Result<std::shared_ptr<const font_programs::Type1Program>> type1_program(const reader::Object& stream);
  Result<std::shared_ptr<const CffProgram>> cff_program(const reader::Object& stream);
  // The descriptor's /FontFile3 when it is a stream of this /Subtype.
  Result<std::optional<reader::Object>> font_file3(const reader::Object& descriptor, std::string_view subtype);
  // A simple font's dictionary and the program stream its descriptor
  // holds: /FontFile, or with `cff` a /FontFile3 of /Subtype /Type1C.
  // Nothing when the font, its descriptor or the stream is missing.
  struct EmbeddedProgram {
    reader::Object font;
    reader::Object stream;
  };
  Result<std::optional<EmbeddedProgram>> embedded_type1_program(const FontUse& use, bool cff);
  Result<CidToGidMap> resolve_cid_to_gid_map(const reader::Object& cid_font);
  Result<double> type3_glyph_width(const reader::Object& char_proc);
  Result<void> inspect_rendered_cff_cidfont_glyphs(const FontUse& use, const reader::Object& cid_font);
  Result<void> inspect_type1_subset_font(const reader::Object& font, const std::optional<PdfObjectId>& id,
                                         const std::string& description);
  // The CIDs an embedded CIDFont program holds, ascending; nothing when
  // unknown.
  Result<std::optional<std::vector<std::uint16_t>>> cid_font_program_cids(const reader::Object& cid_font,
                                                                          std::string_view subtype);
  // The decoded /CIDSet of the CIDFont subset under a Type 0 font; nothing
  // when the font has no such descendant or it has no /CIDSet stream.
  Result<std::optional<SubsetCidSet>> subset_cid_set(const FontUse& use);

  // Private helpers of unicode_mappings.cpp go here.
  // A font's /ToUnicode entry as the Unicode checks read it.
  struct ToUnicode {
    enum class Kind : std::uint8_t { Absent, Unresolved, NotStream, Malformed, Parsed };
    Kind kind = Kind::Absent;
    std::shared_ptr<const UnicodeCmap> cmap;
  };
  Result<ToUnicode> to_unicode(const ResourceKey& key, const reader::Object& font);
  // The parsed CMap of an indirect stream, parsed once per run whatever
  // the verdict (null: malformed).
  Result<std::shared_ptr<const UnicodeCmap>> cached_unicode_cmap(PdfObjectId id, const reader::Object& stream);
  Result<std::shared_ptr<const UnicodeCmap>> parsed_unicode_cmap(const reader::Object& stream);
  Result<bool> unicode_mapping_exception(const FontUse& use, const reader::Object& font, std::string_view subtype);
  Result<bool> type1_names_exempt(const FontUse& use, const reader::Object& font);
  Result<std::shared_ptr<const font_programs::Type1ProgramEncoding>> type1_program_encoding(const reader::Object& font);
  // The distinct character codes of `bytes` shown with the font; nothing
  // for a Type 0 font whose CMap cannot cut them.
  Result<std::optional<std::vector<std::string>>> character_codes(const FontUse& use, const reader::Object& font,
                                                                  std::string_view bytes);
  void invalid_unicode_mapping(const FontUse& use, std::string_view phrase, bool type3);
  Result<const std::set<std::pair<PdfObjectId, std::int64_t>>*> actual_text_coverage();
  // /Differences names only known glyph names and the embedded TrueType
  // program has a Microsoft Unicode cmap.
  Result<bool> differences_are_unicode_compliant(const reader::Object& encoding, const reader::Object& font);

  std::map<ResourceKey, std::shared_ptr<const UnicodeCmap>> direct_unicode_cmaps_;
  std::map<PdfObjectId, std::shared_ptr<const font_programs::Type1ProgramEncoding>> type1_encodings_;
  // (page, MCID) pairs inside a structure element with /ActualText.
  std::optional<std::set<std::pair<PdfObjectId, std::int64_t>>> actual_text_coverage_;

  const InspectionContext& context_;
  const reader::Document* document_;
  std::uint64_t depth_;
  FontEmbeddingSummary& out_;
  FontStreamCache& cache_;
  std::map<ResourceKey, FontUse> uses_;
  // Bytes of direct streams decoded in this scan (they have no identity).
  std::vector<std::unique_ptr<std::vector<std::uint8_t>>> direct_bytes_;
};


}  // namespace vellox::font_embedding
