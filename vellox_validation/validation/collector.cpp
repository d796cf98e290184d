#include "vellox_validation/validation/collector.hpp"

#include "vellox_validation/core/format.hpp"
#include "vellox_validation/validation/extension_rules.hpp"
#include "vellox_validation/metadata/identification.hpp"

namespace vellox {

namespace {


void push_metadata(ValidationFailures& failures, std::string_view rule_id, std::string message,
                   const PdfDocument& document) {
  failures.push(failure(rule_id, std::move(message), document.xmp_object, FailureCategory::Metadata));
}


// The rule sequence of one profile over one summary, with the lazy mode's
// early return and the stage stop points.
class Collector {
 public:
  Collector(const InspectionSummary& summary, const PdfDocument& document, ValidationProfile profile,
            ValidationMode mode, std::optional<InspectionStage> stage)
      : s_(summary), d_(document), profile_(profile), mode_(mode), stage_(stage) {}

  ValidationFailures run_document_level() && {
    if (profile_.is_pdfua()) {
      pdfua_document_level();
    } else {
      pdfa_document_level();
    }
    return std::move(f_);
  }

  ValidationFailures run() && {
    if (profile_.is_pdfua()) {
      pdfua();
    } else {
      pdfa();
    }
    return std::move(f_);
  }

 private:
  // A check point: in a lazy run, any failure so far decides the stage.
  bool done() const { return mode_ == ValidationMode::Lazy && !f_.is_empty(); }
  // A stop point: the rules after it need data of a later stage.
  bool stops_at(std::initializer_list<InspectionStage> stages) const {
    if (!stage_) return false;
    for (InspectionStage stage : stages) {
      if (*stage_ == stage) return true;
    }
    return false;
  }

  // ------------------------------------------------------------ PDF/UA-1

  // The PDF/UA rules that the loaded document and its XMP decide alone.
  void pdfua_document_level() {
    metadata::validate_pdfua_identification(d_, f_);
    if (done()) return;
    syntax::validate_pdfua_header(s_.header, f_);
    if (done()) return;
    pdfua_encryption();
    if (done()) return;
    pdfua_metadata();
  }

  void pdfua() {
    pdfua_document_level();
    if (done()) return;
    pdfua_metadata_language();
    if (done()) return;
    validate_viewer_preferences(s_.document_features, f_);
    if (done()) return;
    validate_mark_info(s_.document_features, f_, "PDFUA1-TAGGED-DOCUMENT-001");
    validate_suspects(s_.document_features, f_);
    validate_struct_tree_root_presence(s_.document_features, f_);
    validate_structure_tree(profile_, s_.document_features, f_);
    if (done()) return;
    pdfua_structure_elements();
    if (done() || stops_at({InspectionStage::DocumentFeatures})) return;
    pdfua_content_tagging();
    if (done()) return;
    pdfua_form_structure();
    if (done() || stops_at({InspectionStage::Content})) return;
    pdfua_language();
    if (done()) return;
    pdfua_interactive();
    if (done() || stops_at({InspectionStage::Annotations, InspectionStage::Actions, InspectionStage::Forms})) return;
    pdfua_fonts();
  }

  void pdfua_encryption() {
    // Bit 10 of P lets assistive technology extract the content (ISO 14289-1 7.16).
    if (!d_.encrypted) return;
    if (d_.permits_accessibility_extraction()) return;
    f_.push_conformance("PDFUA1-ENCRYPTION-P-001",
                     "an encrypted document must contain an encryption-dictionary /P entry with bit 10 set",
                     d_.encryption_dictionary_object);
  }

  void pdfua_metadata() {
    if (!d_.catalog_metadata.is_valid()) {
      push_metadata(f_, "PDFUA1-METADATA-STRUCTURE-001",
                    "the document catalog Metadata entry must resolve to a stream with /Type /Metadata and "
                    "/Subtype /XML",
                    d_);
    }
    if (!d_.xmp || !d_.xmp->dc_title_present) {
      push_metadata(f_, "PDFUA1-METADATA-TITLE-001", "the catalog Metadata stream must contain a dc:title entry", d_);
    }
  }

