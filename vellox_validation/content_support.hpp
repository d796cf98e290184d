#pragma once
// Content stream execution: what the page and form content streams select and show.

#include <map>
#include <vector>

#include "vellox_validation/error.hpp"
#include "vellox_validation/object_resolution.hpp"
#include "vellox_validation/model/model.hpp"

namespace vellox {

namespace content_support {
struct FontUse {};
struct XObjectUse {};
}  // namespace content_support

struct ContentExecutionSummary {
  std::vector<content_support::FontUse> fonts;
  std::map<ResourceKey, content_support::XObjectUse> xobjects;
  bool has_annotations = false;
  bool has_widget_annotations = false;
  bool has_page_or_annotation_actions = false;
};

namespace content_support {

Result<ContentExecutionSummary> inspect(const InspectionContext& context);

}  // namespace content_support

}  // namespace vellox
