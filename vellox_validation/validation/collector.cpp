/*
 * Turns one InspectionSummary and the loaded PdfDocument into the list of rule failures for one
 * validation profile. Collector runs either the PDF/UA-1 or the PDF/A rule sequence, and every
 * rule group appends to one shared ValidationFailures that is moved out at the end. Between
 * groups, done() ends a lazy run as soon as any failure exists. stops_at() ends a run given an
 * inspection stage before the rules that need later data. collect_document_level_failures runs
 * only the rules decided by the header and the document, while collect_validation_failures runs
 * the whole sequence.
 */
#include "vellox_validation/validation/collector.hpp"

#include "vellox_validation/core/format.hpp"
#include "vellox_validation/validation/extension_rules.hpp"
#include "vellox_validation/metadata/identification.hpp"

namespace vellox {

namespace {


// Every metadata finding is attached to the document's XMP object and filed under the Metadata
// category, whatever the rule.
void push_metadata(ValidationFailures& failures, std::string_view rule_id, std::string message,
                   const PdfDocument& document) {
  failures.push(failure(rule_id, std::move(message), document.xmp_object, FailureCategory::Metadata));
}


// The rule sequence of one profile over one summary, with the lazy mode's
// early return and the stage stop points.
class Collector {
 public:
  // Holds references to the summary and document, so both must outlive the Collector; the two free
  // functions below use it only as a temporary within one expression.
  Collector(const InspectionSummary& summary, const PdfDocument& document, ValidationProfile profile,
            ValidationMode mode, std::optional<InspectionStage> stage)
      : summary_(summary), document_(document), profile_(profile), mode_(mode), stage_(stage) {}

  // Rvalue-qualified: the failures are moved out, so each Collector yields its list once and is
  // used as a temporary.
  ValidationFailures run_document_level() && {
    if (profile_.is_pdfua()) {
      pdfua_document_level();
    } else {
      pdfa_document_level();
    }
    return std::move(failures_);
  }

  // Begins with the same document-level rules as run_document_level, so their failures come first
  // in the list.
  ValidationFailures run() && {
    if (profile_.is_pdfua()) {
      pdfua();
    } else {
      pdfa();
    }
    return std::move(failures_);
  }

 private:
  // A check point: in a lazy run, any failure so far decides the stage.
  bool done() const { return mode_ == ValidationMode::Lazy && !failures_.is_empty(); }
  // A stop point: the rules after it need data of a later stage.
  bool stops_at(std::initializer_list<InspectionStage> stages) const {
    // Without a stage the run continues to the end of the sequence; with one, only the listed
    // stages stop it, so a stage named at no stop point runs everything.
    if (!stage_) return false;
    for (InspectionStage stage : stages) {
      if (*stage_ == stage) return true;
    }
    return false;
  }

  // ------------------------------------------------------------ PDF/UA-1

  // The PDF/UA rules that the loaded document and its XMP decide alone.
  void pdfua_document_level() {
    // Identification comes first: in a lazy run its failure alone decides the result, before the
    // header is examined.
    metadata::validate_pdfua_identification(document_, failures_);
    if (done()) return;
    syntax::validate_pdfua_header(summary_.header, failures_);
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
    document_features::validate_viewer_preferences(summary_.document_features, failures_);
    if (done()) return;
    // The four checks from here through the structure tree have no check point between them, so a
    // lazy run can report failures from each of them.
    document_features::validate_mark_info(summary_.document_features, failures_, "PDFUA1-TAGGED-DOCUMENT-001");
    document_features::validate_suspects(summary_.document_features, failures_);
    document_features::validate_struct_tree_root_presence(summary_.document_features, failures_);
    document_features::validate_structure_tree(profile_, summary_.document_features, failures_);
    if (done()) return;
    pdfua_structure_elements();
    // The rules after this point read content data, so a run limited to the DocumentFeatures stage
    // ends here.
    if (done() || stops_at({InspectionStage::DocumentFeatures})) return;
    pdfua_content_tagging();
    if (done()) return;
    pdfua_form_structure();
    // The language rules read annotation and form summaries as well, so a run limited to the
    // Content stage ends before them.
    if (done() || stops_at({InspectionStage::Content})) return;
    pdfua_language();
    if (done()) return;
    pdfua_interactive();
    // The font rules come last; a run limited to annotations, actions or forms never reaches them.
    if (done() || stops_at({InspectionStage::Annotations, InspectionStage::Actions, InspectionStage::Forms})) return;
    pdfua_fonts();
  }

