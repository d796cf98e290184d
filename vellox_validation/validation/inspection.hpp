#pragma once
// The staged inspections: stages, plans and the summary of every inspector.

#include <cstdint>
#include <optional>

#include "vellox_validation/interactive/actions.hpp"
#include "vellox_validation/interactive/annotations.hpp"
#include "vellox_validation/content/content.hpp"
#include "vellox_validation/structure/document_features.hpp"
#include "vellox_validation/fonts/font_embedding.hpp"
#include "vellox_validation/interactive/forms.hpp"
#include "vellox_validation/content/graphics.hpp"
#include "vellox_validation/colour/icc_based.hpp"
#include "vellox_validation/model/model.hpp"
#include "vellox_validation/syntax/object_limits.hpp"
#include "vellox_validation/syntax/stream_safety.hpp"
#include "vellox_validation/syntax/syntax.hpp"
#include "vellox_validation/fonts/unicode_names.hpp"
#include "vellox_validation/content/xobject.hpp"

namespace vellox {

enum class ValidationMode : std::uint8_t { Exhaustive, Lazy };

// The value of each stage is what the collector's stop points compare.
enum class InspectionStage : std::uint8_t {
  DocumentFeatures = 0,
  Content = 1,
  IccBased = 2,
  XObjects = 3,
  Graphics = 4,
  Annotations = 5,
  Actions = 6,
  Forms = 7,
  DocumentFeaturesComplete = 8,
  StreamSafety = 9,
  UnicodeNames = 10,
  Complete = 11,
};

struct InspectionPlan {
  FeatureDemand document_features;
  InspectionNeed font_details = InspectionNeed::Required;
  InspectionNeed xobjects = InspectionNeed::Required;
  InspectionNeed annotations = InspectionNeed::Required;
  InspectionNeed forms = InspectionNeed::Required;
  InspectionNeed actions = InspectionNeed::Required;
  InspectionNeed unicode_names = InspectionNeed::Required;

  // The lazy plan: needs the content will decide are Unknown.
  static InspectionPlan for_profile(ValidationProfile profile);
  // The exhaustive plan: every need Required.
  static InspectionPlan exhaustive(ValidationProfile profile);
  // A fact that holds is Required, one that does not NotApplicable, an
  // undetermined one Unknown.
  static InspectionNeed after_fact(std::optional<bool> fact);
  // Decides every need that is still Unknown from what content execution
  // and the document-feature inspection found.
  InspectionPlan after_content_discovery(const ContentExecutionSummary& content,
                                         const DocumentFeatureSummary& features) const;

  friend bool operator==(const InspectionPlan&, const InspectionPlan&) = default;
};

struct InspectionSummary {
  ContentExecutionSummary content;
  FontEmbeddingSummary font_embedding;
  IccBasedSummary icc_based;
  XObjectSummary xobjects;
  GraphicsSummary graphics;
  AnnotationSummary annotations;
  ActionSummary actions;
  FormSummary forms;
  DocumentFeatureSummary document_features;
  ObjectLimitsSummary object_limits;
  StreamSafetySummary stream_safety;
  UnicodeNameSummary unicode_names;
  syntax::HeaderSummary header;
};

}  // namespace vellox