  void pdfua_metadata_language() {
    if (d_.xmp && d_.xmp->lang_alt_without_x_default && !s_.document_features.catalog_contains_lang) {
      push_metadata(f_, "PDFUA1-METADATA-LANGUAGE-001",
                    "natural language for document metadata must be determinable from an x-default language "
                    "alternative or the catalog /Lang",
                    d_);
    }
  }

  void pdfua_structure_elements() {
    const DocumentFeatureSummary& x = s_.document_features;
    aggregate_failures(x.structure_elements_missing_parent, "PDFUA1-STRUCT-ELEMENT-PARENT-001", f_);
    aggregate_failures(x.form_elements_without_role_with_invalid_children, "PDFUA1-FORM-CHILDREN-001", f_);
    aggregate_failures(x.toci_elements_not_contained_in_toc, "PDFUA1-TOCI-PARENT-001", f_);
    aggregate_failures(x.tr_elements_not_contained_in_table_section, "PDFUA1-TR-PARENT-001", f_);
    aggregate_failures(x.li_elements_not_contained_in_list, "PDFUA1-LI-PARENT-001", f_);
    aggregate_failures(x.lbody_elements_not_contained_in_li, "PDFUA1-LBODY-PARENT-001", f_);
    aggregate_failures(x.thead_elements_not_contained_in_table, "PDFUA1-THEAD-PARENT-001", f_);
    aggregate_failures(x.tbody_elements_not_contained_in_table, "PDFUA1-TBODY-PARENT-001", f_);
    aggregate_failures(x.tfoot_elements_not_contained_in_table, "PDFUA1-TFOOT-PARENT-001", f_);
    aggregate_failures(x.th_elements_not_contained_in_tr, "PDFUA1-TH-PARENT-001", f_);
    aggregate_failures(x.td_elements_not_contained_in_tr, "PDFUA1-TD-PARENT-001", f_);
    aggregate_failures(x.tr_elements_with_invalid_children, "PDFUA1-TR-KIDS-001", f_);
    aggregate_failures(x.toc_elements_with_invalid_children, "PDFUA1-TOC-KIDS-001", f_);
    aggregate_failures(x.toc_elements_with_caption_not_first, "PDFUA1-TOC-CAPTION-001", f_);
    aggregate_failures(x.list_elements_with_caption_not_first, "PDFUA1-L-CAPTION-001", f_);
    aggregate_failures(x.list_elements_with_invalid_children, "PDFUA1-L-KIDS-001", f_);
    aggregate_failures(x.list_items_with_invalid_children, "PDFUA1-LI-KIDS-001", f_);
    aggregate_failures(x.table_elements_with_invalid_children, "PDFUA1-TABLE-KIDS-001", f_);
    aggregate_failures(x.thead_elements_with_invalid_children, "PDFUA1-THEAD-KIDS-001", f_);
    aggregate_failures(x.tbody_elements_with_invalid_children, "PDFUA1-TBODY-KIDS-001", f_);
    aggregate_failures(x.tfoot_elements_with_invalid_children, "PDFUA1-TFOOT-KIDS-001", f_);
    aggregate_failures(x.table_elements_with_multiple_captions, "PDFUA1-TABLE-CAPTION-COUNT-001", f_);
    aggregate_failures(x.table_elements_with_caption_not_first_or_last, "PDFUA1-TABLE-CAPTION-POSITION-001", f_);
    aggregate_failures(x.table_elements_with_multiple_theads, "PDFUA1-TABLE-THEAD-COUNT-001", f_);
    aggregate_failures(x.table_elements_with_multiple_tfoots, "PDFUA1-TABLE-TFOOT-COUNT-001", f_);
    aggregate_failures(x.table_elements_with_tfoot_without_tbody, "PDFUA1-TABLE-TFOOT-TBODY-001", f_);
    aggregate_failures(x.table_elements_with_thead_without_tbody, "PDFUA1-TABLE-THEAD-TBODY-001", f_);
    aggregate_failures(x.table_elements_with_unequal_column_row_spans, "PDFUA1-TABLE-COLUMN-ROWSPAN-001", f_);
    aggregate_failures(x.table_elements_with_unequal_row_column_spans, "PDFUA1-TABLE-ROW-COLUMNSPAN-001", f_);
    aggregate_failures(x.table_cells_with_intersections, "PDFUA1-TABLE-CELL-INTERSECTION-001", f_);
    aggregate_failures(x.table_cells_with_undetermined_headers, "PDFUA1-TABLE-HEADERS-SCOPE-001", f_);
    aggregate_failures(x.table_cells_with_undefined_headers, "PDFUA1-TABLE-HEADERS-UNDEFINED-001", f_);
    aggregate_failures(x.figure_elements_missing_alternative_text, "PDFUA1-FIGURE-ALTERNATIVE-TEXT-001", f_);
    aggregate_failures(x.formula_elements_missing_alternative_text, "PDFUA1-FORMULA-ALTERNATIVE-TEXT-001", f_);
    aggregate_failures(x.note_elements_missing_id, "PDFUA1-NOTE-ID-001", f_);
    aggregate_failures(x.note_elements_with_duplicate_id, "PDFUA1-NOTE-ID-UNIQUE-001", f_);
    aggregate_failures(x.optional_content_missing_names, "PDFUA1-OPTIONAL-CONTENT-NAME-001", f_);
    aggregate_failures(x.optional_content_as_entries, "PDFUA1-OPTIONAL-CONTENT-AS-001", f_);
    aggregate_failures(x.file_specs_missing_or_empty_f_or_uf, "PDFUA1-FILE-SPEC-F-AND-UF-001", f_);
    aggregate_failures(s_.actions.file_specs_missing_or_empty_f_or_uf, "PDFUA1-FILE-SPEC-F-AND-UF-001", f_);
    aggregate_failures(x.heading_elements_with_invalid_nesting, "PDFUA1-HEADING-NESTING-001", f_);
    aggregate_failures(x.structure_elements_with_multiple_h_children, "PDFUA1-HEADING-CHILD-COUNT-001", f_);
    aggregate_failures(x.heading_elements_with_h_in_presence_of_hn, "PDFUA1-HEADING-STRUCTURE-001", f_);
  }

