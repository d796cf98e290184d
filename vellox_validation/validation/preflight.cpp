// The lazy run's preflight: non-conformance that the loaded document and its
// XMP already show, decided before any inspector runs by the very rules that
// would report it.

#include "vellox_validation/validation/collector.hpp"
#include "vellox_validation/validation/pipeline.hpp"

namespace vellox {

bool has_preflight_failure(const ValidationPreparation& preparation, const syntax::SyntaxSummary& syntax,
                           ValidationProfile profile) {
  return !collect_document_level_failures(syntax.header, preparation.normalized, profile).is_empty();
}

}  // namespace vellox
