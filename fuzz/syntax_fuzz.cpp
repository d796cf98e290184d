// The byte-level scanner on arbitrary input: the raw index, the header
// facts and the repaired copy, each also run on the repaired copy. Besides
// the sanitizers, a few invariants are checked: a scan fails only with the
// object limit, every position in the index lies inside the input, the
// repaired copy never grows by more than the two line ends the startxref
// repair may add, and skimming a value agrees with parsing it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "vellox_validation/syntax/syntax.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void check_index(const vellox::syntax::RawScanIndex& index, std::size_t size) {
  for (const auto& [offset, location] : index.objects) {
    require(offset < size);
    require(location.value_start <= size);
    if (location.endobj) require(*location.endobj + 6 <= size);
    if (location.stream) require(location.stream->data_start <= size);
  }
  for (std::size_t i = 0; i < index.streams.locations.size(); ++i) {
    const auto& location = index.streams.locations[i];
    require(location.data_start <= size);
    if (location.endstream) require(*location.endstream >= location.data_start && *location.endstream + 9 <= size);
  }
  for (const auto& revision : index.revisions) require(revision.offset < size);
}

// Skimming a value must agree with parsing it: success, end, node count,
// kind and the /Length the object index takes from it.
void compare_parse_and_skim(std::span<const std::uint8_t> input, std::size_t position) {
  using vellox::syntax::RawParser;
  RawParser parsing(input, position, 16, 512);
  RawParser skimming(input, position, 16, 512);
  auto parsed = parsing.parse_value(0);
  auto skimmed = skimming.skim_value(0);
  require(parsed.has_value() == skimmed.has_value());
  require(parsing.position() == skimming.position());
  require(parsing.nodes() == skimming.nodes());
  if (!parsed) return;
  require(parsed->kind == skimmed->kind);
  const auto* length = parsed->dictionary_value("Length");
  bool integer_length = length && length->kind == vellox::syntax::RawValue::Kind::Integer;
  require(integer_length == skimmed->length.has_value());
  if (integer_length) require(length->integer == *skimmed->length);
}

void scan(std::span<const std::uint8_t> input) {
  using namespace vellox;
  SafetyLimits limits;
  // Small bounds, so that the limit paths are reached by small inputs too.
  limits.max_object_count = 2000;
  limits.max_reference_depth = 64;
  limits.max_xref_revisions = 16;
  auto index = syntax::scan_raw_index(input, limits);
  require(index || index.error().kind() == PdfErrorKind::TooManyObjects);
  if (!index) return;
  check_index(*index, input.size());
  compare_parse_and_skim(input, 0);
  std::size_t compared = 0;
  for (const auto& [offset, location] : index->objects) {
    if (++compared > 32) break;
    compare_parse_and_skim(input, location.value_start);
  }
  syntax::HeaderSummary header = syntax::inspect_header(input, *index);
  require(header.offset <= input.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> input(data, size);
  scan(input);
  std::vector<std::uint8_t> repaired = vellox::syntax::repair_for_reader(input);
  require(repaired.size() <= size + 2);
  scan(repaired);
  return 0;
}