  void pdfua_content_tagging() {
    const ContentExecutionSummary& c = s_.content;
    aggregate_failures(c.artifacts_inside_tagged_content, "PDFUA1-ARTIFACT-NESTED-001", f_);
    aggregate_failures(c.tagged_content_inside_artifacts, "PDFUA1-TAGGED-CONTENT-INSIDE-ARTIFACT-001", f_);
    aggregate_failures(c.untagged_content, "PDFUA1-CONTENT-TAGGING-001", f_);
  }

  // Marked content with MCIDs inside a form XObject belongs to one structure
  // parent, so the form may be painted only once.
  void pdfua_form_structure() {
    for (const auto& [id, use] : s_.content.form_xobjects) {
      if (!use.contains_mcid || use.references < 2) continue;
      f_.push_conformance("PDFUA1-FORM-STRUCTURE-001",
                       format("Form XObject ({}, {}) contains marked content with MCIDs and is referenced {} times; "
                              "its semantic parent is not unique",
                              id.object_number, id.generation, use.references),
                       id);
    }
  }

  void pdfua_language() {
    const DocumentFeatureSummary& x = s_.document_features;
    const ContentExecutionSummary& c = s_.content;
    aggregate_failures(concatenated(x.language_failures_pdfua1, c.language_failures_pdfua1), "PDFUA1-LANGUAGE-TAG-001", f_);
    // A catalog /Lang gives every text of the document a language.
    if (x.catalog_contains_lang) return;
    aggregate_failures(s_.actions.outline_entries, "PDFUA1-OUTLINE-LANGUAGE-001", f_);
    aggregate_failures(x.actual_text_language_failures, "PDFUA1-ACTUAL-TEXT-LANGUAGE-001", f_);
    aggregate_failures(x.alt_text_language_failures, "PDFUA1-ALT-TEXT-LANGUAGE-001", f_);
    aggregate_failures(x.expansion_text_language_failures, "PDFUA1-E-TEXT-LANGUAGE-001", f_);
    aggregate_failures(c.span_actual_text_language_failures, "PDFUA1-SPAN-ACTUAL-TEXT-LANGUAGE-001", f_);
    aggregate_failures(c.span_alt_text_language_failures, "PDFUA1-SPAN-ALT-TEXT-LANGUAGE-001", f_);
    aggregate_failures(c.span_expansion_text_language_failures, "PDFUA1-SPAN-E-TEXT-LANGUAGE-001", f_);
    aggregate_failures(c.text_language_failures, "PDFUA1-TEXT-LANGUAGE-001", f_);
    aggregate_failures(s_.annotations.contents_language_failures, "PDFUA1-ANNOTATION-CONTENTS-LANGUAGE-001", f_);
    aggregate_failures(s_.forms.tu_language_failures, "PDFUA1-FORM-FIELD-TU-LANGUAGE-001", f_);
  }

