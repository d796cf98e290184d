/*
 * Holds a compile-time table that maps each validation rule ID to the area of the document it
 * checks, to whether a failure counts as a conformance or a metadata problem, and to the set of
 * validation profiles it applies to, and answers lookups against that table. Profile sets are
 * 16-bit masks built from one bit per ValidationProfile value and combined with bitwise OR into
 * the named groups that the table entries cite. rule_index exposes the whole table in its written
 * order, find_rule looks up one entry by exact ID, indexed_rule_count counts the entries whose set
 * contains a given profile, and to_string turns an area into its label. The table is a constexpr
 * array with no mutable state, so no call depends on another having run first.
 */
#include "vellox_validation/validation/rule_index.hpp"

#include <array>

namespace vellox {
namespace {

// Turns a profile enumerator into its single-bit mask by shifting 1 left by the enumerator's
// value, so a value of 3 gives 0x0008. The shift is done on unsigned int and then narrowed to 16
// bits, so only enumerator values 0 through 15 keep their bit. Two profiles sharing a value would
// get the same bit and could not be told apart by any set below.
constexpr std::uint16_t bit(ValidationProfile::Value profile) { return static_cast<std::uint16_t>(1u << profile); }

using P = ValidationProfile;
// Masks for the conformance levels of each PDF/A part: pdfa_1 covers levels b and a, while parts 2
// and 3 below also include level u. Every operand is a constant that fits in 16 bits, so the
// braced initializer accepts the int that | produces without an explicit cast.
constexpr ProfileSet pdfa_1{bit(P::PdfA1b) | bit(P::PdfA1a)};
// All three part-2 levels. In the table, this set is cited only by the embedded-file PDF/A entry;
// most part-2 rules go through pdfa_2_3 instead.
constexpr ProfileSet pdfa_2{bit(P::PdfA2b) | bit(P::PdfA2a) | bit(P::PdfA2u)};
// All three part-3 levels. In the table, this set is cited only by the embedded-file MIME entry
// and the two file-specification association entries; everything else for part 3 goes through
// pdfa_2_3 or all_pdfa.
constexpr ProfileSet pdfa_3{bit(P::PdfA3b) | bit(P::PdfA3a) | bit(P::PdfA3u)};
// Combined sets read the .bits of constants defined above them, so declaration order matters: each
// constant must exist before a later one uses it. On two uint16_t operands, | promotes both to
// int, so the result is cast back to uint16_t before it initializes the set. For example, pdfa_2_3
// ends up with six bits: 2b, 2a, 2u, 3b, 3a and 3u.
constexpr ProfileSet pdfa_2_3{static_cast<std::uint16_t>(pdfa_2.bits | pdfa_3.bits)};
// all_pdfa holds all eight PDF/A bits (1b, 1a, 2b, 2a, 2u, 3b, 3a, 3u) and no PDF/UA bit, so an
// entry tagged with it is counted for every PDF/A profile but never for PdfUa1.
constexpr ProfileSet all_pdfa{static_cast<std::uint16_t>(pdfa_1.bits | pdfa_2_3.bits)};
// level_a and levels_b_u split all_pdfa into two disjoint halves: level_a holds 1a, 2a and 3a, and
// levels_b_u holds the other five bits. The two ID-CONFORMANCE entries in the identification group
// use exactly these two sets, so each PDF/A profile is counted for exactly one of them.
constexpr ProfileSet level_a{bit(P::PdfA1a) | bit(P::PdfA2a) | bit(P::PdfA3a)};
// Level-a profiles of parts 2 and 3 only, leaving out 1a. In the table, this set is cited only by
// the private-use-area ActualText font entry.
constexpr ProfileSet level_a_2_3{bit(P::PdfA2a) | bit(P::PdfA3a)};
// Levels a and u of parts 2 and 3. levels_a_u on the next line widens it with the single bit for
// 1a, since part 1 has no level u to add.
constexpr ProfileSet levels_a_u_2_3{bit(P::PdfA2a) | bit(P::PdfA2u) | bit(P::PdfA3a) | bit(P::PdfA3u)};
// The cast is needed for the same int promotion as above. The result is five bits: 1a, 2a, 2u, 3a
// and 3u. This set is cited by the Unicode-mapping font entry.
constexpr ProfileSet levels_a_u{static_cast<std::uint16_t>(levels_a_u_2_3.bits | bit(P::PdfA1a))};
// Every PDF/A profile except the level-a ones, which makes it the complement of level_a within
// all_pdfa.
constexpr ProfileSet levels_b_u{bit(P::PdfA1b) | bit(P::PdfA2b) | bit(P::PdfA2u) | bit(P::PdfA3b) | bit(P::PdfA3u)};
// The only set carrying the PdfUa1 bit. No other constant in this file includes it, so
// PDF/A-tagged entries are never counted for PdfUa1, and pdfua_1 entries are never counted for any
// PDF/A profile.
constexpr ProfileSet pdfua_1{bit(P::PdfUa1)};

// The rule table, grouped by area under the section comments and mostly alphabetical by ID within
// a group. Each entry reads as ID, area, failure category, profile set. std::to_array deduces the
// length from the initializer, so adding or removing a line needs no size edit. The ID prefix does
// not decide where a rule applies: many PDFA1B- entries carry pdfa_2_3 or pdfa_3, so only the
// profile set counts. The XMP packet, predefined schema, extension schema and identification
// groups use FailureCategory::Metadata; every other group uses Conformance.
constexpr std::array rules = std::to_array<RuleIndexEntry>({
    // Document level.
    {"PDFA1B-CATALOG-001", RuleArea::DocumentLevel, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-ENCRYPTION-001", RuleArea::DocumentLevel, FailureCategory::Conformance, all_pdfa},
    {"PDFUA1-ARTIFACT-NESTED-001", RuleArea::DocumentLevel, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-CONTENT-TAGGING-001", RuleArea::DocumentLevel, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-ENCRYPTION-P-001", RuleArea::DocumentLevel, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-FORM-STRUCTURE-001", RuleArea::DocumentLevel, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-SPAN-ACTUAL-TEXT-LANGUAGE-001", RuleArea::DocumentLevel, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-SPAN-ALT-TEXT-LANGUAGE-001", RuleArea::DocumentLevel, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-SPAN-E-TEXT-LANGUAGE-001", RuleArea::DocumentLevel, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-TAGGED-CONTENT-INSIDE-ARTIFACT-001", RuleArea::DocumentLevel, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-TEXT-LANGUAGE-001", RuleArea::DocumentLevel, FailureCategory::Conformance, pdfua_1},

    // File structure.
    {"PDFA1B-HEADER-001", RuleArea::FileStructure, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-HEADER-BINARY-COMMENT-001", RuleArea::FileStructure, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-HEX-STRING-CHARACTERS-001", RuleArea::FileStructure, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-HEX-STRING-LENGTH-001", RuleArea::FileStructure, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-INDIRECT-OBJECT-SYNTAX-001", RuleArea::FileStructure, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-LINEARIZED-TRAILER-ID-001", RuleArea::FileStructure, FailureCategory::Conformance, pdfa_1},
    {"PDFA1B-POST-EOF-DATA-001", RuleArea::FileStructure, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-TRAILER-ID-001", RuleArea::FileStructure, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-XREF-EOL-001", RuleArea::FileStructure, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-XREF-SUBSECTION-SPACING-001", RuleArea::FileStructure, FailureCategory::Conformance, pdfa_1},
    {"PDFUA1-HEADER-001", RuleArea::FileStructure, FailureCategory::Conformance, pdfua_1},

    // Streams and implementation limits.
    {"PDFA1B-ARRAY-LENGTH-001", RuleArea::StreamsAndLimits, FailureCategory::Conformance, pdfa_1},
    {"PDFA1B-DICTIONARY-LENGTH-001", RuleArea::StreamsAndLimits, FailureCategory::Conformance, pdfa_1},
    {"PDFA1B-INDIRECT-OBJECT-COUNT-001", RuleArea::StreamsAndLimits, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-INLINE-IMAGE-FILTER-001", RuleArea::StreamsAndLimits, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-INTEGER-RANGE-001", RuleArea::StreamsAndLimits, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-NAME-LENGTH-001", RuleArea::StreamsAndLimits, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-REAL-MINIMUM-001", RuleArea::StreamsAndLimits, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-REAL-RANGE-001", RuleArea::StreamsAndLimits, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-SIGNATURE-BYTERANGE-001", RuleArea::StreamsAndLimits, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-SIGNATURE-CERTIFICATE-001", RuleArea::StreamsAndLimits, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-SIGNATURE-SIGNER-COUNT-001", RuleArea::StreamsAndLimits, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-STREAM-EOL-001", RuleArea::StreamsAndLimits, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-STREAM-EXTERNAL-DATA-001", RuleArea::StreamsAndLimits, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-STREAM-FILTER-001", RuleArea::StreamsAndLimits, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-STREAM-LENGTH-001", RuleArea::StreamsAndLimits, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-STREAM-LZW-001", RuleArea::StreamsAndLimits, FailureCategory::Conformance, pdfa_1},
    {"PDFA1B-STRING-LENGTH-001", RuleArea::StreamsAndLimits, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-XREF-STREAM-001", RuleArea::StreamsAndLimits, FailureCategory::Conformance, pdfa_1},

    // Graphics state and transparency.
    {"PDFA1B-CONTENT-OPERATOR-001", RuleArea::Graphics, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-CONTENT-RESOURCES-001", RuleArea::Graphics, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-EXTGSTATE-BLEND-MODE-001", RuleArea::Graphics, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-EXTGSTATE-FILL-ALPHA-001", RuleArea::Graphics, FailureCategory::Conformance, pdfa_1},
    {"PDFA1B-EXTGSTATE-HTP-001", RuleArea::Graphics, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-EXTGSTATE-SMASK-001", RuleArea::Graphics, FailureCategory::Conformance, pdfa_1},
    {"PDFA1B-EXTGSTATE-STROKE-ALPHA-001", RuleArea::Graphics, FailureCategory::Conformance, pdfa_1},
    {"PDFA1B-EXTGSTATE-TR-001", RuleArea::Graphics, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-EXTGSTATE-TR2-001", RuleArea::Graphics, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-HALFTONE-NAME-001", RuleArea::Graphics, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-HALFTONE-TRANSFER-FUNCTION-001", RuleArea::Graphics, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-HALFTONE-TYPE-001", RuleArea::Graphics, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-IMAGE-INTERPOLATE-001", RuleArea::Graphics, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-INLINE-IMAGE-LZW-001", RuleArea::Graphics, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-RENDERING-INTENT-001", RuleArea::Graphics, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-TRANSPARENCY-GROUP-001", RuleArea::Graphics, FailureCategory::Conformance, pdfa_1},
    {"PDFA1B-TRANSPARENCY-GROUP-CS-001", RuleArea::Graphics, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-XOBJECT-SMASK-001", RuleArea::Graphics, FailureCategory::Conformance, pdfa_1},
    {"PDFA1B-ICCBased-CMYK-OVERPRINT-001", RuleArea::Graphics, FailureCategory::Conformance, pdfa_2_3},

    // Colour spaces and output intents.
    {"PDFA1B-DEVICE-CMYK-001", RuleArea::Colour, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-DEVICE-GRAY-001", RuleArea::Colour, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-DEVICE-RGB-001", RuleArea::Colour, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-DEVICEN-COLORANTS-001", RuleArea::Colour, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-DEVICEN-COMPONENTS-001", RuleArea::Colour, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-ICCBASED-001", RuleArea::Colour, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-ICCBASED-COMPONENTS-001", RuleArea::Colour, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-OUTPUTINTENT-001", RuleArea::Colour, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-OUTPUTINTENT-IDENTITY-001", RuleArea::Colour, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-OUTPUTINTENT-PROFILE-REF-001", RuleArea::Colour, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-SEPARATION-CONSISTENCY-001", RuleArea::Colour, FailureCategory::Conformance, pdfa_2_3},

    // XObjects and images.
    {"PDFA1B-FORM-POSTSCRIPT-001", RuleArea::XObjects, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-FORM-REFERENCE-001", RuleArea::XObjects, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-IMAGE-ALTERNATES-001", RuleArea::XObjects, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-IMAGE-BPC-001", RuleArea::XObjects, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-IMAGE-MASK-BPC-001", RuleArea::XObjects, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-JPEG2000-BIT-DEPTH-001", RuleArea::XObjects, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-JPEG2000-CHANNELS-001", RuleArea::XObjects, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-JPEG2000-COLOR-METHOD-001", RuleArea::XObjects, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-JPEG2000-COLOR-SPACE-001", RuleArea::XObjects, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-JPEG2000-COLOR-SPECS-001", RuleArea::XObjects, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-XOBJECT-OPI-001", RuleArea::XObjects, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-XOBJECT-POSTSCRIPT-001", RuleArea::XObjects, FailureCategory::Conformance, all_pdfa},
    {"PDFUA1-FORM-REFERENCE-001", RuleArea::XObjects, FailureCategory::Conformance, pdfua_1},

    // Fonts.
    {"PDFA1A-UNICODE-MAPPING-001", RuleArea::Fonts, FailureCategory::Conformance, levels_a_u},
    {"PDFA1A-UNICODE-PUA-ACTUALTEXT-001", RuleArea::Fonts, FailureCategory::Conformance, level_a_2_3},
    {"PDFA1B-CID-SUBSET-CIDSET-001", RuleArea::Fonts, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-CIDTOGIDMAP-001", RuleArea::Fonts, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-CMAP-CID-RANGE-001", RuleArea::Fonts, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-CMAP-EMBEDDING-001", RuleArea::Fonts, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-CMAP-MAX-CID-001", RuleArea::Fonts, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-CMAP-REFERENCE-001", RuleArea::Fonts, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-CMAP-WMODE-001", RuleArea::Fonts, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-FONT-BASEFONT-001", RuleArea::Fonts, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-FONT-EMBEDDING-001", RuleArea::Fonts, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-FONT-FILE-SUBTYPE-001", RuleArea::Fonts, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-FONT-FIRSTCHAR-001", RuleArea::Fonts, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-FONT-LASTCHAR-001", RuleArea::Fonts, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-FONT-SUBTYPE-001", RuleArea::Fonts, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-FONT-TYPE-001", RuleArea::Fonts, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-FONT-WIDTHS-001", RuleArea::Fonts, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-GRAPHICS-STATE-NESTING-001", RuleArea::Fonts, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-NOTDEF-GLYPH-001", RuleArea::Fonts, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-TRUETYPE-GLYPH-PRESENCE-001", RuleArea::Fonts, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-TRUETYPE-GLYPH-WIDTH-001", RuleArea::Fonts, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-TRUETYPE-NONSYMBOLIC-CMAP-001", RuleArea::Fonts, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-TRUETYPE-NONSYMBOLIC-ENCODING-001", RuleArea::Fonts, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-TRUETYPE-SYMBOLIC-CMAP-001", RuleArea::Fonts, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-TRUETYPE-SYMBOLIC-ENCODING-001", RuleArea::Fonts, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-TYPE0-CID-SYSTEM-INFO-001", RuleArea::Fonts, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-TYPE1-GLYPH-PRESENCE-001", RuleArea::Fonts, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-TYPE1-SUBSET-CHARSET-001", RuleArea::Fonts, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-UNICODE-VALUE-001", RuleArea::Fonts, FailureCategory::Conformance, levels_a_u_2_3},
    {"PDFUA1-CID-SUBSET-CIDSET-001", RuleArea::Fonts, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-CIDTOGIDMAP-001", RuleArea::Fonts, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-CMAP-EMBEDDING-001", RuleArea::Fonts, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-CMAP-REFERENCE-001", RuleArea::Fonts, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-CMAP-WMODE-001", RuleArea::Fonts, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-FONT-EMBEDDING-001", RuleArea::Fonts, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-FONT-GLYPH-PRESENCE-001", RuleArea::Fonts, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-FONT-GLYPH-WIDTH-001", RuleArea::Fonts, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-FONT-TYPE1-CHARSET-001", RuleArea::Fonts, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-FONT-UNICODE-MAPPING-001", RuleArea::Fonts, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-FONT-UNICODE-VALUE-001", RuleArea::Fonts, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-NOTDEF-GLYPH-001", RuleArea::Fonts, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-TRUETYPE-NONSYMBOLIC-CMAP-001", RuleArea::Fonts, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-TRUETYPE-NONSYMBOLIC-ENCODING-001", RuleArea::Fonts, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-TRUETYPE-SYMBOLIC-CMAP-001", RuleArea::Fonts, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-TRUETYPE-SYMBOLIC-ENCODING-001", RuleArea::Fonts, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-TYPE0-CID-SYSTEM-INFO-001", RuleArea::Fonts, FailureCategory::Conformance, pdfua_1},

    // XMP packet.
    {"PDFA1B-METADATA-FILTER-001", RuleArea::XmpPacket, FailureCategory::Metadata, all_pdfa},
    {"PDFA1B-METADATA-STRUCTURE-001", RuleArea::XmpPacket, FailureCategory::Metadata, all_pdfa},
    {"PDFA1B-XMP-001", RuleArea::XmpPacket, FailureCategory::Metadata, all_pdfa},
    {"PDFA1B-XMP-ENCODING-001", RuleArea::XmpPacket, FailureCategory::Metadata, pdfa_2_3},
    {"PDFA1B-XMP-PACKET-BYTES-001", RuleArea::XmpPacket, FailureCategory::Metadata, all_pdfa},
    {"PDFA1B-XMP-PACKET-ENCODING-001", RuleArea::XmpPacket, FailureCategory::Metadata, all_pdfa},
    {"PDFUA1-METADATA-LANGUAGE-001", RuleArea::XmpPacket, FailureCategory::Metadata, pdfua_1},
    {"PDFUA1-METADATA-STRUCTURE-001", RuleArea::XmpPacket, FailureCategory::Metadata, pdfua_1},
    {"PDFUA1-METADATA-TITLE-001", RuleArea::XmpPacket, FailureCategory::Metadata, pdfua_1},

    // Predefined XMP schemas.
    {"PDFA1B-XMP-PREDEFINED-PROPERTY-001", RuleArea::PredefinedSchemas, FailureCategory::Metadata, all_pdfa},
    {"PDFA1B-XMP-PREDEFINED-VALUE-TYPE-001", RuleArea::PredefinedSchemas, FailureCategory::Metadata, all_pdfa},

    // XMP extension schemas.
    {"PDFA1B-XMP-EXTENSION-CONTAINER-001", RuleArea::ExtensionSchemas, FailureCategory::Metadata, all_pdfa},
    {"PDFA1B-XMP-EXTENSION-FIELD-DESCRIPTION-001", RuleArea::ExtensionSchemas, FailureCategory::Metadata, all_pdfa},
    {"PDFA1B-XMP-EXTENSION-FIELD-NAME-001", RuleArea::ExtensionSchemas, FailureCategory::Metadata, all_pdfa},
    {"PDFA1B-XMP-EXTENSION-FIELD-VALUE-TYPE-001", RuleArea::ExtensionSchemas, FailureCategory::Metadata, all_pdfa},
    {"PDFA1B-XMP-EXTENSION-FIELDS-001", RuleArea::ExtensionSchemas, FailureCategory::Metadata, all_pdfa},
    {"PDFA1B-XMP-EXTENSION-PROPERTY-CATEGORY-001", RuleArea::ExtensionSchemas, FailureCategory::Metadata, all_pdfa},
    {"PDFA1B-XMP-EXTENSION-PROPERTY-DEFINITION-001", RuleArea::ExtensionSchemas, FailureCategory::Metadata, all_pdfa},
    {"PDFA1B-XMP-EXTENSION-PROPERTY-DESCRIPTION-001", RuleArea::ExtensionSchemas, FailureCategory::Metadata, all_pdfa},
    {"PDFA1B-XMP-EXTENSION-PROPERTY-NAME-001", RuleArea::ExtensionSchemas, FailureCategory::Metadata, all_pdfa},
    {"PDFA1B-XMP-EXTENSION-PROPERTY-VALUE-SHAPE-001", RuleArea::ExtensionSchemas, FailureCategory::Metadata, all_pdfa},
    {"PDFA1B-XMP-EXTENSION-PROPERTY-VALUE-TYPE-001", RuleArea::ExtensionSchemas, FailureCategory::Metadata, all_pdfa},
    {"PDFA1B-XMP-EXTENSION-SCHEMA-NAME-001", RuleArea::ExtensionSchemas, FailureCategory::Metadata, all_pdfa},
    {"PDFA1B-XMP-EXTENSION-SCHEMA-NAMESPACE-001", RuleArea::ExtensionSchemas, FailureCategory::Metadata, all_pdfa},
    {"PDFA1B-XMP-EXTENSION-SCHEMA-PREFIX-001", RuleArea::ExtensionSchemas, FailureCategory::Metadata, all_pdfa},
    {"PDFA1B-XMP-EXTENSION-SCHEMA-PROPERTIES-001", RuleArea::ExtensionSchemas, FailureCategory::Metadata, all_pdfa},
    {"PDFA1B-XMP-EXTENSION-SCHEMA-VALUE-TYPES-001", RuleArea::ExtensionSchemas, FailureCategory::Metadata, all_pdfa},
    {"PDFA1B-XMP-EXTENSION-VALUE-TYPE-DESCRIPTION-001", RuleArea::ExtensionSchemas, FailureCategory::Metadata, all_pdfa},
    {"PDFA1B-XMP-EXTENSION-VALUE-TYPE-FIELDS-001", RuleArea::ExtensionSchemas, FailureCategory::Metadata, all_pdfa},
    {"PDFA1B-XMP-EXTENSION-VALUE-TYPE-NAME-001", RuleArea::ExtensionSchemas, FailureCategory::Metadata, all_pdfa},
    {"PDFA1B-XMP-EXTENSION-VALUE-TYPE-NAMESPACE-001", RuleArea::ExtensionSchemas, FailureCategory::Metadata, all_pdfa},
    {"PDFA1B-XMP-EXTENSION-VALUE-TYPE-PREFIX-001", RuleArea::ExtensionSchemas, FailureCategory::Metadata, all_pdfa},
    {"PDFA1B-XMP-PROPERTY-DEFINITION-001", RuleArea::ExtensionSchemas, FailureCategory::Metadata, pdfa_2_3},

    // Identification and document information.
    {"PDFA1A-ID-CONFORMANCE-001", RuleArea::Identification, FailureCategory::Metadata, level_a},
    {"PDFA1B-ID-AMD-PREFIX-001", RuleArea::Identification, FailureCategory::Metadata, all_pdfa},
    {"PDFA1B-ID-CONFORMANCE-001", RuleArea::Identification, FailureCategory::Metadata, levels_b_u},
    {"PDFA1B-ID-CONFORMANCE-PREFIX-001", RuleArea::Identification, FailureCategory::Metadata, all_pdfa},
    {"PDFA1B-ID-CORR-PREFIX-001", RuleArea::Identification, FailureCategory::Metadata, pdfa_2_3},
    {"PDFA1B-ID-PART-001", RuleArea::Identification, FailureCategory::Metadata, all_pdfa},
    {"PDFA1B-ID-PART-PREFIX-001", RuleArea::Identification, FailureCategory::Metadata, all_pdfa},
    {"PDFA1B-ID-SCHEMA-001", RuleArea::Identification, FailureCategory::Metadata, all_pdfa},
    {"PDFA1B-INFO-AUTHOR-001", RuleArea::Identification, FailureCategory::Metadata, pdfa_1},
    {"PDFA1B-INFO-CREATIONDATE-001", RuleArea::Identification, FailureCategory::Metadata, pdfa_1},
    {"PDFA1B-INFO-CREATOR-001", RuleArea::Identification, FailureCategory::Metadata, pdfa_1},
    {"PDFA1B-INFO-KEYWORDS-001", RuleArea::Identification, FailureCategory::Metadata, pdfa_1},
    {"PDFA1B-INFO-MODDATE-001", RuleArea::Identification, FailureCategory::Metadata, pdfa_1},
    {"PDFA1B-INFO-PRODUCER-001", RuleArea::Identification, FailureCategory::Metadata, pdfa_1},
    {"PDFA1B-INFO-SUBJECT-001", RuleArea::Identification, FailureCategory::Metadata, pdfa_1},
    {"PDFA1B-INFO-TITLE-001", RuleArea::Identification, FailureCategory::Metadata, pdfa_1},
    {"PDFUA1-ID-AMD-PREFIX-001", RuleArea::Identification, FailureCategory::Metadata, pdfua_1},
    {"PDFUA1-ID-CORR-PREFIX-001", RuleArea::Identification, FailureCategory::Metadata, pdfua_1},
    {"PDFUA1-ID-PART-001", RuleArea::Identification, FailureCategory::Metadata, pdfua_1},
    {"PDFUA1-ID-PART-PREFIX-001", RuleArea::Identification, FailureCategory::Metadata, pdfua_1},
    {"PDFUA1-ID-SCHEMA-001", RuleArea::Identification, FailureCategory::Metadata, pdfua_1},

    // Language tags.
    {"PDFUA1-LANGUAGE-TAG-001", RuleArea::LanguageTags, FailureCategory::Conformance, pdfua_1},

    // Structure tree.
    {"PDFA1A-LANG-001", RuleArea::StructureTree, FailureCategory::Conformance, level_a},
    {"PDFA1A-STRUCT-TREE-ROLE-MAP-001", RuleArea::StructureTree, FailureCategory::Conformance, level_a},
    {"PDFA1A-STRUCT-TREE-ROLE-MAP-CYCLE-001", RuleArea::StructureTree, FailureCategory::Conformance, level_a},
    {"PDFA1A-STRUCT-TREE-ROLE-MAP-STANDARD-001", RuleArea::StructureTree, FailureCategory::Conformance, level_a},
    {"PDFA1A-STRUCT-TREE-ROOT-001", RuleArea::StructureTree, FailureCategory::Conformance, level_a},
    {"PDFA1A-TAGGED-DOCUMENT-001", RuleArea::StructureTree, FailureCategory::Conformance, level_a},
    {"PDFUA1-STRUCT-TREE-ROLE-MAP-001", RuleArea::StructureTree, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-STRUCT-TREE-ROLE-MAP-CYCLE-001", RuleArea::StructureTree, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-STRUCT-TREE-ROLE-MAP-STANDARD-001", RuleArea::StructureTree, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-STRUCT-TREE-ROOT-001", RuleArea::StructureTree, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-SUSPECTS-001", RuleArea::StructureTree, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-TAGGED-DOCUMENT-001", RuleArea::StructureTree, FailureCategory::Conformance, pdfua_1},

    // Structure elements.
    {"PDFA1B-UNICODE-NAME-001", RuleArea::StructureElements, FailureCategory::Conformance, pdfa_2_3},
    {"PDFUA1-ACTUAL-TEXT-LANGUAGE-001", RuleArea::StructureElements, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-ALT-TEXT-LANGUAGE-001", RuleArea::StructureElements, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-E-TEXT-LANGUAGE-001", RuleArea::StructureElements, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-FIGURE-ALTERNATIVE-TEXT-001", RuleArea::StructureElements, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-FORM-CHILDREN-001", RuleArea::StructureElements, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-FORMULA-ALTERNATIVE-TEXT-001", RuleArea::StructureElements, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-HEADING-CHILD-COUNT-001", RuleArea::StructureElements, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-HEADING-NESTING-001", RuleArea::StructureElements, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-HEADING-STRUCTURE-001", RuleArea::StructureElements, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-L-CAPTION-001", RuleArea::StructureElements, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-L-KIDS-001", RuleArea::StructureElements, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-LBODY-PARENT-001", RuleArea::StructureElements, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-LI-KIDS-001", RuleArea::StructureElements, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-LI-PARENT-001", RuleArea::StructureElements, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-NOTE-ID-001", RuleArea::StructureElements, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-NOTE-ID-UNIQUE-001", RuleArea::StructureElements, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-STRUCT-ELEMENT-PARENT-001", RuleArea::StructureElements, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-TBODY-PARENT-001", RuleArea::StructureElements, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-TD-PARENT-001", RuleArea::StructureElements, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-TFOOT-PARENT-001", RuleArea::StructureElements, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-TH-PARENT-001", RuleArea::StructureElements, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-THEAD-PARENT-001", RuleArea::StructureElements, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-TOC-CAPTION-001", RuleArea::StructureElements, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-TOC-KIDS-001", RuleArea::StructureElements, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-TOCI-PARENT-001", RuleArea::StructureElements, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-TR-KIDS-001", RuleArea::StructureElements, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-TR-PARENT-001", RuleArea::StructureElements, FailureCategory::Conformance, pdfua_1},

    // Tables.
    {"PDFUA1-TABLE-CAPTION-COUNT-001", RuleArea::Tables, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-TABLE-CAPTION-POSITION-001", RuleArea::Tables, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-TABLE-CELL-INTERSECTION-001", RuleArea::Tables, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-TABLE-COLUMN-ROWSPAN-001", RuleArea::Tables, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-TABLE-HEADERS-SCOPE-001", RuleArea::Tables, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-TABLE-HEADERS-UNDEFINED-001", RuleArea::Tables, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-TABLE-KIDS-001", RuleArea::Tables, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-TABLE-ROW-COLUMNSPAN-001", RuleArea::Tables, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-TABLE-TFOOT-COUNT-001", RuleArea::Tables, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-TABLE-TFOOT-TBODY-001", RuleArea::Tables, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-TABLE-THEAD-COUNT-001", RuleArea::Tables, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-TABLE-THEAD-TBODY-001", RuleArea::Tables, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-TBODY-KIDS-001", RuleArea::Tables, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-TFOOT-KIDS-001", RuleArea::Tables, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-THEAD-KIDS-001", RuleArea::Tables, FailureCategory::Conformance, pdfua_1},

    // Document features.
    {"PDFA1B-ACROFORM-XFA-001", RuleArea::DocumentFeatures, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-ALTERNATE-PRESENTATIONS-001", RuleArea::DocumentFeatures, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-CATALOG-NEEDS-RENDERING-001", RuleArea::DocumentFeatures, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-CATALOG-REQUIREMENTS-001", RuleArea::DocumentFeatures, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-EMBEDDED-FILE-MIME-001", RuleArea::DocumentFeatures, FailureCategory::Conformance, pdfa_3},
    {"PDFA1B-EMBEDDED-FILE-PDFA-001", RuleArea::DocumentFeatures, FailureCategory::Conformance, pdfa_2},
    {"PDFA1B-FILE-SPEC-AF-RELATIONSHIP-001", RuleArea::DocumentFeatures, FailureCategory::Conformance, pdfa_3},
    {"PDFA1B-FILE-SPEC-ASSOCIATION-001", RuleArea::DocumentFeatures, FailureCategory::Conformance, pdfa_3},
    {"PDFA1B-FILE-SPEC-F-AND-UF-001", RuleArea::DocumentFeatures, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-NAMES-EMBEDDED-FILES-001", RuleArea::DocumentFeatures, FailureCategory::Conformance, pdfa_1},
    {"PDFA1B-OPTIONAL-CONTENT-001", RuleArea::DocumentFeatures, FailureCategory::Conformance, pdfa_1},
    {"PDFA1B-OPTIONAL-CONTENT-AS-001", RuleArea::DocumentFeatures, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-OPTIONAL-CONTENT-DUPLICATE-NAME-001", RuleArea::DocumentFeatures, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-OPTIONAL-CONTENT-NAME-001", RuleArea::DocumentFeatures, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-OPTIONAL-CONTENT-ORDER-001", RuleArea::DocumentFeatures, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-PAGE-BOUNDARY-001", RuleArea::DocumentFeatures, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-PERMS-ENTRIES-001", RuleArea::DocumentFeatures, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-PRES-STEPS-001", RuleArea::DocumentFeatures, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-SIGNATURE-REFERENCE-001", RuleArea::DocumentFeatures, FailureCategory::Conformance, pdfa_2_3},
    {"PDFUA1-FILE-SPEC-F-AND-UF-001", RuleArea::DocumentFeatures, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-OPTIONAL-CONTENT-AS-001", RuleArea::DocumentFeatures, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-OPTIONAL-CONTENT-NAME-001", RuleArea::DocumentFeatures, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-VIEWER-PREFERENCES-001", RuleArea::DocumentFeatures, FailureCategory::Conformance, pdfua_1},

    // Annotations.
    {"PDFA1B-ANNOTATION-AP-ENTRIES-001", RuleArea::Annotations, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-ANNOTATION-AP-REQUIRED-001", RuleArea::Annotations, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-ANNOTATION-COLOR-001", RuleArea::Annotations, FailureCategory::Conformance, pdfa_1},
    {"PDFA1B-ANNOTATION-FLAGS-001", RuleArea::Annotations, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-ANNOTATION-FLAGS-PRESENT-001", RuleArea::Annotations, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-ANNOTATION-NORMAL-APPEARANCE-001", RuleArea::Annotations, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-ANNOTATION-OPACITY-001", RuleArea::Annotations, FailureCategory::Conformance, pdfa_1},
    {"PDFA1B-ANNOTATION-SUBTYPE-001", RuleArea::Annotations, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-WIDGET-BUTTON-APPEARANCE-001", RuleArea::Annotations, FailureCategory::Conformance, all_pdfa},
    {"PDFUA1-ANNOTATION-ANNOT-TAG-001", RuleArea::Annotations, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-ANNOTATION-CONTENTS-ALT-001", RuleArea::Annotations, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-ANNOTATION-CONTENTS-LANGUAGE-001", RuleArea::Annotations, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-LINK-CONTENTS-001", RuleArea::Annotations, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-LINK-LINK-TAG-001", RuleArea::Annotations, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-PAGE-TABS-001", RuleArea::Annotations, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-PRINTER-MARK-ARTIFACT-001", RuleArea::Annotations, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-TRAPNET-ANNOTATION-001", RuleArea::Annotations, FailureCategory::Conformance, pdfua_1},

    // Actions and outlines.
    {"PDFA1B-ACTION-TYPE-001", RuleArea::Actions, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-CATALOG-ADDITIONAL-ACTIONS-001", RuleArea::Actions, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-FIELD-ADDITIONAL-ACTIONS-001", RuleArea::Actions, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-FILE-SPEC-EMBEDDED-FILE-001", RuleArea::Actions, FailureCategory::Conformance, pdfa_1},
    {"PDFA1B-NAMED-ACTION-001", RuleArea::Actions, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-PAGE-ADDITIONAL-ACTIONS-001", RuleArea::Actions, FailureCategory::Conformance, pdfa_2_3},
    {"PDFA1B-WIDGET-ACTION-001", RuleArea::Actions, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-WIDGET-ADDITIONAL-ACTIONS-001", RuleArea::Actions, FailureCategory::Conformance, pdfa_1},
    {"PDFUA1-MEDIA-CLIP-ALT-001", RuleArea::Actions, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-MEDIA-CLIP-CT-001", RuleArea::Actions, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-OUTLINE-LANGUAGE-001", RuleArea::Actions, FailureCategory::Conformance, pdfua_1},

    // Forms.
    {"PDFA1B-ACROFORM-NEED-APPEARANCES-001", RuleArea::Forms, FailureCategory::Conformance, all_pdfa},
    {"PDFA1B-WIDGET-APPEARANCE-001", RuleArea::Forms, FailureCategory::Conformance, all_pdfa},
    {"PDFUA1-DYNAMIC-XFA-001", RuleArea::Forms, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-FORM-FIELD-TU-ALT-001", RuleArea::Forms, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-FORM-FIELD-TU-LANGUAGE-001", RuleArea::Forms, FailureCategory::Conformance, pdfua_1},
    {"PDFUA1-WIDGET-FORM-TAG-001", RuleArea::Forms, FailureCategory::Conformance, pdfua_1},
});

}  // namespace

// Gives the human-readable label for an area. Each returned view points at a string literal with
// static storage, so it stays valid after the call and callers may store it. The labels are lower
// case except for the proper names XMP and XObjects.
std::string_view to_string(RuleArea area) {
  // The switch lists every RuleArea enumerator and has no default label. A compiler warning for
  // unhandled enumerators can therefore point out an area added to the enum but not given a label
  // here.
  switch (area) {
    case RuleArea::DocumentLevel: return "document level";
    case RuleArea::FileStructure: return "file structure";
    case RuleArea::StreamsAndLimits: return "streams and limits";
    case RuleArea::Graphics: return "graphics state and transparency";
    case RuleArea::Colour: return "colour spaces and output intents";
    case RuleArea::XObjects: return "XObjects and images";
    case RuleArea::Fonts: return "fonts";
    case RuleArea::XmpPacket: return "XMP packet";
    case RuleArea::PredefinedSchemas: return "predefined XMP schemas";
    case RuleArea::ExtensionSchemas: return "XMP extension schemas";
    case RuleArea::Identification: return "identification and document information";
    case RuleArea::LanguageTags: return "language tags";
    case RuleArea::StructureTree: return "structure tree";
    case RuleArea::StructureElements: return "structure elements";
    case RuleArea::Tables: return "tables";
    case RuleArea::DocumentFeatures: return "document features";
    case RuleArea::Annotations: return "annotations";
    case RuleArea::Actions: return "actions and outlines";
    case RuleArea::Forms: return "forms";
  }
  // Reached only for a value that matches no enumerator, such as an integer cast to RuleArea. The
  // caller gets an empty view instead of the undefined behaviour of flowing off the end of a
  // non-void function.
  return "";
}

// Returns a read-only view of the whole table in the order written above. The span refers to the
// static array itself, so it never dangles and never copies, and its size always equals the number
// of table lines.
std::span<const RuleIndexEntry> rule_index() { return rules; }

// Finds the entry whose ID equals rule_id and returns a pointer into the static table, or nullptr
// when nothing matches. Matching is exact and case-sensitive: an ID such as
// PDFA1B-ICCBased-CMYK-OVERPRINT-001 must be passed with its mixed case exactly as written, and a
// lower-case form of any ID will miss.
const RuleIndexEntry* find_rule(std::string_view rule_id) {
  // Linear scan in table order, so each lookup may walk every entry and callers resolving many IDs
  // pay that cost per call. If an ID were ever listed twice, the earlier entry would always be the
  // one returned and the later one would be unreachable here.
  for (const RuleIndexEntry& entry : rules) {
    // Returning the address is sound because the entry lives in static storage for the whole
    // program, not in a temporary.
    if (entry.rule_id == rule_id) return &entry;
  }
  // An unknown ID is not treated as an error. Callers must check for nullptr before reading the
  // entry's area, category or profiles.
  return nullptr;
}

// Counts how many table entries apply to profile by testing each entry's profile set. For PdfUa1
// it counts only entries tagged pdfua_1, since that is the only set holding its bit. For PdfA1b it
// counts entries tagged pdfa_1, all_pdfa or levels_b_u. For PdfA1a it counts entries tagged
// pdfa_1, all_pdfa, level_a or levels_a_u. A profile whose bit appears in no set yields 0.
std::size_t indexed_rule_count(ValidationProfile profile) {
  // Starts at zero, so an empty table or a profile matched by no entry returns 0 rather than
  // failing.
  std::size_t count = 0;
  // Walks the full table on every call, with nothing cached between calls. The ternary adds 1 for
  // each entry whose set contains the profile and 0 otherwise, so the total is the number of
  // matching entries.
  for (const RuleIndexEntry& entry : rules) count += entry.profiles.contains(profile) ? 1 : 0;
  return count;
}

}  // namespace vellox