  void pdfua_encryption() {
    // Bit 10 of P lets assistive technology extract the content (ISO 14289-1 7.16).
    if (!document_.encrypted) return;
    // Permitted extraction ends the check, so only an encrypted document without that permission
    // fails, and the failure points at the encryption dictionary.
    if (document_.permits_accessibility_extraction()) return;
    failures_.push_conformance("PDFUA1-ENCRYPTION-P-001",
                     "an encrypted document must contain an encryption-dictionary /P entry with bit 10 set",
                     document_.encryption_dictionary_object);
  }

  void pdfua_metadata() {
    // The structure and title checks are independent, so one document can fail both.
    if (!document_.catalog_metadata.is_valid()) {
      push_metadata(failures_, "PDFUA1-METADATA-STRUCTURE-001",
                    "the document catalog Metadata entry must resolve to a stream with /Type /Metadata and "
                    "/Subtype /XML",
                    document_);
    }
    // Missing XMP counts as a missing title, so a document without parsed XMP fails this rule too.
    if (!document_.xmp || !document_.xmp->dc_title_present) {
      push_metadata(failures_, "PDFUA1-METADATA-TITLE-001", "the catalog Metadata stream must contain a dc:title entry", document_);
    }
  }

  void pdfua_metadata_language() {
    // Fails only when all three hold: XMP is present, a language alternative lacks x-default, and
    // the catalog has no /Lang; a catalog /Lang of any value clears the rule.
    if (document_.xmp && document_.xmp->lang_alt_without_x_default && !summary_.document_features.catalog_contains_lang) {
      push_metadata(failures_, "PDFUA1-METADATA-LANGUAGE-001",
                    "natural language for document metadata must be determinable from an x-default language "
                    "alternative or the catalog /Lang",
                    document_);
    }
  }

