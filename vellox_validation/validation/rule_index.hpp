#pragma once
// Every rule identifier the validator can report, with the area that
// specifies it, its category and the profiles that evaluate it. PDF/A rules
// carry their PDF/A-1 prefix here; the report re-prefixes them for PDF/A-2
// and PDF/A-3.

#include <cstdint>
#include <span>
#include <string_view>

#include "vellox_validation/core/limits.hpp"
#include "vellox_validation/validation/report.hpp"

namespace vellox {

enum class RuleArea : std::uint8_t {
  DocumentLevel,      // encryption, catalog, content tagging, form-structure uniqueness
  FileStructure,      // header, trailer identifiers, cross-reference and object syntax
  StreamsAndLimits,   // stream safety, signatures and implementation limits
  Graphics,           // graphics state and transparency
  Colour,             // colour spaces and output intents
  XObjects,           // XObjects and images
  Fonts,              // fonts, CMaps, glyphs and Unicode mappings
  XmpPacket,          // the metadata stream and the XMP packet
  PredefinedSchemas,  // predefined XMP schemas
  ExtensionSchemas,   // XMP extension schemas
  Identification,     // identification schemas and document information
  LanguageTags,       // natural-language identifiers
  StructureTree,      // marking, structure tree root and role map
  StructureElements,  // structure element nesting, headings, notes, alternate text
  Tables,             // table composition, grids and headers
  DocumentFeatures,   // optional content, embedded files, catalog features
  Annotations,
  Actions,            // actions, outlines and media clips
  Forms,              // AcroForm, widgets and XFA
};

std::string_view to_string(RuleArea area);

// A set of profiles, one bit per ValidationProfile value.
struct ProfileSet {
  std::uint16_t bits = 0;

  constexpr bool contains(ValidationProfile profile) const { return (bits >> profile.value()) & 1u; }
  friend constexpr bool operator==(ProfileSet, ProfileSet) = default;
};

struct RuleIndexEntry {
  std::string_view rule_id;
  RuleArea area;
  FailureCategory category;
  ProfileSet profiles;
};

// The whole index, grouped by area.
std::span<const RuleIndexEntry> rule_index();
// The entry of a rule identifier as the collector writes it (PDF/A-1
// prefixes), or null.
const RuleIndexEntry* find_rule(std::string_view rule_id);
// The number of indexed rules that `profile` evaluates.
std::size_t indexed_rule_count(ValidationProfile profile);

}  // namespace vellox
