// The whole validation run on arbitrary input: the raw scan and repaired
// copy, the object reader, every inspector and the collector, in both the
// exhaustive and the lazy mode. The last input byte picks the profile (nine
// profiles, or none so that the document's declaration is read), so the
// fuzzer reaches every profile's rules by mutating one byte.
//
// Besides the sanitizers, the two modes must agree: when both finish, the
// lazy answer equals the exhaustive report's verdict, for the same profile.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "vellox_validation/validation/json.hpp"
#include "vellox_validation/validation/report.hpp"
#include "vellox_validation/validation/pipeline.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

vellox::ValidationOptions fuzz_options() {
  vellox::ValidationOptions options;
  // Small enough that a run stays quick under the sanitizers, large enough
  // for every inspector to see real data; the limit paths get exercised too.
  options.limits.max_decoded_stream_size = 1 << 20;
  options.limits.max_total_decoded_content_size = 4 << 20;
  options.limits.max_form_invocations = 256;
  options.limits.max_object_count = 20000;
  options.limits.max_unicode_cmap_mappings = 20000;
  options.limits.max_table_grid_cells = 20000;
  return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> input(data, size);
  const int choice = data[size - 1] % (vellox::ValidationProfile::count + 1);
  std::optional<vellox::ValidationProfile> profile;
  if (choice < vellox::ValidationProfile::count) {
    profile = static_cast<vellox::ValidationProfile::Value>(choice);
  }
  const vellox::ValidationOptions options = fuzz_options();

  auto report = vellox::validate_bytes_with_mode(input, profile, options, vellox::ValidationMode::Exhaustive);
  auto lazy = vellox::validate_bytes_lazy(input, profile, options);
  if (report) {
    (void)vellox::to_json(vellox::json_report(*report));
    (void)vellox::to_string(*report);
    if (lazy) {
      require(lazy->profile == report->profile);
      require(lazy->is_compliant == report->is_compliant);
    }
  } else {
    (void)report.error().to_string();
  }
  return 0;
}