  void pdfua_structure_elements() {
    // There is no check point inside this group, so a lazy run still adds every structure-element
    // rule before it stops.
    const DocumentFeatureSummary& x = summary_.document_features;
    aggregate_failures(x.structure_elements_missing_parent, "PDFUA1-STRUCT-ELEMENT-PARENT-001", failures_);
    aggregate_failures(x.form_elements_without_role_with_invalid_children, "PDFUA1-FORM-CHILDREN-001", failures_);
    aggregate_failures(x.toci_elements_not_contained_in_toc, "PDFUA1-TOCI-PARENT-001", failures_);
    aggregate_failures(x.tr_elements_not_contained_in_table_section, "PDFUA1-TR-PARENT-001", failures_);
    aggregate_failures(x.li_elements_not_contained_in_list, "PDFUA1-LI-PARENT-001", failures_);
    aggregate_failures(x.lbody_elements_not_contained_in_li, "PDFUA1-LBODY-PARENT-001", failures_);
    aggregate_failures(x.thead_elements_not_contained_in_table, "PDFUA1-THEAD-PARENT-001", failures_);
    aggregate_failures(x.tbody_elements_not_contained_in_table, "PDFUA1-TBODY-PARENT-001", failures_);
    aggregate_failures(x.tfoot_elements_not_contained_in_table, "PDFUA1-TFOOT-PARENT-001", failures_);
    aggregate_failures(x.th_elements_not_contained_in_tr, "PDFUA1-TH-PARENT-001", failures_);
    aggregate_failures(x.td_elements_not_contained_in_tr, "PDFUA1-TD-PARENT-001", failures_);
    aggregate_failures(x.tr_elements_with_invalid_children, "PDFUA1-TR-KIDS-001", failures_);
    aggregate_failures(x.toc_elements_with_invalid_children, "PDFUA1-TOC-KIDS-001", failures_);
    aggregate_failures(x.toc_elements_with_caption_not_first, "PDFUA1-TOC-CAPTION-001", failures_);
    aggregate_failures(x.list_elements_with_caption_not_first, "PDFUA1-L-CAPTION-001", failures_);
    aggregate_failures(x.list_elements_with_invalid_children, "PDFUA1-L-KIDS-001", failures_);
    aggregate_failures(x.list_items_with_invalid_children, "PDFUA1-LI-KIDS-001", failures_);
    aggregate_failures(x.table_elements_with_invalid_children, "PDFUA1-TABLE-KIDS-001", failures_);
    aggregate_failures(x.thead_elements_with_invalid_children, "PDFUA1-THEAD-KIDS-001", failures_);
    aggregate_failures(x.tbody_elements_with_invalid_children, "PDFUA1-TBODY-KIDS-001", failures_);
    aggregate_failures(x.tfoot_elements_with_invalid_children, "PDFUA1-TFOOT-KIDS-001", failures_);
    aggregate_failures(x.table_elements_with_multiple_captions, "PDFUA1-TABLE-CAPTION-COUNT-001", failures_);
    aggregate_failures(x.table_elements_with_caption_not_first_or_last, "PDFUA1-TABLE-CAPTION-POSITION-001", failures_);
    aggregate_failures(x.table_elements_with_multiple_theads, "PDFUA1-TABLE-THEAD-COUNT-001", failures_);
    aggregate_failures(x.table_elements_with_multiple_tfoots, "PDFUA1-TABLE-TFOOT-COUNT-001", failures_);
    aggregate_failures(x.table_elements_with_tfoot_without_tbody, "PDFUA1-TABLE-TFOOT-TBODY-001", failures_);
    aggregate_failures(x.table_elements_with_thead_without_tbody, "PDFUA1-TABLE-THEAD-TBODY-001", failures_);
    aggregate_failures(x.table_elements_with_unequal_column_row_spans, "PDFUA1-TABLE-COLUMN-ROWSPAN-001", failures_);
    aggregate_failures(x.table_elements_with_unequal_row_column_spans, "PDFUA1-TABLE-ROW-COLUMNSPAN-001", failures_);
    aggregate_failures(x.table_cells_with_intersections, "PDFUA1-TABLE-CELL-INTERSECTION-001", failures_);
    aggregate_failures(x.table_cells_with_undetermined_headers, "PDFUA1-TABLE-HEADERS-SCOPE-001", failures_);
    aggregate_failures(x.table_cells_with_undefined_headers, "PDFUA1-TABLE-HEADERS-UNDEFINED-001", failures_);
    aggregate_failures(x.figure_elements_missing_alternative_text, "PDFUA1-FIGURE-ALTERNATIVE-TEXT-001", failures_);
    aggregate_failures(x.formula_elements_missing_alternative_text, "PDFUA1-FORMULA-ALTERNATIVE-TEXT-001", failures_);
    aggregate_failures(x.note_elements_missing_id, "PDFUA1-NOTE-ID-001", failures_);
    aggregate_failures(x.note_elements_with_duplicate_id, "PDFUA1-NOTE-ID-UNIQUE-001", failures_);
    aggregate_failures(x.optional_content_missing_names, "PDFUA1-OPTIONAL-CONTENT-NAME-001", failures_);
    aggregate_failures(x.optional_content_as_entries, "PDFUA1-OPTIONAL-CONTENT-AS-001", failures_);
    aggregate_failures(x.file_specs_missing_or_empty_f_or_uf, "PDFUA1-FILE-SPEC-F-AND-UF-001", failures_);
    // The same rule again, for file specifications found through actions, so failures of this id
    // can come from both sources.
    aggregate_failures(summary_.actions.file_specs_missing_or_empty_f_or_uf, "PDFUA1-FILE-SPEC-F-AND-UF-001", failures_);
    aggregate_failures(x.heading_elements_with_invalid_nesting, "PDFUA1-HEADING-NESTING-001", failures_);
    aggregate_failures(x.structure_elements_with_multiple_h_children, "PDFUA1-HEADING-CHILD-COUNT-001", failures_);
    aggregate_failures(x.heading_elements_with_h_in_presence_of_hn, "PDFUA1-HEADING-STRUCTURE-001", failures_);
  }