  void pdfua_interactive() {
    const AnnotationSummary& a = s_.annotations;
    const FormSummary& forms = s_.forms;
    aggregate_failures(forms.dynamic_xfa_forms, "PDFUA1-DYNAMIC-XFA-001", f_);
    aggregate_failures(a.annotations_not_nested_in_annot, "PDFUA1-ANNOTATION-ANNOT-TAG-001", f_);
    aggregate_failures(a.links_not_nested_in_link, "PDFUA1-LINK-LINK-TAG-001", f_);
    aggregate_failures(a.links_missing_contents, "PDFUA1-LINK-CONTENTS-001", f_);
    aggregate_failures(a.annotations_missing_contents_or_alt, "PDFUA1-ANNOTATION-CONTENTS-ALT-001", f_);
    aggregate_failures(a.trapnet_annotations, "PDFUA1-TRAPNET-ANNOTATION-001", f_);
    aggregate_failures(a.printer_mark_annotations, "PDFUA1-PRINTER-MARK-ARTIFACT-001", f_);
    aggregate_failures(a.pages_missing_tabs, "PDFUA1-PAGE-TABS-001", f_);
    aggregate_failures(forms.widgets_missing_tu_or_alt, "PDFUA1-FORM-FIELD-TU-ALT-001", f_);
    aggregate_failures(forms.widgets_not_nested_in_form, "PDFUA1-WIDGET-FORM-TAG-001", f_);
    aggregate_failures(s_.xobjects.form_reference, "PDFUA1-FORM-REFERENCE-001", f_);
    aggregate_failures(s_.actions.media_clips_missing_ct, "PDFUA1-MEDIA-CLIP-CT-001", f_);
    aggregate_failures(s_.actions.media_clips_missing_alt, "PDFUA1-MEDIA-CLIP-ALT-001", f_);
  }

