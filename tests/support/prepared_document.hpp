/*
 * Prepares a builder's document for validation and holds the run state and inspection context
 * built on it. When preparation fails, it records a gtest failure and leaves the context empty.
 */
#pragma once
// A built document prepared for inspection, with the run state and the
// context an inspector is handed.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "tests/support/pdf_builder.hpp"
#include "vellox_validation/model/model.hpp"

namespace vellox::test {

class PreparedDocument {
 public:
  explicit PreparedDocument(const PdfBuilder& builder, ValidationProfile profile = ValidationProfile::PdfA2b,
                            SafetyLimits limits = {})
      : bytes_(builder.bytes()), limits_(limits), run_(limits_) {
    // Reads bytes_ and limits_, which are both initialised by this point.
    auto prepared = prepare_for_validation_with_font_summary(bytes_, limits_);
    if (!prepared) {
      ADD_FAILURE() << prepared.error().to_string();
      return;
    }
    preparation_.emplace(std::move(*prepared));
    context_.emplace(InspectionContext{*preparation_, limits_, profile, run_});
  }
  PreparedDocument(const PreparedDocument&) = delete;

  // Valid only when preparation succeeded; otherwise context_ is empty.
  const InspectionContext& context() const { return *context_; }
  RunState& run() { return run_; }

 private:
  std::vector<std::uint8_t> bytes_;
  SafetyLimits limits_;
  // Declared after limits_ because its initialiser reads limits_.
  RunState run_;
  std::optional<ValidationPreparation> preparation_;
  std::optional<InspectionContext> context_;
};

}  // namespace vellox::test