  void pdfua_content_tagging() {
    const ContentExecutionSummary& c = summary_.content;
    // These findings come from content execution, which is why this group follows the
    // DocumentFeatures stop point.
    aggregate_failures(c.artifacts_inside_tagged_content, "PDFUA1-ARTIFACT-NESTED-001", failures_);
    aggregate_failures(c.tagged_content_inside_artifacts, "PDFUA1-TAGGED-CONTENT-INSIDE-ARTIFACT-001", failures_);
    aggregate_failures(c.untagged_content, "PDFUA1-CONTENT-TAGGING-001", failures_);
  }

  // Marked content with MCIDs inside a form XObject belongs to one structure
  // parent, so the form may be painted only once.
  void pdfua_form_structure() {
    // A form is flagged only when it both carries MCIDs and is referenced at least twice. With
    // MCIDs and 3 references, the failure names the count 3; 1 reference, or no MCIDs at any
    // count, passes.
    for (const auto& [id, use] : summary_.content.form_xobjects) {
      if (!use.contains_mcid || use.references < 2) continue;
      failures_.push_conformance("PDFUA1-FORM-STRUCTURE-001",
                       format("Form XObject ({}, {}) contains marked content with MCIDs and is referenced {} times; "
                              "its semantic parent is not unique",
                              id.object_number, id.generation, use.references),
                       id);
    }
  }

  void pdfua_language() {
    const DocumentFeatureSummary& x = summary_.document_features;
    const ContentExecutionSummary& c = summary_.content;
    // Language-tag failures from structure and from content are merged under one rule id, and this
    // rule runs even when the catalog has a /Lang.
    aggregate_failures(concatenated(x.language_failures_pdfua1, c.language_failures_pdfua1), "PDFUA1-LANGUAGE-TAG-001", failures_);
    // A catalog /Lang gives every text of the document a language.
    if (x.catalog_contains_lang) return;
    aggregate_failures(summary_.actions.outline_entries, "PDFUA1-OUTLINE-LANGUAGE-001", failures_);
    aggregate_failures(x.actual_text_language_failures, "PDFUA1-ACTUAL-TEXT-LANGUAGE-001", failures_);
    aggregate_failures(x.alt_text_language_failures, "PDFUA1-ALT-TEXT-LANGUAGE-001", failures_);
    aggregate_failures(x.expansion_text_language_failures, "PDFUA1-E-TEXT-LANGUAGE-001", failures_);
    aggregate_failures(c.span_actual_text_language_failures, "PDFUA1-SPAN-ACTUAL-TEXT-LANGUAGE-001", failures_);
    aggregate_failures(c.span_alt_text_language_failures, "PDFUA1-SPAN-ALT-TEXT-LANGUAGE-001", failures_);
    aggregate_failures(c.span_expansion_text_language_failures, "PDFUA1-SPAN-E-TEXT-LANGUAGE-001", failures_);
    aggregate_failures(c.text_language_failures, "PDFUA1-TEXT-LANGUAGE-001", failures_);
    aggregate_failures(summary_.annotations.contents_language_failures, "PDFUA1-ANNOTATION-CONTENTS-LANGUAGE-001", failures_);
    aggregate_failures(summary_.forms.tu_language_failures, "PDFUA1-FORM-FIELD-TU-LANGUAGE-001", failures_);
  }

