#include "vellox_validation/validation/inspection.hpp"

namespace vellox {

InspectionPlan InspectionPlan::for_profile(ValidationProfile profile) {
  InspectionPlan plan;
  plan.document_features = FeatureDemand::for_profile(profile);
  plan.font_details = plan.xobjects = plan.annotations = plan.forms = plan.actions = InspectionNeed::Unknown;
  // The glyph-name rule of PDF/A-2 and PDF/A-3 reads every font, used or not.
  plan.unicode_names = profile.is_pdfa_2_or_3() ? InspectionNeed::Required : InspectionNeed::Unknown;
  return plan;
}

InspectionPlan InspectionPlan::exhaustive(ValidationProfile profile) {
  InspectionPlan plan;
  plan.document_features = FeatureDemand::for_profile(profile);
  return plan;
}

InspectionNeed InspectionPlan::after_fact(std::optional<bool> fact) {
  if (!fact) return InspectionNeed::Unknown;
  return *fact ? InspectionNeed::Required : InspectionNeed::NotApplicable;
}

InspectionPlan InspectionPlan::after_content_discovery(const ContentExecutionSummary& content,
                                                       const DocumentFeatureSummary& features) const {
  (void)features;
  InspectionPlan plan = *this;
  auto decide = [](InspectionNeed& need, bool fact) {
    if (need == InspectionNeed::Unknown) need = fact ? InspectionNeed::Required : InspectionNeed::NotApplicable;
  };
  decide(plan.font_details, !content.fonts.empty());
  decide(plan.xobjects, !content.xobjects.empty());
  decide(plan.annotations, content.has_annotations);
  // Forms and actions also depend on catalog facts; only a fact that holds
  // decides them here, the pipeline settles the rest.
  if (content.has_widget_annotations && plan.forms == InspectionNeed::Unknown) plan.forms = InspectionNeed::Required;
  if (content.has_page_or_annotation_actions && plan.actions == InspectionNeed::Unknown) {
    plan.actions = InspectionNeed::Required;
  }
  return plan;
}

}  // namespace vellox
