#pragma once
// Actions and outlines.

#include <span>
#include <vector>

#include "vellox_validation/core/error.hpp"
#include "vellox_validation/model/inspection_context.hpp"
#include "vellox_validation/core/findings.hpp"

namespace vellox {

struct ActionSummary {
  std::vector<RuleFailure> invalid_action_types;        // PDF/A-1 action list
  std::vector<RuleFailure> invalid_action_types_pdfa2;  // PDF/A-2/3 action list
  std::vector<RuleFailure> invalid_named_actions;
  std::vector<RuleFailure> widgets_with_actions;
  std::vector<RuleFailure> widgets_with_additional_actions;
  std::vector<RuleFailure> fields_with_additional_actions;
  std::vector<RuleFailure> catalog_with_additional_actions;
  std::vector<RuleFailure> pages_with_additional_actions;
  std::vector<RuleFailure> outline_entries;
  std::vector<RuleFailure> file_specs_with_embedded_files;
  std::vector<RuleFailure> file_specs_missing_f_or_uf;
  std::vector<RuleFailure> file_specs_missing_or_empty_f_or_uf;
  std::vector<RuleFailure> media_clips_missing_ct;
  std::vector<RuleFailure> media_clips_missing_alt;

  friend bool operator==(const ActionSummary&, const ActionSummary&) = default;
};

namespace actions {

Result<ActionSummary> inspect(const InspectionContext& context, InspectionNeed need);


// The action rules of the PDF/A profiles, in reporting order.
void validate_actions(ValidationProfile profile, const ActionSummary& summary, ValidationFailures& failures);

// PDFA1B-FILE-SPEC-EMBEDDED-FILE-001 (PDF/A-1): the name-tree findings of
// the document features followed by the action file-spec findings.
void validate_file_specs(ValidationProfile profile, std::span<const RuleFailure> name_tree_findings,
                         std::span<const RuleFailure> action_findings, ValidationFailures& failures);

}  // namespace actions

}  // namespace vellox