  void pdfua_interactive() {
    const AnnotationSummary& a = summary_.annotations;
    const FormSummary& forms = summary_.forms;
    // Findings come from the form, annotation, XObject and action summaries, with no check point
    // between them.
    aggregate_failures(forms.dynamic_xfa_forms, "PDFUA1-DYNAMIC-XFA-001", failures_);
    aggregate_failures(a.annotations_not_nested_in_annot, "PDFUA1-ANNOTATION-ANNOT-TAG-001", failures_);
    aggregate_failures(a.links_not_nested_in_link, "PDFUA1-LINK-LINK-TAG-001", failures_);
    aggregate_failures(a.links_missing_contents, "PDFUA1-LINK-CONTENTS-001", failures_);
    aggregate_failures(a.annotations_missing_contents_or_alt, "PDFUA1-ANNOTATION-CONTENTS-ALT-001", failures_);
    aggregate_failures(a.trapnet_annotations, "PDFUA1-TRAPNET-ANNOTATION-001", failures_);
    aggregate_failures(a.printer_mark_annotations, "PDFUA1-PRINTER-MARK-ARTIFACT-001", failures_);
    aggregate_failures(a.pages_missing_tabs, "PDFUA1-PAGE-TABS-001", failures_);
    aggregate_failures(forms.widgets_missing_tu_or_alt, "PDFUA1-FORM-FIELD-TU-ALT-001", failures_);
    aggregate_failures(forms.widgets_not_nested_in_form, "PDFUA1-WIDGET-FORM-TAG-001", failures_);
    aggregate_failures(summary_.xobjects.form_reference, "PDFUA1-FORM-REFERENCE-001", failures_);
    aggregate_failures(summary_.actions.media_clips_missing_ct, "PDFUA1-MEDIA-CLIP-CT-001", failures_);
    aggregate_failures(summary_.actions.media_clips_missing_alt, "PDFUA1-MEDIA-CLIP-ALT-001", failures_);
  }

  void pdfua_fonts() {
    const FontEmbeddingSummary& fonts = summary_.font_embedding;
    aggregate_failures(fonts.incompatible_type0_system_info_pdfua1, "PDFUA1-TYPE0-CID-SYSTEM-INFO-001", failures_);
    aggregate_failures(fonts.failures, "PDFUA1-FONT-EMBEDDING-001", failures_);
    aggregate_failures(fonts.invalid_type1_charsets_pdfua1, "PDFUA1-FONT-TYPE1-CHARSET-001", failures_);
    aggregate_failures(fonts.invalid_cid_subset_cidsets_pdfua1, "PDFUA1-CID-SUBSET-CIDSET-001", failures_);
    // TrueType and Type1 missing-glyph findings share one rule, so they are merged and sorted once
    // and reported as one sequence rather than two separate runs.
    std::vector<RuleFailure> missing_glyphs = concatenated(fonts.missing_truetype_glyphs, fonts.missing_type1_glyphs);
    font_embedding::sort_findings(missing_glyphs);
    aggregate_failures(missing_glyphs, "PDFUA1-FONT-GLYPH-PRESENCE-001", failures_);
    aggregate_failures(fonts.inconsistent_truetype_widths, "PDFUA1-FONT-GLYPH-WIDTH-001", failures_);
    aggregate_failures(fonts.invalid_nonsymbolic_truetype_cmaps, "PDFUA1-TRUETYPE-NONSYMBOLIC-CMAP-001", failures_);
    aggregate_failures(fonts.invalid_nonsymbolic_truetype_encodings_pdfua1, "PDFUA1-TRUETYPE-NONSYMBOLIC-ENCODING-001", failures_);
    aggregate_failures(fonts.invalid_symbolic_truetype_encodings, "PDFUA1-TRUETYPE-SYMBOLIC-ENCODING-001", failures_);
    // The PDF/A-2 variants of the symbolic cmap and CIDToGIDMap findings feed the PDF/UA rules
    // here.
    aggregate_failures(fonts.invalid_symbolic_truetype_cmaps_pdfa2, "PDFUA1-TRUETYPE-SYMBOLIC-CMAP-001", failures_);
    aggregate_failures(fonts.invalid_unicode_mappings, "PDFUA1-FONT-UNICODE-MAPPING-001", failures_);
    aggregate_failures(fonts.invalid_unicode_values_pdfua1, "PDFUA1-FONT-UNICODE-VALUE-001", failures_);
    aggregate_failures(fonts.notdef_glyphs_pdfua1, "PDFUA1-NOTDEF-GLYPH-001", failures_);
    aggregate_failures(fonts.invalid_cid_to_gid_maps_pdfa2, "PDFUA1-CIDTOGIDMAP-001", failures_);
    aggregate_failures(fonts.unembedded_cmaps, "PDFUA1-CMAP-EMBEDDING-001", failures_);
    aggregate_failures(fonts.invalid_cmap_wmodes, "PDFUA1-CMAP-WMODE-001", failures_);
    aggregate_failures(fonts.invalid_cmap_references, "PDFUA1-CMAP-REFERENCE-001", failures_);
  }