  void pdfua_fonts() {
    const FontEmbeddingSummary& fonts = s_.font_embedding;
    aggregate_failures(fonts.incompatible_type0_system_info_pdfua1, "PDFUA1-TYPE0-CID-SYSTEM-INFO-001", f_);
    aggregate_failures(fonts.failures, "PDFUA1-FONT-EMBEDDING-001", f_);
    aggregate_failures(fonts.invalid_type1_charsets_pdfua1, "PDFUA1-FONT-TYPE1-CHARSET-001", f_);
    aggregate_failures(fonts.invalid_cid_subset_cidsets_pdfua1, "PDFUA1-CID-SUBSET-CIDSET-001", f_);
    std::vector<RuleFailure> missing_glyphs = concatenated(fonts.missing_truetype_glyphs, fonts.missing_type1_glyphs);
    font_embedding::sort_findings(missing_glyphs);
    aggregate_failures(missing_glyphs, "PDFUA1-FONT-GLYPH-PRESENCE-001", f_);
    aggregate_failures(fonts.inconsistent_truetype_widths, "PDFUA1-FONT-GLYPH-WIDTH-001", f_);
    aggregate_failures(fonts.invalid_nonsymbolic_truetype_cmaps, "PDFUA1-TRUETYPE-NONSYMBOLIC-CMAP-001", f_);
    aggregate_failures(fonts.invalid_nonsymbolic_truetype_encodings_pdfua1, "PDFUA1-TRUETYPE-NONSYMBOLIC-ENCODING-001", f_);
    aggregate_failures(fonts.invalid_symbolic_truetype_encodings, "PDFUA1-TRUETYPE-SYMBOLIC-ENCODING-001", f_);
    aggregate_failures(fonts.invalid_symbolic_truetype_cmaps_pdfa2, "PDFUA1-TRUETYPE-SYMBOLIC-CMAP-001", f_);
    aggregate_failures(fonts.invalid_unicode_mappings, "PDFUA1-FONT-UNICODE-MAPPING-001", f_);
    aggregate_failures(fonts.invalid_unicode_values_pdfua1, "PDFUA1-FONT-UNICODE-VALUE-001", f_);
    aggregate_failures(fonts.notdef_glyphs_pdfua1, "PDFUA1-NOTDEF-GLYPH-001", f_);
    aggregate_failures(fonts.invalid_cid_to_gid_maps_pdfa2, "PDFUA1-CIDTOGIDMAP-001", f_);
    aggregate_failures(fonts.unembedded_cmaps, "PDFUA1-CMAP-EMBEDDING-001", f_);
    aggregate_failures(fonts.invalid_cmap_wmodes, "PDFUA1-CMAP-WMODE-001", f_);
    aggregate_failures(fonts.invalid_cmap_references, "PDFUA1-CMAP-REFERENCE-001", f_);
  }

  // ------------------------------------------------------------ PDF/A

  // The PDF/A rules that the loaded document, its header and its XMP decide
  // alone.
  void pdfa_document_level() {
    if (d_.encrypted) {
      // The message names PDF/A-1b for every profile; the report re-prefixes
      // only the rule identifier.
      f_.push_conformance("PDFA1B-ENCRYPTION-001", "PDF/A-1b does not permit encryption", std::nullopt);
    }
    // Nothing else can be judged in content that cannot be decrypted.
    if (d_.encrypted_content_unavailable) return;
    if (done()) return;
    syntax::validate_header(profile_, s_.header, f_);
    if (done()) return;
    syntax::validate_trailer_ids(profile_, s_.header, d_, f_);
    if (done()) return;
    if (!d_.catalog_present) {
      f_.push_conformance("PDFA1B-CATALOG-001", "document trailer does not resolve to a Catalog dictionary",
                       d_.catalog_reference);
    }
    if (done()) return;
    pdfa_metadata_stream();
    if (done()) return;
    pdfa_packet();
    if (done()) return;
    metadata::validate_xmp_schemas(profile_, d_, f_);
    if (done()) return;
    metadata::validate_pdfa_identification(profile_, d_, f_);
    if (done()) return;
    if (profile_.is_pdfa_1()) {
      metadata::validate_info_consistency(d_, f_);
    }
  }

