#pragma once
// Catalog-level document features that PDF/A and PDF/UA restrict: optional
// content, embedded and associated files (with the validation of embedded
// PDF files), page boundaries, presentation steps, requirements, alternate
// presentations, permissions and signature references, XFA, and the viewer
// preference DisplayDocTitle.

#include <set>
#include <string_view>

#include "vellox_validation/core/error.hpp"
#include "vellox_validation/model/inspection_context.hpp"
#include "vellox_validation/reader/reader.hpp"
#include "vellox_validation/structure/document_features.hpp"

namespace vellox::catalog_features {

// Fills the catalog-feature fields of `summary` for the checks `demand`
// asks for. `validate_embedded_pdf` judges the decoded bytes of an embedded
// PDF file; without one (inside an embedded file's own run) an embedded
// file that starts like a PDF is taken as it is.
Result<void> inspect(const InspectionContext& context, FeatureDemand demand,
                     const EmbeddedPdfValidator& validate_embedded_pdf, DocumentFeatureSummary& summary);

// type "/" subtype, both non-empty, of letters, digits and + - . _ only.
bool is_mime_type(std::string_view text);

// The objects an /AF value (a reference or an array of references)
// associates.
Result<void> collect_associated_file_spec_ids(const reader::Document& document, const reader::Object& af,
                                              std::uint64_t max_reference_depth, std::set<PdfObjectId>& ids);

}  // namespace vellox::catalog_features