  // ------------------------------------------------------------ PDF/A

  // The PDF/A rules that the loaded document, its header and its XMP decide
  // alone.
  void pdfa_document_level() {
    // The encryption failure is pushed before any check point, so it is reported even when the run
    // then stops.
    if (document_.encrypted) {
      // The message names PDF/A-1b for every profile; the report re-prefixes
      // only the rule identifier.
      failures_.push_conformance("PDFA1B-ENCRYPTION-001", "PDF/A-1b does not permit encryption", std::nullopt);
    }
    // Nothing else can be judged in content that cannot be decrypted.
    if (document_.encrypted_content_unavailable) return;
    if (done()) return;
    // The header and trailer-ID rules read only summary_.header, which is why
    // collect_document_level_failures can pass a summary holding nothing else.
    syntax::validate_header(profile_, summary_.header, failures_);
    if (done()) return;
    syntax::validate_trailer_ids(profile_, summary_.header, document_, failures_);
    if (done()) return;
    // A missing catalog is tied to the trailer's catalog reference; in an eager run the metadata
    // checks still follow.
    if (!document_.catalog_present) {
      failures_.push_conformance("PDFA1B-CATALOG-001", "document trailer does not resolve to a Catalog dictionary",
                       document_.catalog_reference);
    }
    if (done()) return;
    pdfa_metadata_stream();
    if (done()) return;
    pdfa_packet();
    if (done()) return;
    metadata::validate_xmp_schemas(profile_, document_, failures_);
    if (done()) return;
    metadata::validate_pdfa_identification(profile_, document_, failures_);
    if (done()) return;
    // Consistency between the Info dictionary and XMP is checked for PDF/A-1 profiles only.
    if (profile_.is_pdfa_1()) {
      metadata::validate_info_consistency(document_, failures_);
    }
  }

  void pdfa() {
    pdfa_document_level();
    // When content cannot be decrypted, the document-level part has already returned after the
    // encryption rule, so nothing after it is reported.
    if (document_.encrypted_content_unavailable || done()) return;
    // Level-A structure rules run only for profiles that require a tagged structure, and they come
    // before any colour or content rule.
    if (profile_.requires_tagged_structure()) {
      pdfa_level_a_structure();
      if (done()) return;
    }
    icc_based::validate_output_intents(profile_, document_, failures_);
    // A run limited to the Content stage stops after the output intents, before the colour-space
    // rules.
    if (done() || stops_at({InspectionStage::Content})) return;
    pdfa_color_spaces();
    if (done()) return;
    // Derived once from the output intents and passed to the device-colour, graphics and
    // annotation rules, so all three judge against the same value.
    const std::optional<std::string> output_color_space = icc_based::pdfa_output_color_space(document_.output_intents_summary);
    icc_based::validate_device_color_spaces(output_color_space, summary_.icc_based, failures_);
    if (done() || stops_at({InspectionStage::IccBased})) return;
    xobject::validate_xobjects(profile_, summary_.xobjects, failures_);
    if (done() || stops_at({InspectionStage::XObjects})) return;
    graphics::validate_graphics(profile_, summary_.graphics, summary_.content, output_color_space, failures_);
    if (done() || stops_at({InspectionStage::Graphics})) return;
    annotations::validate_annotations(output_color_space, profile_, summary_.annotations, failures_);
    if (done() || stops_at({InspectionStage::Annotations})) return;
    actions::validate_actions(profile_, summary_.actions, failures_);
    if (done() || stops_at({InspectionStage::Actions})) return;
    forms::validate_forms(summary_.forms, failures_);
    if (done() || stops_at({InspectionStage::Forms})) return;
    document_features::validate_document_features(profile_, summary_.document_features, summary_.actions, failures_);
    if (done() || stops_at({InspectionStage::DocumentFeaturesComplete})) return;
    // Only PDF/A-2 and PDF/A-3 report this rule, with glyph-name failures and structure-type
    // failures merged under one id.
    if (profile_.is_pdfa_2_or_3()) {
      aggregate_failures(concatenated(summary_.unicode_names.failures, summary_.document_features.invalid_unicode_structure_types),
                         "PDFA1B-UNICODE-NAME-001", failures_);
      if (done()) return;
    }
    actions::validate_file_specs(profile_, summary_.document_features.file_specs_with_embedded_files,
                        summary_.actions.file_specs_with_embedded_files, failures_);
    if (done()) return;
    object_limits::validate_object_limits(profile_, summary_.object_limits, summary_.content, failures_);
    if (done()) return;
    stream_safety::validate_stream_safety(profile_, summary_.stream_safety, summary_.content, failures_);
    // Object-limit and stream rules are the last ones that a run limited to the StreamSafety or
    // UnicodeNames stage reaches.
    if (done() || stops_at({InspectionStage::StreamSafety, InspectionStage::UnicodeNames})) return;
    font_embedding::validate_font_dictionaries(profile_, summary_.font_embedding, failures_);
    if (done()) return;
    // The Unicode rules sit between the font-dictionary and font-embedding rules, each behind its
    // own check point.
    pdfa_unicode();
    if (done()) return;
    font_embedding::validate_font_embedding(profile_, summary_.font_embedding, failures_);
  }

