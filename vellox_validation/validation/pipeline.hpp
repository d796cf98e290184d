#pragma once
// The driver of a validation run, in its exhaustive and lazy modes.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vellox_validation/core/error.hpp"
#include "vellox_validation/core/limits.hpp"
#include "vellox_validation/model/model.hpp"
#include "vellox_validation/validation/report.hpp"
#include "vellox_validation/validation/inspection.hpp"

namespace vellox {

struct ComplianceResult {
  bool is_compliant = false;
  ValidationProfile profile = ValidationProfile::PdfA1b;  // the profile used, given or declared
};

// Allocates without zero-filling: a buffer about to be overwritten by
// read() need not be cleared first (for a large file that costs as much as
// the read itself).
template <class T>
struct UninitializedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  using std::allocator<T>::allocator;
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

using FileBytes = std::vector<std::uint8_t, UninitializedAllocator<std::uint8_t>>;

// Reads at most max_input_size bytes of the file at `path` (raw bytes of an
// operating-system path).
std::expected<FileBytes, ValidationError> read_file(const std::string& path, const SafetyLimits& limits);

std::expected<ValidationReport, ValidationError> validate_bytes_with_mode(std::span<const std::uint8_t> bytes,
                                                                         std::optional<ValidationProfile> profile,
                                                                         const ValidationOptions& options,
                                                                         ValidationMode mode);

std::expected<ComplianceResult, ValidationError> validate_bytes_lazy(std::span<const std::uint8_t> bytes,
                                                                    std::optional<ValidationProfile> profile,
                                                                    const ValidationOptions& options);

// The profile the document's XMP identification declares.
std::expected<ValidationProfile, ValidationError> declared_profile(const PdfDocument& document);

// What the stage callback answers after each stage.
enum class StageAnswer : std::uint8_t { GoOn, Stop };
using StageCallback =
    std::function<std::expected<StageAnswer, ValidationError>(InspectionStage, const InspectionSummary&)>;

// Runs the inspectors stage by stage (both modes).
std::expected<InspectionSummary, ValidationError> into_inspections_with_syntax_staged(
    const ValidationPreparation& preparation, const syntax::SyntaxSummary& syntax, ValidationProfile profile,
    const InspectionPlan& plan, const SafetyLimits& limits, const StageCallback& callback);

// Cheap tests that already show non-conformance in a lazy run.
bool has_preflight_failure(const ValidationPreparation& preparation, const syntax::SyntaxSummary& syntax,
                           ValidationProfile profile);

}  // namespace vellox
