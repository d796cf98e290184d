/*
 * Loads fixture bytes into a validation preparation and builds the run state and inspection
 * context on it; a failed load records a gtest failure and leaves the context empty.
 */
#include "tests/support/inspection_fixture.hpp"

#include <gtest/gtest.h>

namespace vellox::test {

InspectedDocument::InspectedDocument(std::vector<std::uint8_t> bytes, ValidationProfile profile, SafetyLimits limits)
    : bytes_(std::move(bytes)), limits_(limits) {
  auto prepared = prepare_for_validation_with_font_summary(bytes_, limits_);
  if (!prepared) {
    ADD_FAILURE() << "fixture did not load: " << prepared.error().to_string();
    return;
  }
  preparation_.emplace(std::move(*prepared));
  run_ = std::make_unique<RunState>(limits_);
  context_.emplace(InspectionContext{*preparation_, limits_, profile, *run_});
}

// Call only when loaded() is true; a missing object yields a default Object.
reader::Object InspectedDocument::object(std::uint32_t number) const {
  return preparation_->document.object(PdfObjectId{number, 0}).value_or(reader::Object());
}

}  // namespace vellox::test
