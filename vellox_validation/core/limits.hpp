#pragma once
// The values that parameterise a run: the target profile, the resource bounds
// and the options record that carries both into the pipeline.

#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace vellox {

struct ParseValidationProfileError {
  std::string input;  // the text passed to from_str, untrimmed
};

class ValidationProfile {
 public:
  // The numeric values 0..8 index the per-profile tables; do not reorder.
  enum Value : std::uint8_t { PdfA1b, PdfA1a, PdfA2b, PdfA2a, PdfA2u, PdfA3b, PdfA3a, PdfA3u, PdfUa1 };
  static constexpr int count = 9;

  constexpr ValidationProfile(Value value) : value_(value) {}  // NOLINT: implicit by design

  static std::expected<ValidationProfile, ParseValidationProfileError> from_str(std::string_view text);

  constexpr Value value() const { return value_; }
  constexpr operator Value() const { return value_; }  // NOLINT: switch on a profile

  // "1b" ... "ua1".
  std::string_view as_str() const;
  // "PDF/A-1b", "PDF/UA-1".
  std::string display() const;
  // 1, 2 or 3 for PDF/A profiles.
  std::optional<int> pdfa_part() const;
  // 'A', 'B' or 'U' for PDF/A profiles.
  std::optional<char> pdfa_conformance() const;
  std::size_t implemented_check_count() const;

  constexpr bool is_pdfua() const { return value_ == PdfUa1; }
  constexpr bool is_pdfa() const { return value_ != PdfUa1; }
  constexpr bool is_pdfa_1() const { return value_ == PdfA1b || value_ == PdfA1a; }
  constexpr bool is_pdfa_2_or_3() const { return value_ >= PdfA2b && value_ <= PdfA3u; }
  constexpr bool is_pdfa_2() const { return value_ >= PdfA2b && value_ <= PdfA2u; }
  constexpr bool is_pdfa_3() const { return value_ >= PdfA3b && value_ <= PdfA3u; }
  constexpr bool permits_xref_streams() const { return !is_pdfa_1(); }
  constexpr bool permits_transparency() const { return !is_pdfa_1(); }
  // Level A: the profiles that require a tagged, structured document.
  constexpr bool requires_tagged_structure() const {
    return value_ == PdfA1a || value_ == PdfA2a || value_ == PdfA3a;
  }
  // Levels A and U: 1a, 2a, 2u, 3a, 3u.
  constexpr bool requires_unicode_mapping() const {
    return requires_tagged_structure() || value_ == PdfA2u || value_ == PdfA3u;
  }


 private:
  Value value_;
};

struct SafetyLimits {
  static constexpr std::uint64_t unlimited_value = std::numeric_limits<std::uint64_t>::max();

  static constexpr std::uint64_t default_max_input_size = 268435456;
  static constexpr std::uint64_t default_max_decoded_stream_size = 33554432;
  static constexpr std::uint64_t default_max_total_decoded_content_size = 268435456;
  static constexpr std::uint64_t default_max_form_invocations = 10000;
  static constexpr std::uint64_t default_max_object_count = 1000000;
  static constexpr std::uint64_t default_max_reference_depth = 256;
  static constexpr std::uint64_t default_max_xref_revisions = 1024;
  static constexpr std::uint64_t default_max_table_span = 1024;
  static constexpr std::uint64_t default_max_table_grid_rows = 1024;
  static constexpr std::uint64_t default_max_table_grid_columns = 1024;
  static constexpr std::uint64_t default_max_table_grid_cells = 1000000;
  static constexpr std::uint64_t default_max_unicode_cmap_mappings = 1000000;

  // Field order is part of the interface (constructor keywords, repr).
  std::uint64_t max_input_size = default_max_input_size;
  std::uint64_t max_decoded_stream_size = default_max_decoded_stream_size;
  std::uint64_t max_total_decoded_content_size = default_max_total_decoded_content_size;
  std::uint64_t max_form_invocations = default_max_form_invocations;
  std::uint64_t max_object_count = default_max_object_count;
  std::uint64_t max_reference_depth = default_max_reference_depth;
  std::uint64_t max_xref_revisions = default_max_xref_revisions;
  std::uint64_t max_table_span = default_max_table_span;
  std::uint64_t max_table_grid_rows = default_max_table_grid_rows;
  std::uint64_t max_table_grid_columns = default_max_table_grid_columns;
  std::uint64_t max_table_grid_cells = default_max_table_grid_cells;
  std::uint64_t max_unicode_cmap_mappings = default_max_unicode_cmap_mappings;

  // Every field at the maximum value, which no measured quantity exceeds.
  static constexpr SafetyLimits unlimited() {
    SafetyLimits l;
    l.max_input_size = l.max_decoded_stream_size = l.max_total_decoded_content_size = l.max_form_invocations =
        l.max_object_count = l.max_reference_depth = l.max_xref_revisions = l.max_table_span =
            l.max_table_grid_rows = l.max_table_grid_columns = l.max_table_grid_cells =
                l.max_unicode_cmap_mappings = unlimited_value;
    return l;
  }

  friend bool operator==(const SafetyLimits&, const SafetyLimits&) = default;
};

struct ValidationOptions {
  SafetyLimits limits;
  // Absent: the profile is taken from the document's XMP identification.
  std::optional<ValidationProfile> profile;
};

}  // namespace vellox