  void pdfa() {
    pdfa_document_level();
    if (d_.encrypted_content_unavailable || done()) return;
    if (profile_.requires_tagged_structure()) {
      pdfa_level_a_structure();
      if (done()) return;
    }
    validate_output_intents(profile_, d_, f_);
    if (done() || stops_at({InspectionStage::Content})) return;
    pdfa_color_spaces();
    if (done()) return;
    const std::optional<std::string> output_color_space = pdfa_output_color_space(d_.output_intents_summary);
    validate_device_color_spaces(output_color_space, s_.icc_based, f_);
    if (done() || stops_at({InspectionStage::IccBased})) return;
    validate_xobjects(profile_, s_.xobjects, f_);
    if (done() || stops_at({InspectionStage::XObjects})) return;
    validate_graphics(profile_, s_.graphics, s_.content, output_color_space, f_);
    if (done() || stops_at({InspectionStage::Graphics})) return;
    validate_annotations(output_color_space, profile_, s_.annotations, f_);
    if (done() || stops_at({InspectionStage::Annotations})) return;
    validate_actions(profile_, s_.actions, f_);
    if (done() || stops_at({InspectionStage::Actions})) return;
    validate_forms(s_.forms, f_);
    if (done() || stops_at({InspectionStage::Forms})) return;
    validate_document_features(profile_, s_.document_features, s_.actions, f_);
    if (done() || stops_at({InspectionStage::DocumentFeaturesComplete})) return;
    if (profile_.is_pdfa_2_or_3()) {
      aggregate_failures(concatenated(s_.unicode_names.failures, s_.document_features.invalid_unicode_structure_types),
                         "PDFA1B-UNICODE-NAME-001", f_);
      if (done()) return;
    }
    validate_file_specs(profile_, s_.document_features.file_specs_with_embedded_files,
                        s_.actions.file_specs_with_embedded_files, f_);
    if (done()) return;
    validate_object_limits(profile_, s_.object_limits, s_.content, f_);
    if (done()) return;
    validate_stream_safety(profile_, s_.stream_safety, s_.content, f_);
    if (done() || stops_at({InspectionStage::StreamSafety, InspectionStage::UnicodeNames})) return;
    validate_font_dictionaries(profile_, s_.font_embedding, f_);
    if (done()) return;
    pdfa_unicode();
    if (done()) return;
    validate_font_embedding(profile_, s_.font_embedding, f_);
  }

  void pdfa_metadata_stream() {
    if (!d_.catalog_metadata.is_valid()) {
      push_metadata(f_, "PDFA1B-METADATA-STRUCTURE-001",
                    "catalog Metadata must resolve to a stream with /Type /Metadata and /Subtype /XML", d_);
    }
    // The packet must be readable without decoding any filter.
    if (d_.catalog_metadata.is_stream && d_.catalog_metadata.has_filter) {
      push_metadata(f_, "PDFA1B-METADATA-FILTER-001", "the catalog metadata stream dictionary contains a Filter key",
                    d_);
    }
    if (d_.xmp_parse_error) {
      push_metadata(f_, "PDFA1B-XMP-001", format("XMP metadata cannot be parsed: {}", *d_.xmp_parse_error), d_);
    }
  }

  void pdfa_packet() {
    if (!d_.xmp) return;
    if (d_.xmp->packet_header_has_bytes) {
      push_metadata(f_, "PDFA1B-XMP-PACKET-BYTES-001", "the XMP packet header contains the forbidden bytes attribute",
                    d_);
    }
    if (d_.xmp->packet_header_has_encoding) {
      push_metadata(f_, "PDFA1B-XMP-PACKET-ENCODING-001",
                    "the XMP packet header contains the forbidden encoding attribute", d_);
    }
    if (profile_.is_pdfa_2_or_3() && !d_.xmp->actual_encoding_is_utf8) {
      push_metadata(f_, "PDFA1B-XMP-ENCODING-001", "the XMP package must be encoded as UTF-8", d_);
    }
  }

