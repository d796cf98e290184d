#pragma once
// A prepared document with the run state an inspector is handed, for tests
// that call one inspector on a built fixture.

#include <memory>
#include <optional>
#include <vector>

#include "vellox_validation/model/inspection_context.hpp"
#include "vellox_validation/model/model.hpp"

namespace vellox::test {

class InspectedDocument {
 public:
  explicit InspectedDocument(std::vector<std::uint8_t> bytes, ValidationProfile profile = ValidationProfile::PdfA2b,
                             SafetyLimits limits = {});
  InspectedDocument(const InspectedDocument&) = delete;
  InspectedDocument& operator=(const InspectedDocument&) = delete;

  // False when the fixture did not load (the test has already failed).
  bool loaded() const { return context_.has_value(); }
  const InspectionContext& context() const { return *context_; }
  const reader::Document& document() const { return preparation_->document; }
  // The object of the fixture with this number (generation 0).
  reader::Object object(std::uint32_t number) const;

 private:
  std::vector<std::uint8_t> bytes_;
  SafetyLimits limits_;
  std::optional<ValidationPreparation> preparation_;
  std::unique_ptr<RunState> run_;
  std::optional<InspectionContext> context_;
};

}  // namespace vellox::test