  void pdfa_metadata_stream() {
    // The structure and filter checks are separate, so both can fire for the same metadata stream.
    if (!document_.catalog_metadata.is_valid()) {
      push_metadata(failures_, "PDFA1B-METADATA-STRUCTURE-001",
                    "catalog Metadata must resolve to a stream with /Type /Metadata and /Subtype /XML", document_);
    }
    // The packet must be readable without decoding any filter.
    if (document_.catalog_metadata.is_stream && document_.catalog_metadata.has_filter) {
      push_metadata(failures_, "PDFA1B-METADATA-FILTER-001", "the catalog metadata stream dictionary contains a Filter key",
                    document_);
    }
    // The parse error text goes into the message, so the report shows why the packet could not be
    // read.
    if (document_.xmp_parse_error) {
      push_metadata(failures_, "PDFA1B-XMP-001", format("XMP metadata cannot be parsed: {}", *document_.xmp_parse_error), document_);
    }
  }

  void pdfa_packet() {
    // Without parsed XMP, none of the packet rules is judged and none fires.
    if (!document_.xmp) return;
    if (document_.xmp->packet_header_has_bytes) {
      push_metadata(failures_, "PDFA1B-XMP-PACKET-BYTES-001", "the XMP packet header contains the forbidden bytes attribute",
                    document_);
    }
    if (document_.xmp->packet_header_has_encoding) {
      push_metadata(failures_, "PDFA1B-XMP-PACKET-ENCODING-001",
                    "the XMP packet header contains the forbidden encoding attribute", document_);
    }
    // The UTF-8 requirement is checked for PDF/A-2 and PDF/A-3 only, never for PDF/A-1.
    if (profile_.is_pdfa_2_or_3() && !document_.xmp->actual_encoding_is_utf8) {
      push_metadata(failures_, "PDFA1B-XMP-ENCODING-001", "the XMP package must be encoded as UTF-8", document_);
    }
  }

  void pdfa_level_a_structure() {
    const DocumentFeatureSummary& x = summary_.document_features;
    const ContentExecutionSummary& c = summary_.content;
    // These are the same validators as in the PDF/UA sequence, given the PDF/A-1a rule id instead.
    document_features::validate_mark_info(x, failures_, "PDFA1A-TAGGED-DOCUMENT-001");
    document_features::validate_structure_tree(profile_, x, failures_);
    // The same rule twice: structure /Lang values, then marked-content ones.
    const bool pdfa_1 = profile_.is_pdfa_1();
    // The summaries keep separate PDF/A-1 and PDF/A-2/3 language lists, and the profile selects
    // which one is reported.
    aggregate_failures(pdfa_1 ? x.language_failures : x.language_failures_pdfa23, "PDFA1A-LANG-001", failures_);
    aggregate_failures(pdfa_1 ? c.language_failures : c.language_failures_pdfa23, "PDFA1A-LANG-001", failures_);
  }