  void pdfa_level_a_structure() {
    const DocumentFeatureSummary& x = s_.document_features;
    const ContentExecutionSummary& c = s_.content;
    validate_mark_info(x, f_, "PDFA1A-TAGGED-DOCUMENT-001");
    validate_structure_tree(profile_, x, f_);
    // The same rule twice: structure /Lang values, then marked-content ones.
    const bool pdfa_1 = profile_.is_pdfa_1();
    aggregate_failures(pdfa_1 ? x.language_failures : x.language_failures_pdfa23, "PDFA1A-LANG-001", f_);
    aggregate_failures(pdfa_1 ? c.language_failures : c.language_failures_pdfa23, "PDFA1A-LANG-001", f_);
  }

  void pdfa_color_spaces() {
    const IccBasedSummary& icc = s_.icc_based;
    const bool pdfa_1 = profile_.is_pdfa_1();
    aggregate_failures_with_location(pdfa_1 ? icc.failures : icc.failures_pdfa2, "PDFA1B-ICCBASED-001",
                                     location_direct_profile, f_);
    aggregate_failures_with_location(icc.component_failures, "PDFA1B-ICCBASED-COMPONENTS-001",
                                     location_direct_profile, f_);
    aggregate_failures_with_location(pdfa_1 ? icc.invalid_devicen_components : icc.invalid_devicen_components_pdfa2,
                                     "PDFA1B-DEVICEN-COMPONENTS-001", location_direct_devicen_space, f_);
    if (pdfa_1) return;
    aggregate_failures_with_location(icc.invalid_devicen_colorants, "PDFA1B-DEVICEN-COLORANTS-001",
                                     location_direct_devicen_space, f_);
    aggregate_failures_with_location(icc.inconsistent_separations, "PDFA1B-SEPARATION-CONSISTENCY-001",
                                     location_direct_devicen_space, f_);
  }

  void pdfa_unicode() {
    const FontEmbeddingSummary& fonts = s_.font_embedding;
    const ValidationProfile::Value p = profile_.value();
    if (profile_.requires_unicode_mapping()) {
      if (p == ValidationProfile::PdfA1a) {
        aggregate_failures(fonts.invalid_unicode_mappings, "PDFA1A-UNICODE-MAPPING-001", f_);
      } else {
        aggregate_failures(font_embedding::unexempted_unicode_mappings(fonts), "PDFA1A-UNICODE-MAPPING-001", f_);
        aggregate_failures(fonts.invalid_unicode_values, "PDFA1B-UNICODE-VALUE-001", f_);
      }
      if (done()) return;
    }
    if (p == ValidationProfile::PdfA2a || p == ValidationProfile::PdfA3a) {
      aggregate_failures(fonts.unicode_pua_without_actual_text, "PDFA1A-UNICODE-PUA-ACTUALTEXT-001", f_);
    }
    if (profile_.is_pdfa_2_or_3()) aggregate_failures(fonts.notdef_glyphs, "PDFA1B-NOTDEF-GLYPH-001", f_);
  }

  const InspectionSummary& s_;
  const PdfDocument& d_;
  ValidationProfile profile_;
  ValidationMode mode_;
  std::optional<InspectionStage> stage_;
  ValidationFailures f_;
};

}  // namespace

ValidationFailures collect_document_level_failures(const syntax::HeaderSummary& header, const PdfDocument& document,
                                                   ValidationProfile profile) {
  InspectionSummary summary;
  summary.header = header;
  return Collector(summary, document, profile, ValidationMode::Lazy, std::nullopt).run_document_level();
}

ValidationFailures collect_validation_failures(const InspectionSummary& summary, const PdfDocument& document,
                                               ValidationProfile profile, ValidationMode mode,
                                               std::optional<InspectionStage> stage) {
  return Collector(summary, document, profile, mode, stage).run();
}

}  // namespace vellox
