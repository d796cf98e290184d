/*
 * Builds test fixtures packed with failure data. failing_summary returns an InspectionSummary in
 * which each rule-failure field it lists holds exactly one finding, described by that field's own
 * dotted path, and many flags, context strings and object lists are also set. failing_document
 * returns an encrypted PdfDocument with conflicting output intents and, when asked, an XMP record
 * full of invalid values. The two anonymous fill overloads let one call shape fill both
 * std::vector<RuleFailure> fields and FindingTally fields. finding is the RuleFailure constructor
 * that both fill paths and outside callers share. Each call builds and returns a new value, so no
 * state is shared between calls.
 */
#include "tests/support/failing_summaries.hpp"

namespace vellox::test {
namespace {

// Overload for plain failure vectors; overload resolution on the field's declared type picks this
// one or the FindingTally one below, so every line in failing_summary looks the same whatever the
// field's type.
void fill(std::vector<RuleFailure>& list, std::string_view name) {
  // assign(1, ...) drops whatever the vector held and leaves exactly one element, so filling a
  // field twice still yields a single finding rather than two.
  list.assign(1, finding(std::string(name), PdfObjectId{7, 0}));
}

// Overload for FindingTally fields; the result is the same single finding at object 7 0 that the
// vector overload produces.
void fill(FindingTally& tally, std::string_view name) {
  // Resetting to a default-constructed tally first makes this overload replace prior contents,
  // matching the vector overload, instead of adding to earlier entries.
  tally = FindingTally{};
  // The string_view is copied into an owning std::string before the call, so the tally does not
  // depend on the lifetime of the caller's literal.
  tally.add(std::string(name), PdfObjectId{7, 0});
}

}  // namespace

// Shared constructor for RuleFailure, defined outside the anonymous namespace so other code can
// call it; the description is moved in, and object_id may be std::nullopt for findings that are
// not tied to an indirect object.
RuleFailure finding(std::string description, std::optional<PdfObjectId> object_id) {
  return RuleFailure{std::move(description), object_id};
}

// Returns a summary in which each listed check field carries a failure; callers get a fresh value
// each time, so tests may mutate it freely to clear single fields.
InspectionSummary failing_summary() {
  // Starts from a default-constructed summary; any field not named below keeps its default value.
  InspectionSummary s;
  // Each description is the section name plus the field name, so a test that sees a message can
  // trace it back to exactly one field; fields with the same name in different sections, such as
  // content and object_limits, still get distinct text.
  fill(s.content.excessive_graphics_state_nesting, "content.excessive_graphics_state_nesting");
  fill(s.content.out_of_range_integers, "content.out_of_range_integers");
  fill(s.content.out_of_range_reals, "content.out_of_range_reals");
  fill(s.content.underflow_reals_pdfa_2, "content.underflow_reals_pdfa_2");
  fill(s.content.overlong_names, "content.overlong_names");
  fill(s.content.overlong_strings, "content.overlong_strings");
  fill(s.content.overlong_strings_pdfa_2, "content.overlong_strings_pdfa_2");
  fill(s.content.language_failures, "content.language_failures");
  fill(s.content.language_failures_pdfa23, "content.language_failures_pdfa23");
  fill(s.content.language_failures_pdfua1, "content.language_failures_pdfua1");
  fill(s.content.text_language_failures, "content.text_language_failures");
  fill(s.content.span_actual_text_language_failures, "content.span_actual_text_language_failures");
  fill(s.content.span_alt_text_language_failures, "content.span_alt_text_language_failures");
  fill(s.content.span_expansion_text_language_failures, "content.span_expansion_text_language_failures");
  fill(s.content.artifacts_inside_tagged_content, "content.artifacts_inside_tagged_content");
  fill(s.content.tagged_content_inside_artifacts, "content.tagged_content_inside_artifacts");
  fill(s.content.untagged_content, "content.untagged_content");
  fill(s.content.inherited_resources, "content.inherited_resources");
  fill(s.content.icc_cmyk_overprint, "content.icc_cmyk_overprint");
  // Font embedding fields follow the same pattern; variants with _pdfa2 or _pdfua1 suffixes are
  // separate fields and each gets its own description rather than sharing its base field's text.
  fill(s.font_embedding.failures, "font_embedding.failures");
  fill(s.font_embedding.invalid_types, "font_embedding.invalid_types");
  fill(s.font_embedding.invalid_subtypes, "font_embedding.invalid_subtypes");
  fill(s.font_embedding.invalid_base_fonts, "font_embedding.invalid_base_fonts");
  fill(s.font_embedding.invalid_first_chars, "font_embedding.invalid_first_chars");
  fill(s.font_embedding.invalid_last_chars, "font_embedding.invalid_last_chars");
  fill(s.font_embedding.invalid_widths, "font_embedding.invalid_widths");
  fill(s.font_embedding.invalid_font_file_subtypes, "font_embedding.invalid_font_file_subtypes");
  fill(s.font_embedding.invalid_font_file_subtypes_pdfa2, "font_embedding.invalid_font_file_subtypes_pdfa2");
  fill(s.font_embedding.incompatible_type0_system_info, "font_embedding.incompatible_type0_system_info");
  fill(s.font_embedding.incompatible_type0_system_info_pdfa2, "font_embedding.incompatible_type0_system_info_pdfa2");
  fill(s.font_embedding.incompatible_type0_system_info_pdfua1, "font_embedding.incompatible_type0_system_info_pdfua1");
  fill(s.font_embedding.invalid_cid_to_gid_maps, "font_embedding.invalid_cid_to_gid_maps");
  fill(s.font_embedding.invalid_cid_to_gid_maps_pdfa2, "font_embedding.invalid_cid_to_gid_maps_pdfa2");
  fill(s.font_embedding.unembedded_cmaps, "font_embedding.unembedded_cmaps");
  fill(s.font_embedding.unembedded_predefined_cmaps, "font_embedding.unembedded_predefined_cmaps");
  fill(s.font_embedding.invalid_cmap_wmodes, "font_embedding.invalid_cmap_wmodes");
  fill(s.font_embedding.invalid_cmap_cids, "font_embedding.invalid_cmap_cids");
  fill(s.font_embedding.invalid_cmap_references, "font_embedding.invalid_cmap_references");
  fill(s.font_embedding.oversized_cmap_cids, "font_embedding.oversized_cmap_cids");
  fill(s.font_embedding.invalid_type1_subset_charsets, "font_embedding.invalid_type1_subset_charsets");
  fill(s.font_embedding.invalid_type1_subset_charsets_pdfa2, "font_embedding.invalid_type1_subset_charsets_pdfa2");
  fill(s.font_embedding.invalid_type1_charsets_pdfua1, "font_embedding.invalid_type1_charsets_pdfua1");
  fill(s.font_embedding.invalid_cid_subset_cidsets, "font_embedding.invalid_cid_subset_cidsets");
  fill(s.font_embedding.invalid_cid_subset_cidsets_pdfua1, "font_embedding.invalid_cid_subset_cidsets_pdfua1");
  fill(s.font_embedding.missing_cid_subset_cidsets, "font_embedding.missing_cid_subset_cidsets");
  fill(s.font_embedding.invalid_nonsymbolic_truetype_encodings, "font_embedding.invalid_nonsymbolic_truetype_encodings");
  fill(s.font_embedding.invalid_nonsymbolic_truetype_encodings_pdfa2, "font_embedding.invalid_nonsymbolic_truetype_encodings_pdfa2");
  fill(s.font_embedding.invalid_nonsymbolic_truetype_encodings_pdfua1, "font_embedding.invalid_nonsymbolic_truetype_encodings_pdfua1");
  fill(s.font_embedding.invalid_nonsymbolic_truetype_cmaps, "font_embedding.invalid_nonsymbolic_truetype_cmaps");
  fill(s.font_embedding.invalid_symbolic_truetype_encodings, "font_embedding.invalid_symbolic_truetype_encodings");
  fill(s.font_embedding.invalid_symbolic_truetype_cmaps, "font_embedding.invalid_symbolic_truetype_cmaps");
  fill(s.font_embedding.invalid_symbolic_truetype_cmaps_pdfa2, "font_embedding.invalid_symbolic_truetype_cmaps_pdfa2");
  fill(s.font_embedding.invalid_unicode_mappings, "font_embedding.invalid_unicode_mappings");
  fill(s.font_embedding.unicode_mapping_type3_exemptions, "font_embedding.unicode_mapping_type3_exemptions");
  fill(s.font_embedding.invalid_unicode_values, "font_embedding.invalid_unicode_values");
  fill(s.font_embedding.invalid_unicode_values_pdfua1, "font_embedding.invalid_unicode_values_pdfua1");
  fill(s.font_embedding.unicode_pua_without_actual_text, "font_embedding.unicode_pua_without_actual_text");
  fill(s.font_embedding.notdef_glyphs, "font_embedding.notdef_glyphs");
  fill(s.font_embedding.notdef_glyphs_pdfua1, "font_embedding.notdef_glyphs_pdfua1");
  fill(s.font_embedding.missing_truetype_glyphs, "font_embedding.missing_truetype_glyphs");
  fill(s.font_embedding.missing_type1_glyphs, "font_embedding.missing_type1_glyphs");
  fill(s.font_embedding.inconsistent_truetype_widths, "font_embedding.inconsistent_truetype_widths");
  fill(s.font_embedding.excessive_graphics_state_nesting, "font_embedding.excessive_graphics_state_nesting");
  // ICC-based colour fields; all use object 7 0 like every other fill call, so only the
  // description tells these findings apart from other sections' findings.
  fill(s.icc_based.failures, "icc_based.failures");
  fill(s.icc_based.failures_pdfa2, "icc_based.failures_pdfa2");
  fill(s.icc_based.component_failures, "icc_based.component_failures");
  fill(s.icc_based.invalid_devicen_components, "icc_based.invalid_devicen_components");
  fill(s.icc_based.invalid_devicen_components_pdfa2, "icc_based.invalid_devicen_components_pdfa2");
  fill(s.icc_based.invalid_devicen_colorants, "icc_based.invalid_devicen_colorants");
  fill(s.icc_based.inconsistent_separations, "icc_based.inconsistent_separations");
  // XObject fields; jpeg2000_failures is filled separately by the loop further down because it
  // holds several entries instead of one.
  fill(s.xobjects.image_alternates, "xobjects.image_alternates");
  fill(s.xobjects.image_opi, "xobjects.image_opi");
  fill(s.xobjects.image_interpolate, "xobjects.image_interpolate");
  fill(s.xobjects.image_bits_per_component, "xobjects.image_bits_per_component");
  fill(s.xobjects.image_bits_per_component_pdfa2, "xobjects.image_bits_per_component_pdfa2");
  fill(s.xobjects.mask_bits_per_component, "xobjects.mask_bits_per_component");
  fill(s.xobjects.form_opi, "xobjects.form_opi");
  fill(s.xobjects.form_postscript, "xobjects.form_postscript");
  fill(s.xobjects.form_reference, "xobjects.form_reference");
  fill(s.xobjects.postscript_xobject, "xobjects.postscript_xobject");
  // Graphics-state fields, filled the same way with one finding each.
  fill(s.graphics.transfer_functions, "graphics.transfer_functions");
  fill(s.graphics.transfer_functions_2, "graphics.transfer_functions_2");
  fill(s.graphics.rendering_intents, "graphics.rendering_intents");
  fill(s.graphics.extgstate_soft_masks, "graphics.extgstate_soft_masks");
  fill(s.graphics.xobject_soft_masks, "graphics.xobject_soft_masks");
  fill(s.graphics.transparency_groups, "graphics.transparency_groups");
  fill(s.graphics.pages_with_transparency_missing_cs, "graphics.pages_with_transparency_missing_cs");
  fill(s.graphics.blend_modes, "graphics.blend_modes");
  fill(s.graphics.blend_modes_pdfa2, "graphics.blend_modes_pdfa2");
  fill(s.graphics.stroke_alpha, "graphics.stroke_alpha");
  fill(s.graphics.fill_alpha, "graphics.fill_alpha");
  fill(s.graphics.extgstate_htp, "graphics.extgstate_htp");
  fill(s.graphics.halftone_types, "graphics.halftone_types");
  fill(s.graphics.halftone_names, "graphics.halftone_names");
  fill(s.graphics.halftone_transfer_functions, "graphics.halftone_transfer_functions");
  // Annotation fields, filled the same way with one finding each.
  fill(s.annotations.pages_missing_tabs, "annotations.pages_missing_tabs");
  fill(s.annotations.invalid_subtypes, "annotations.invalid_subtypes");
  fill(s.annotations.invalid_subtypes_pdfa2, "annotations.invalid_subtypes_pdfa2");
  fill(s.annotations.invalid_opacities, "annotations.invalid_opacities");
  fill(s.annotations.invalid_flags, "annotations.invalid_flags");
  fill(s.annotations.invalid_flags_pdfa2, "annotations.invalid_flags_pdfa2");
  fill(s.annotations.missing_flags_pdfa2, "annotations.missing_flags_pdfa2");
  fill(s.annotations.missing_appearances_pdfa2, "annotations.missing_appearances_pdfa2");
  fill(s.annotations.color_uses, "annotations.color_uses");
  fill(s.annotations.invalid_appearance_entries, "annotations.invalid_appearance_entries");
  fill(s.annotations.invalid_button_appearances, "annotations.invalid_button_appearances");
  fill(s.annotations.invalid_other_appearances, "annotations.invalid_other_appearances");
  fill(s.annotations.annotations_not_nested_in_annot, "annotations.annotations_not_nested_in_annot");
  fill(s.annotations.links_not_nested_in_link, "annotations.links_not_nested_in_link");
  fill(s.annotations.links_missing_contents, "annotations.links_missing_contents");
  fill(s.annotations.annotations_missing_contents_or_alt, "annotations.annotations_missing_contents_or_alt");
  fill(s.annotations.trapnet_annotations, "annotations.trapnet_annotations");
  fill(s.annotations.printer_mark_annotations, "annotations.printer_mark_annotations");
  fill(s.annotations.contents_language_failures, "annotations.contents_language_failures");
  // Action fields; file_specs_with_embedded_files and the two file_specs_missing fields here also
  // appear under document_features, and their prefixes keep the two sets of messages distinct.
  fill(s.actions.invalid_action_types, "actions.invalid_action_types");
  fill(s.actions.invalid_action_types_pdfa2, "actions.invalid_action_types_pdfa2");
  fill(s.actions.invalid_named_actions, "actions.invalid_named_actions");
  fill(s.actions.widgets_with_actions, "actions.widgets_with_actions");
  fill(s.actions.widgets_with_additional_actions, "actions.widgets_with_additional_actions");
  fill(s.actions.fields_with_additional_actions, "actions.fields_with_additional_actions");
  fill(s.actions.catalog_with_additional_actions, "actions.catalog_with_additional_actions");
  fill(s.actions.pages_with_additional_actions, "actions.pages_with_additional_actions");
  fill(s.actions.outline_entries, "actions.outline_entries");
  fill(s.actions.file_specs_with_embedded_files, "actions.file_specs_with_embedded_files");
  fill(s.actions.file_specs_missing_f_or_uf, "actions.file_specs_missing_f_or_uf");
  fill(s.actions.file_specs_missing_or_empty_f_or_uf, "actions.file_specs_missing_or_empty_f_or_uf");
  fill(s.actions.media_clips_missing_ct, "actions.media_clips_missing_ct");
  fill(s.actions.media_clips_missing_alt, "actions.media_clips_missing_alt");
  // Form fields, filled the same way with one finding each.
  fill(s.forms.invalid_need_appearances, "forms.invalid_need_appearances");
  fill(s.forms.widgets_without_appearances, "forms.widgets_without_appearances");
  fill(s.forms.widgets_missing_tu_or_alt, "forms.widgets_missing_tu_or_alt");
  fill(s.forms.widgets_not_nested_in_form, "forms.widgets_not_nested_in_form");
  fill(s.forms.tu_language_failures, "forms.tu_language_failures");
  fill(s.forms.dynamic_xfa_forms, "forms.dynamic_xfa_forms");
  // Structure-tree and document-level fields make up the largest group; each still gets exactly
  // one finding at object 7 0.
  fill(s.document_features.structure_elements_missing_parent, "document_features.structure_elements_missing_parent");
  fill(s.document_features.form_elements_without_role_with_invalid_children, "document_features.form_elements_without_role_with_invalid_children");
  fill(s.document_features.toci_elements_not_contained_in_toc, "document_features.toci_elements_not_contained_in_toc");
  fill(s.document_features.tr_elements_not_contained_in_table_section, "document_features.tr_elements_not_contained_in_table_section");
  fill(s.document_features.li_elements_not_contained_in_list, "document_features.li_elements_not_contained_in_list");
  fill(s.document_features.lbody_elements_not_contained_in_li, "document_features.lbody_elements_not_contained_in_li");
  fill(s.document_features.thead_elements_not_contained_in_table, "document_features.thead_elements_not_contained_in_table");
  fill(s.document_features.tbody_elements_not_contained_in_table, "document_features.tbody_elements_not_contained_in_table");
  fill(s.document_features.tfoot_elements_not_contained_in_table, "document_features.tfoot_elements_not_contained_in_table");
  fill(s.document_features.th_elements_not_contained_in_tr, "document_features.th_elements_not_contained_in_tr");
  fill(s.document_features.td_elements_not_contained_in_tr, "document_features.td_elements_not_contained_in_tr");
  fill(s.document_features.tr_elements_with_invalid_children, "document_features.tr_elements_with_invalid_children");
  fill(s.document_features.toc_elements_with_invalid_children, "document_features.toc_elements_with_invalid_children");
  fill(s.document_features.toc_elements_with_caption_not_first, "document_features.toc_elements_with_caption_not_first");
  fill(s.document_features.list_elements_with_caption_not_first, "document_features.list_elements_with_caption_not_first");
  fill(s.document_features.list_elements_with_invalid_children, "document_features.list_elements_with_invalid_children");
  fill(s.document_features.list_items_with_invalid_children, "document_features.list_items_with_invalid_children");
  fill(s.document_features.table_elements_with_invalid_children, "document_features.table_elements_with_invalid_children");
  fill(s.document_features.thead_elements_with_invalid_children, "document_features.thead_elements_with_invalid_children");
  fill(s.document_features.tbody_elements_with_invalid_children, "document_features.tbody_elements_with_invalid_children");
  fill(s.document_features.tfoot_elements_with_invalid_children, "document_features.tfoot_elements_with_invalid_children");
  fill(s.document_features.table_elements_with_multiple_captions, "document_features.table_elements_with_multiple_captions");
  fill(s.document_features.table_elements_with_caption_not_first_or_last, "document_features.table_elements_with_caption_not_first_or_last");
  fill(s.document_features.table_elements_with_multiple_theads, "document_features.table_elements_with_multiple_theads");
  fill(s.document_features.table_elements_with_multiple_tfoots, "document_features.table_elements_with_multiple_tfoots");
  fill(s.document_features.table_elements_with_tfoot_without_tbody, "document_features.table_elements_with_tfoot_without_tbody");
  fill(s.document_features.table_elements_with_thead_without_tbody, "document_features.table_elements_with_thead_without_tbody");
  fill(s.document_features.table_elements_with_unequal_column_row_spans, "document_features.table_elements_with_unequal_column_row_spans");
  fill(s.document_features.table_elements_with_unequal_row_column_spans, "document_features.table_elements_with_unequal_row_column_spans");
  fill(s.document_features.table_cells_with_intersections, "document_features.table_cells_with_intersections");
  fill(s.document_features.table_cells_with_undetermined_headers, "document_features.table_cells_with_undetermined_headers");
  fill(s.document_features.table_cells_with_undefined_headers, "document_features.table_cells_with_undefined_headers");
  fill(s.document_features.figure_elements_missing_alternative_text, "document_features.figure_elements_missing_alternative_text");
  fill(s.document_features.formula_elements_missing_alternative_text, "document_features.formula_elements_missing_alternative_text");
  fill(s.document_features.note_elements_missing_id, "document_features.note_elements_missing_id");
  fill(s.document_features.note_elements_with_duplicate_id, "document_features.note_elements_with_duplicate_id");
  fill(s.document_features.heading_elements_with_invalid_nesting, "document_features.heading_elements_with_invalid_nesting");
  fill(s.document_features.structure_elements_with_multiple_h_children, "document_features.structure_elements_with_multiple_h_children");
  fill(s.document_features.h_heading_elements, "document_features.h_heading_elements");
  fill(s.document_features.heading_elements_with_h_in_presence_of_hn, "document_features.heading_elements_with_h_in_presence_of_hn");
  fill(s.document_features.actual_text_language_failures, "document_features.actual_text_language_failures");
  fill(s.document_features.alt_text_language_failures, "document_features.alt_text_language_failures");
  fill(s.document_features.expansion_text_language_failures, "document_features.expansion_text_language_failures");
  fill(s.document_features.language_failures, "document_features.language_failures");
  fill(s.document_features.language_failures_pdfa23, "document_features.language_failures_pdfa23");
  fill(s.document_features.language_failures_pdfua1, "document_features.language_failures_pdfua1");
  fill(s.document_features.invalid_unicode_structure_types, "document_features.invalid_unicode_structure_types");
  // This group repeats names used under actions; because the prefix differs, a test can tell which
  // section reported the file-spec problem.
  fill(s.document_features.file_specs_with_embedded_files, "document_features.file_specs_with_embedded_files");
  fill(s.document_features.optional_content_missing_names, "document_features.optional_content_missing_names");
  fill(s.document_features.optional_content_as_entries, "document_features.optional_content_as_entries");
  fill(s.document_features.optional_content_duplicate_names, "document_features.optional_content_duplicate_names");
  fill(s.document_features.optional_content_invalid_orders, "document_features.optional_content_invalid_orders");
  fill(s.document_features.invalid_page_boundaries, "document_features.invalid_page_boundaries");
  fill(s.document_features.pages_with_pres_steps, "document_features.pages_with_pres_steps");
  fill(s.document_features.catalog_with_requirements, "document_features.catalog_with_requirements");
  fill(s.document_features.catalog_with_alternate_presentations, "document_features.catalog_with_alternate_presentations");
  fill(s.document_features.catalog_with_needs_rendering, "document_features.catalog_with_needs_rendering");
  fill(s.document_features.permissions_with_invalid_keys, "document_features.permissions_with_invalid_keys");
  fill(s.document_features.signature_refs_with_digest_keys, "document_features.signature_refs_with_digest_keys");
  fill(s.document_features.acro_forms_with_xfa, "document_features.acro_forms_with_xfa");
  fill(s.document_features.file_specs_missing_f_or_uf, "document_features.file_specs_missing_f_or_uf");
  fill(s.document_features.file_specs_missing_or_empty_f_or_uf, "document_features.file_specs_missing_or_empty_f_or_uf");
  fill(s.document_features.embedded_files_not_pdfa, "document_features.embedded_files_not_pdfa");
  fill(s.document_features.embedded_files_with_invalid_mime, "document_features.embedded_files_with_invalid_mime");
  fill(s.document_features.file_specs_missing_af_relationship, "document_features.file_specs_missing_af_relationship");
  fill(s.document_features.file_specs_not_associated, "document_features.file_specs_not_associated");
  // unicode_names has a single failure field.
  fill(s.unicode_names.failures, "unicode_names.failures");
  // jpeg2000_failures is indexed by position, and the loop covers every element it holds, giving
  // each slot one finding with the same shared description; the loop bound comes from size(), so
  // the count of filled slots follows the container's own size.
  for (std::size_t i = 0; i < s.xobjects.jpeg2000_failures.size(); ++i) {
    fill(s.xobjects.jpeg2000_failures[i], "xobjects.jpeg2000_failures");
  }

  // The three inline-image contexts share one location string, so any messages built from them
  // will name the same page and image.
  s.content.inline_image_lzw_context = "page 1/inline image";
  s.content.inline_image_invalid_filter_context = "page 1/inline image";
  s.content.inline_image_interpolate_context = "page 1/inline image";
  // Two undefined operators on different pages, so output that lists several operators, or groups
  // them by page, has more than one entry to show.
  s.content.undefined_operators = {{"foo", "page 1"}, {"bar", "page 2"}};
  // One form XObject use is recorded under object 12 0, a number not used by any other entry in
  // this summary.
  s.content.form_xobjects[PdfObjectId{12, 0}] = content_support::FormXObjectUse{2, true};
  // Both hex-string flags are set here on content, and the same two flags are set again on
  // stream_safety below; the two sets are independent fields.
  s.content.has_odd_hex_string = true;
  s.content.has_non_hex_character = true;

  // Each of the three device colour-space contexts gets a different location string, so messages
  // built from them can be told apart.
  s.icc_based.device_gray_context = "content default DeviceGray";
  s.icc_based.device_rgb_context = "page 1/DeviceRGB";
  s.icc_based.device_cmyk_context = "page 1/DeviceCMYK";

  // A reference alias, so every write below lands in s.document_features rather than in a copy.
  DocumentFeatureSummary& x = s.document_features;
  // Catalog object 1 0 matches the catalog_reference that failing_document sets, so a summary and
  // a document built here can be used together.
  x.catalog_id = PdfObjectId{1, 0};
  x.suspects = true;
  x.struct_tree_role_map_has_cycle = true;
  x.struct_tree_has_unmapped_type = true;
  x.struct_tree_role_map_has_standard_remap = true;
  x.contains_embedded_files_name = true;
  x.contains_optional_content = true;

  // Header flags: data after the end-of-file marker, linearization, and a trailer ID string are
  // all set together.
  s.header.has_post_eof_data = true;
  s.header.is_linearized = true;
  s.header.last_trailer_id = "last";

  // Alias into s.stream_safety; the writes below change the summary that is returned.
  StreamSafetySummary& streams = s.stream_safety;
  // A single external-stream entry at object 8 0; the first member is a braced list holding the
  // key "F".
  streams.external_stream_entries = {StreamFailure{{"F"}, PdfObjectId{8, 0}}};
  // Chained assignment runs right to left: the innermost field receives the one-element list {8
  // 0}, and each field to its left is then assigned a copy of it, so all eight lists end up equal.
  streams.lzw_filters = streams.invalid_filters_pdfa2 = streams.xref_streams = streams.invalid_lengths =
      streams.invalid_eol_markers = streams.invalid_signature_byte_ranges = streams.invalid_signature_certificates =
          streams.invalid_signature_signer_counts = {PdfObjectId{8, 0}};
  // The same right-to-left chaining sets all six stream flags to true.
  streams.has_xref_stream = streams.has_odd_hex_string = streams.has_non_hex_character =
      streams.has_invalid_xref_subsection_spacing = streams.has_invalid_xref_eol =
          streams.has_invalid_indirect_object_syntax = true;

  // Alias into s.object_limits for the writes below.
  ObjectLimitsSummary& limits = s.object_limits;
  // All nine limit lists get the same single object 9 0 through chained assignment; 9 differs from
  // 7 and 8 used earlier, so any finding that carries 9 can only come from these lists.
  limits.out_of_range_integers = limits.out_of_range_reals = limits.out_of_range_reals_pdfa_2 =
      limits.underflow_reals_pdfa_2 = limits.overlong_strings = limits.overlong_strings_pdfa_2 =
          limits.overlong_names = limits.oversized_arrays = limits.oversized_dictionaries = {PdfObjectId{9, 0}};
  // The indirect-object count flag is a bool, not a list, so it is set on its own line.
  limits.too_many_indirect_objects = true;
  // s is a local returned by value, so the caller gets its own copy of the summary.
  return s;
}

// Builds a document whose metadata disagrees with itself; with_xmp decides whether an XMP record
// is attached, and the parse error and output intents are set either way.
PdfDocument failing_document(bool with_xmp) {
  PdfDocument d;
  // Version 1.7 is set together with encryption, so the document carries both a version string and
  // an encryption dictionary reference.
  d.version = "1.7";
  // encrypted and encryption_dictionary_object are set together, so code that looks up the
  // dictionary for an encrypted file finds object 30 0.
  d.encrypted = true;
  d.encryption_dictionary_object = PdfObjectId{30, 0};
  d.catalog_reference = PdfObjectId{1, 0};
  // The five booleans are positional aggregate initializers, so their order must match
  // CatalogMetadataStream's member order.
  d.catalog_metadata = CatalogMetadataStream{true, true, false, false, true};
  d.xmp_object = PdfObjectId{2, 0};
  d.info_object = PdfObjectId{3, 0};
  // The parse error is set even when with_xmp is true, so that document carries both a parsed XMP
  // record and an error string.
  d.xmp_parse_error = "broken";
  // All eight info keys, including text keys such as Title, get the same date-shaped string; the
  // loop writes each key once, so no key is written twice.
  for (const char* key : {"Title", "Author", "Subject", "Keywords", "Creator", "Producer", "CreationDate", "ModDate"}) {
    d.info[key] = "D:20240102030405Z";
  }

  // A non-conforming profile, an undecodable one that leaves no output
  // colour space, two different indirect profiles, and a PDF/X reference.
  OutputIntentSummary first;
  // The first intent is dictionary-based and its destination profile is a stream at object 20 0
  // with a decoded header.
  first.subtype = "GTS_PDFA1";
  first.is_dictionary_based = first.dest_output_profile_is_stream = true;
  first.dest_output_profile_id = PdfObjectId{20, 0};
  // IccHeader is built positionally from four values, so their order must match the struct's
  // member order.
  first.dest_output_profile_header = IccHeader{"scnr", "RGB ", 2, 0};
  // second starts as a full copy of first, so it keeps the subtype and stream flags and differs
  // only in the fields changed below.
  OutputIntentSummary second = first;
  second.dest_output_profile_id = PdfObjectId{21, 0};
  // Resetting the optional header and setting a decode error gives a profile that is present but
  // unreadable, at object 21 0, which differs from the first intent's object.
  second.dest_output_profile_header.reset();
  second.dest_output_profile_decode_error = "could not decode the profile";
  // The third intent starts from defaults, so it has no profile id and no header, only a present
  // reference and the GTS_PDFX subtype.
  OutputIntentSummary pdfx;
  pdfx.subtype = "GTS_PDFX";
  pdfx.is_dictionary_based = true;
  pdfx.dest_output_profile_ref_present = true;
  // Both present and is_array are set to true by chained assignment, and the entries keep the
  // order first, second, pdfx.
  d.output_intents_summary.present = d.output_intents_summary.is_array = true;
  d.output_intents_summary.entries = {first, second, pdfx};

  // Without XMP the document is returned here, and d.xmp keeps its default value.
  if (!with_xmp) return d;
  XmpMetadata x;
  x.pdfa_identification_present = x.pdfua_identification_present = true;
  // A single part and conformance value are given, so checks that look at the first or only entry
  // see exactly these values.
  x.pdfa_parts = {"9"};
  x.pdfa_conformances = {"Z"};
  // Two PDF/UA parts are listed, so code that expects exactly one part sees more than that.
  x.pdfua_parts = {"2", "3"};
  x.packet_header_has_bytes = x.packet_header_has_encoding = true;
  x.lang_alt_without_x_default = true;
  // The loop inserts every number from 0 to 20 inclusive, 21 values in all; a uint8_t counter is
  // enough because it stops at 20, well below 255.
  for (std::uint8_t test = 0; test <= 20; ++test) x.extension_schema_failed_tests.insert(test);
  // Property names are written as {namespace}name, and the value-type entries add the type in
  // parentheses after the name.
  x.invalid_predefined_xmp_properties = {"{http://ns.adobe.com/pdf/1.3/}Foo"};
  x.invalid_predefined_xmp_value_types = {"{http://ns.adobe.com/pdf/1.3/}Keywords (text)"};
  x.undefined_extension_xmp_properties = {"{http://example.com/}a"};
  x.invalid_extension_xmp_value_types = {"{http://example.com/}a (undefined)"};
  // These are separate lists of test numbers for PDF/A and PDF/UA identification prefixes; the two
  // lists overlap at 4 and 5.
  x.identification_prefix_failed_tests = {4, 5, 6, 7};
  x.pdfua_identification_prefix_failed_tests = {3, 4, 5};
  // Chained assignment gives create_dates and modify_dates the same single timestamp.
  x.create_dates = x.modify_dates = {"2020-01-01T00:00:00Z"};
  // x is a local, and assigning it gives d its own copy of the XMP record before d is returned.
  d.xmp = x;
  return d;
}

}  // namespace vellox::test
