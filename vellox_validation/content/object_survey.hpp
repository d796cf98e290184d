#pragma once
// The colour spaces and graphics-state dictionaries among the document's
// objects, found in one pass over every object and shared by the colour and
// graphics inspections of a run.

#include <optional>
#include <vector>

#include "vellox_validation/core/error.hpp"
#include "vellox_validation/core/object_id.hpp"
#include "vellox_validation/document/stream_decode.hpp"
#include "vellox_validation/model/inspection_context.hpp"
#include "vellox_validation/reader/reader.hpp"

namespace vellox {

// One object found by the survey: its identity when it is an indirect object
// of its own, and the value (a dictionary for a stream's dictionary).
struct SurveyedObject {
  std::optional<PdfObjectId> id;
  reader::Object value;
};

struct ObjectSurvey {
  // [/DeviceN names alternate tint attributes?] arrays, direct ones included.
  std::vector<SurveyedObject> devicen_spaces;
  // [/Separation name alternate tint] arrays, direct ones included (those in
  // the /Colorants of DeviceN attributes among them).
  std::vector<SurveyedObject> separation_spaces;
  // Every dictionary that declares /Type /ExtGState, and every value of an
  // /ExtGState resource sub-dictionary: /Type is optional on graphics-state
  // parameter dictionaries (ISO 32000-1 8.4.5), so the resource dictionaries
  // are what name most of them. Indirect ones appear once.
  std::vector<SurveyedObject> extgstates;
};

namespace object_survey {

// Walks every object once: the objects of the cross-reference table and the
// direct values nested in them (nesting bounded by max_reference_depth).
// Objects whose bytes (or whose object stream's bytes) name none of
// ExtGState, DeviceN and Separation, and have no escaped names, are not
// parsed. Only ReferenceDepth from resolving an /ExtGState sub-dictionary is
// an error.
Result<ObjectSurvey> survey(const reader::Document& document, const SafetyLimits& limits, DecodedStreamCache& streams,
                            bool parse_afresh);

// The run's survey, built by the first inspection that asks.
Result<const ObjectSurvey*> of_run(const InspectionContext& context);

}  // namespace object_survey

}  // namespace vellox