  void pdfa_color_spaces() {
    const IccBasedSummary& icc = summary_.icc_based;
    const bool pdfa_1 = profile_.is_pdfa_1();
    // Each group is reported through a location function chosen for its kind of finding; the
    // profile picks between the PDF/A-1 and PDF/A-2 failure lists.
    aggregate_failures_with_location(pdfa_1 ? icc.failures : icc.failures_pdfa2, "PDFA1B-ICCBASED-001",
                                     location_direct_profile, failures_);
    // Component failures come from one list for every profile.
    aggregate_failures_with_location(icc.component_failures, "PDFA1B-ICCBASED-COMPONENTS-001",
                                     location_direct_profile, failures_);
    aggregate_failures_with_location(pdfa_1 ? icc.invalid_devicen_components : icc.invalid_devicen_components_pdfa2,
                                     "PDFA1B-DEVICEN-COMPONENTS-001", location_direct_devicen_space, failures_);
    // The colorant and separation-consistency rules are reported only for profiles after PDF/A-1.
    if (pdfa_1) return;
    aggregate_failures_with_location(icc.invalid_devicen_colorants, "PDFA1B-DEVICEN-COLORANTS-001",
                                     location_direct_devicen_space, failures_);
    aggregate_failures_with_location(icc.inconsistent_separations, "PDFA1B-SEPARATION-CONSISTENCY-001",
                                     location_direct_devicen_space, failures_);
  }

  void pdfa_unicode() {
    const FontEmbeddingSummary& fonts = summary_.font_embedding;
    const ValidationProfile::Value p = profile_.value();
    // Worked through: PdfA1a reports the raw mapping list only. PdfA2a reports the unexempted
    // mappings and invalid values, then the private-use rule, then notdef. A PDF/A-2 or PDF/A-3
    // profile without the mapping requirement still gets the notdef rule.
    if (profile_.requires_unicode_mapping()) {
      if (p == ValidationProfile::PdfA1a) {
        aggregate_failures(fonts.invalid_unicode_mappings, "PDFA1A-UNICODE-MAPPING-001", failures_);
      } else {
        // Other mapping profiles report only the mappings that unexempted_unicode_mappings keeps,
        // plus invalid Unicode values.
        aggregate_failures(font_embedding::unexempted_unicode_mappings(fonts), "PDFA1A-UNICODE-MAPPING-001", failures_);
        aggregate_failures(fonts.invalid_unicode_values, "PDFA1B-UNICODE-VALUE-001", failures_);
      }
      if (done()) return;
    }
    // The private-use rule applies only to the level-A profiles of PDF/A-2 and PDF/A-3.
    if (p == ValidationProfile::PdfA2a || p == ValidationProfile::PdfA3a) {
      aggregate_failures(fonts.unicode_pua_without_actual_text, "PDFA1A-UNICODE-PUA-ACTUALTEXT-001", failures_);
    }
    if (profile_.is_pdfa_2_or_3()) aggregate_failures(fonts.notdef_glyphs, "PDFA1B-NOTDEF-GLYPH-001", failures_);
  }

  // The summary and document are borrowed; failures_ is the only state the rule groups change.
  const InspectionSummary& summary_;
  const PdfDocument& document_;
  ValidationProfile profile_;
  ValidationMode mode_;
  // When absent, no stop point applies and only done() can end the run early.
  std::optional<InspectionStage> stage_;
  ValidationFailures failures_;
};

}  // namespace

ValidationFailures collect_document_level_failures(const syntax::HeaderSummary& header, const PdfDocument& document,
                                                   ValidationProfile profile) {
  // A summary holding only the header: the document-level rules read nothing else from it, so its
  // other default fields are never consulted.
  InspectionSummary summary{};
  summary.header = header;
  // Always lazy and without a stage, so the run ends after the first group that adds a failure.
  return Collector(summary, document, profile, ValidationMode::Lazy, std::nullopt).run_document_level();
}

ValidationFailures collect_validation_failures(const InspectionSummary& summary, const PdfDocument& document,
                                               ValidationProfile profile, ValidationMode mode,
                                               std::optional<InspectionStage> stage) {
  // The caller's mode and stage decide how far the sequence runs.
  return Collector(summary, document, profile, mode, stage).run();
}

}  // namespace vellox
