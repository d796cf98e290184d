/*
 * Tests for the validation-failure collector. They cover how findings for one rule join into a
 * single failure, where each inspection stage cuts the rule sequence, the early return of lazy
 * mode, document-level rules, which summary list each profile reads, and the exact messages of
 * several area rules. clean_document and clean_summary build inputs on which the early rules pass.
 * The test-support failing summary and failing document supply inputs on which most rules fail.
 * Every result goes through the thin collect wrapper or a direct area call, and is checked by rule
 * id, order, message, object and failed_checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/support/failing_summaries.hpp"
#include "vellox_validation/validation/collector.hpp"

namespace vellox {
namespace {

using test::finding;

// Keeps rule ids in entry order, so tests can check whole sequences and prefixes, not just
// membership.
std::vector<std::string> ids(const ValidationFailures& failures) {
  std::vector<std::string> out;
  for (const ValidationFailure& f : failures.entries) out.push_back(f.rule_id);
  return out;
}

// Counts entries with this id, which separates "joined into one failure" (1), "one per source" (2)
// and "this profile does not read the list" (0).
std::size_t count_of(const ValidationFailures& failures, std::string_view rule_id) {
  return static_cast<std::size_t>(std::ranges::count_if(
      failures.entries, [&](const ValidationFailure& f) { return f.rule_id == rule_id; }));
}

// Returns a pointer into failures.entries, or nullptr when the id is absent. The pointer is only
// valid while that ValidationFailures object lives unchanged.
const ValidationFailure* first_of(const ValidationFailures& failures, std::string_view rule_id) {
  auto it = std::ranges::find_if(failures.entries, [&](const ValidationFailure& f) { return f.rule_id == rule_id; });
  return it == failures.entries.end() ? nullptr : &*it;
}

// A document that passes every document-level and metadata rule of `profile`.
PdfDocument clean_document(ValidationProfile profile) {
  // The catalog, its metadata stream and an XMP packet with both identification schemas and a
  // title are all set, so the metadata rules pass.
  PdfDocument d;
  d.catalog_present = true;
  d.catalog_metadata = CatalogMetadataStream{true, true, true, true, false};
  XmpMetadata x;
  x.pdfa_identification_present = x.pdfua_identification_present = x.dc_title_present = true;
  x.actual_encoding_is_utf8 = true;
  // For a profile with no PDF/A part, such as PDF/UA-1, value_or gives part "1". The conformance
  // likewise falls back to 'B', so the XMP still carries a PDF/A identification.
  x.pdfa_parts = {std::to_string(profile.pdfa_part().value_or(1))};
  x.pdfa_conformances = {std::string(1, profile.pdfa_conformance().value_or('B'))};
  x.pdfua_parts = {"1"};
  d.xmp = x;
  return d;
}

// A summary on which the header, trailer and structural rules pass.
InspectionSummary clean_summary() {
  // Fills only the header, trailer id and document-feature flags; every finding list stays empty.
  InspectionSummary s;
  s.header.has_valid_header = s.header.has_valid_pdfa23_header = s.header.has_binary_comment = true;
  s.header.last_trailer_id = "id";
  DocumentFeatureSummary& x = s.document_features;
  x.viewer_preferences_is_dictionary = true;
  x.display_doc_title = true;
  x.mark_info_is_dictionary = true;
  x.marked = true;
  x.struct_tree_root_present = x.struct_tree_root_valid = true;
  return s;
}

// Defaults to exhaustive mode with no stage. The stop-point tests treat a run with no stage as the
// full rule sequence they compare staged runs against.
ValidationFailures collect(const InspectionSummary& s, const PdfDocument& d, ValidationProfile profile,
                           ValidationMode mode = ValidationMode::Exhaustive,
                           std::optional<InspectionStage> stage = std::nullopt) {
  return collect_validation_failures(s, d, profile, mode, stage);
}

// ------------------------------------------------------------ joining

TEST(Joining, KeepsTheFirstMessageAndAnObjectOnlyWhenAllFindingsAgree) {
  // Each case expects one joined entry whose message is the first finding's text. The object
  // survives only when every finding has the same text and the same object. For example, a,a on
  // (5,0) keeps (5,0), but a,b,c on (5,0) or a,a on (5,0),(6,0) drop it.
  const PdfObjectId five{5, 0};
  struct Case {
    const char* name;
    std::vector<RuleFailure> findings;
    std::optional<PdfObjectId> object;
  };
  const Case cases[] = {
      {"different descriptions, same object", {finding("a", five), finding("b", five), finding("c", five)}, {}},
      {"same description, same object", {finding("a", five), finding("a", five)}, five},
      {"same description, different objects", {finding("a", five), finding("a", PdfObjectId{6, 0})}, {}},
      {"one finding without object", {finding("a")}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ValidationFailures failures;
    // Starting at 10 shows that joining adds the number of findings rather than overwriting. The
    // first case ends at 10 + 3 = 13.
    failures.failed_checks = 10;
    aggregate_failures(c.findings, "RULE-001", failures);
    ASSERT_EQ(failures.entries.size(), 1u);
    EXPECT_EQ(failures.entries[0].message, "a");
    EXPECT_EQ(failures.entries[0].object_id, c.object);
    EXPECT_EQ(failures.entries[0].category, FailureCategory::Conformance);
    EXPECT_EQ(failures.failed_checks, 10 + c.findings.size());
  }
}

// Both join forms must treat an empty list as "rule passed": no entry and no added check.
TEST(Joining, AnEmptyListPushesNothing) {
  ValidationFailures failures;
  aggregate_failures({}, "RULE-001", failures);
  aggregate_failures_with_location({}, "RULE-001", location_direct_profile, failures);
  EXPECT_TRUE(failures.is_empty());
  EXPECT_EQ(failures.failed_checks, 0u);
}

// The location label becomes "<label>: " before the message only when the first finding has no
// object. If the first finding has an object, the message stays bare and the object is kept. A
// nullopt location never adds a prefix.
TEST(Joining, LocationLabelPrefixesOnlyAFirstFindingWithoutObject) {
  struct Case {
    std::vector<RuleFailure> findings;
    std::optional<std::string_view> location;
    std::string message;
    std::optional<PdfObjectId> object;
  };
  const PdfObjectId nine{9, 0};
  // The third case shows that only the first finding decides the prefix. The later finding on
  // (9,0) does not stop it, but the differing texts still drop the object.
  const Case cases[] = {
      {{finding("bad profile")}, location_direct_profile, "direct profile: bad profile", {}},
      {{finding("bad profile", nine)}, location_direct_profile, "bad profile", nine},
      {{finding("bad space"), finding("other", nine)}, location_direct_devicen_space, "direct DeviceN space: bad space",
       {}},
      {{finding("bad profile")}, std::nullopt, "bad profile", {}},
  };
  for (const Case& c : cases) {
    ValidationFailures failures;
    aggregate_failures_with_location(c.findings, "RULE-001", c.location, failures);
    ASSERT_EQ(failures.entries.size(), 1u);
    EXPECT_EQ(failures.entries[0].message, c.message);
    EXPECT_EQ(failures.entries[0].object_id, c.object);
    EXPECT_EQ(failures.failed_checks, c.findings.size());
  }
}

// Runs the full collector, so the ICC and DeviceN colorant rules are checked with the labels they
// pass in. Ids keep the PDFA1B- prefix here even under PDF/A-2b; only finish_report rewrites the
// prefix.
TEST(Joining, ColourRulesUseTheirLocationLabels) {
  InspectionSummary s;
  s.icc_based.failures_pdfa2 = {finding("profile text")};
  s.icc_based.invalid_devicen_colorants = {finding("spot text")};
  ValidationFailures failures = collect(s, clean_document(ValidationProfile::PdfA2b), ValidationProfile::PdfA2b);
  ASSERT_NE(first_of(failures, "PDFA1B-ICCBASED-001"), nullptr);
  EXPECT_EQ(first_of(failures, "PDFA1B-ICCBASED-001")->message, "direct profile: profile text");
  EXPECT_EQ(first_of(failures, "PDFA1B-DEVICEN-COLORANTS-001")->message, "direct DeviceN space: spot text");
}

// ------------------------------------------------------------ stop points

struct StopCase {
  // Profile and stop stage of one case. Every case in the table sets the stage, which the trace
  // line relies on when it dereferences it.
  ValidationProfile profile;
  std::optional<InspectionStage> stage;
  // The first rule of the full sequence that the stage leaves out; empty
  // when the stage runs the whole sequence.
  std::string_view first_left_out;
};

// For each stage the staged ids must be a prefix of the full ids. first_left_out names the rule
// that follows that prefix in the full run. For example, PDF/A-2b at Content stops right before
// PDFA1B-ICCBASED-001, so that is full[staged.size()].
TEST(StopPoints, EachStageEndsTheSequenceBeforeTheRulesOfLaterStages) {
  using S = InspectionStage;
  const ValidationProfile a2b = ValidationProfile::PdfA2b;
  const ValidationProfile ua = ValidationProfile::PdfUa1;
  const StopCase cases[] = {
      {a2b, S::DocumentFeatures, ""},
      {a2b, S::Content, "PDFA1B-ICCBASED-001"},
      {a2b, S::IccBased, "PDFA1B-FORM-POSTSCRIPT-001"},
      {a2b, S::XObjects, "PDFA1B-EXTGSTATE-TR-001"},
      {a2b, S::Graphics, "PDFA1B-ANNOTATION-SUBTYPE-001"},
      {a2b, S::Annotations, "PDFA1B-WIDGET-ACTION-001"},
      {a2b, S::Actions, "PDFA1B-ACROFORM-NEED-APPEARANCES-001"},
      {a2b, S::Forms, "PDFA1B-PAGE-BOUNDARY-001"},
      {a2b, S::DocumentFeaturesComplete, "PDFA1B-UNICODE-NAME-001"},
      {a2b, S::StreamSafety, "PDFA1B-FONT-TYPE-001"},
      {a2b, S::UnicodeNames, "PDFA1B-FONT-TYPE-001"},
      {a2b, S::Complete, ""},
      {ua, S::DocumentFeatures, "PDFUA1-ARTIFACT-NESTED-001"},
      {ua, S::Content, "PDFUA1-LANGUAGE-TAG-001"},
      {ua, S::IccBased, ""},
      {ua, S::Annotations, "PDFUA1-TYPE0-CID-SYSTEM-INFO-001"},
      {ua, S::Actions, "PDFUA1-TYPE0-CID-SYSTEM-INFO-001"},
      {ua, S::Forms, "PDFUA1-TYPE0-CID-SYSTEM-INFO-001"},
      {ua, S::Complete, ""},
  };
  // The same failing inputs serve every case, so differences come only from profile and stage.
  const InspectionSummary s = test::failing_summary();
  const PdfDocument d = test::failing_document(true);
  for (const StopCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.profile.as_str() << " stage " << static_cast<int>(*c.stage));
    // The unstaged run is recomputed per case because the full sequence differs per profile.
    std::vector<std::string> full = ids(collect(s, d, c.profile));
    std::vector<std::string> staged = ids(collect(s, d, c.profile, ValidationMode::Exhaustive, c.stage));
    ASSERT_LE(staged.size(), full.size());
    // std::equal reads only staged.size() elements of full, which the ASSERT_LE just above
    // guarantees exist.
    EXPECT_TRUE(std::equal(staged.begin(), staged.end(), full.begin()));
    if (c.first_left_out.empty()) {
      EXPECT_EQ(staged.size(), full.size());
    } else {
      ASSERT_LT(staged.size(), full.size());
      // The first id the stage dropped must be the expected one. This pins the stage boundary to a
      // rule, not just to a count.
      EXPECT_EQ(full[staged.size()], c.first_left_out);
    }
  }
}

// With the header and document features clean, a lazy run that stops at DocumentFeatures must find
// nothing. Stopping one stage later at Content must find a failure, so the cut falls between them.
TEST(StopPoints, LazyPdfUaAtDocumentFeaturesEvaluatesOnlyTheEarlyRules) {
  // Every early rule passes; everything later would fail.
  InspectionSummary s = test::failing_summary();
  // clean_summary() builds a fresh summary on each call; only the part needed is copied over the
  // failing one.
  s.header = clean_summary().header;
  s.document_features = clean_summary().document_features;
  // The F/UF rule of the structure block also reads the action summary,
  // which a real run has not filled at this stage.
  s.actions = ActionSummary{};
  // A clean PDF/UA-1 document keeps the document-level and metadata rules from failing before any
  // stage rule runs.
  PdfDocument d = clean_document(ValidationProfile::PdfUa1);
  EXPECT_TRUE(collect(s, d, ValidationProfile::PdfUa1, ValidationMode::Lazy, InspectionStage::DocumentFeatures)
                  .is_empty());
  EXPECT_FALSE(collect(s, d, ValidationProfile::PdfUa1, ValidationMode::Lazy, InspectionStage::Content).is_empty());
}

// ------------------------------------------------------------ lazy mode

TEST(LazyMode, ReturnsAtTheFirstCheckPointWithAFailure) {
  // The header is made clean so that the catalog check point is the first with a failure. Lazy
  // mode then returns just that one id, while the exhaustive run on the same input yields more
  // than 100 entries.
  InspectionSummary s = test::failing_summary();
  s.header = clean_summary().header;
  PdfDocument d = test::failing_document(true);
  // Clearing encryption keeps an encryption failure out of the lazy result, leaving the catalog
  // rule as the first failure.
  d.encrypted = false;
  ValidationFailures lazy = collect(s, d, ValidationProfile::PdfA1b, ValidationMode::Lazy, InspectionStage::Complete);
  ValidationFailures full = collect(s, d, ValidationProfile::PdfA1b);
  EXPECT_EQ(ids(lazy), std::vector<std::string>{"PDFA1B-CATALOG-001"});
  EXPECT_GT(full.entries.size(), 100u);
}

TEST(LazyMode, FindsAFailureInTheLastAreaAndNothingInACleanDocument) {
  // Runs one PDF/A profile and PDF/UA-1 to show that both reach the font area, which lies late in
  // the sequence.
  for (ValidationProfile profile : {ValidationProfile::PdfA2u, ValidationProfile::PdfUa1}) {
    SCOPED_TRACE(profile.as_str());
    InspectionSummary s = clean_summary();
    const PdfDocument d = clean_document(profile);
    // A clean document and summary must give an empty lazy result even when all stages run.
    EXPECT_TRUE(collect(s, d, profile, ValidationMode::Lazy, InspectionStage::Complete).is_empty());
    // One unembedded-font finding is enough for lazy mode to report exactly one failure at
    // Complete.
    s.font_embedding.failures = {finding("font object 4 0", PdfObjectId{4, 0})};
    EXPECT_EQ(ids(collect(s, d, profile, ValidationMode::Lazy, InspectionStage::Complete)).size(), 1u);
    // The font rules wait for the font stage.
    EXPECT_TRUE(collect(s, d, profile, ValidationMode::Lazy, InspectionStage::Content).is_empty());
  }
}

// ------------------------------------------------------------ document-level rules

TEST(DocumentRules, UndecryptableContentReportsOnlyEncryption) {
  // When encrypted content cannot be read, only the encryption rule is reported, with one counted
  // check, in both modes. Even under PDF/A-3a it keeps the PDFA1B- id and the PDF/A-1b wording at
  // this level.
  const InspectionSummary s = test::failing_summary();
  PdfDocument d = test::failing_document(true);
  d.encrypted_content_unavailable = true;
  for (ValidationMode mode : {ValidationMode::Exhaustive, ValidationMode::Lazy}) {
    ValidationFailures failures = collect(s, d, ValidationProfile::PdfA3a, mode, std::nullopt);
    ASSERT_EQ(ids(failures), std::vector<std::string>{"PDFA1B-ENCRYPTION-001"});
    EXPECT_EQ(failures.entries[0].message, "PDF/A-1b does not permit encryption");
    EXPECT_EQ(failures.failed_checks, 1u);
  }
}

// When the content can be decrypted, encryption is reported alongside the other rules instead of
// replacing them. Here the catalog failure comes first. finish_report maps both ids to the PDFA2B-
// prefix but leaves the message text as is.
TEST(DocumentRules, DecryptableEncryptionIsReportedUnderTheProfilePrefixWithTheOtherRules) {
  PdfDocument d = clean_document(ValidationProfile::PdfA2b);
  d.encrypted = true;
  d.catalog_present = false;
  ValidationReport report =
      finish_report(collect(clean_summary(), d, ValidationProfile::PdfA2b), d, ValidationProfile::PdfA2b);
  ASSERT_EQ(report.failures.size(), 2u);
  EXPECT_EQ(report.failures[0].rule_id, "PDFA2B-CATALOG-001");
  EXPECT_EQ(report.failures[1].rule_id, "PDFA2B-ENCRYPTION-001");
  EXPECT_EQ(report.failures[1].message, "PDF/A-1b does not permit encryption");
}

TEST(DocumentRules, PdfUaEncryptionNeedsTheAccessibilityPermission) {
  struct Case {
    std::optional<std::uint64_t> permissions;
    bool fails;
  };
  // The first two values differ only in 0x200 (512), bit 10 counting from 1. The value with it set
  // passes, the one without fails, and a missing /P fails too.
  const Case cases[] = {{0xFFFFF2C4u | 512u, false}, {0xFFFFF0C4u, true}, {std::nullopt, true}};
  for (const Case& c : cases) {
    PdfDocument d = clean_document(ValidationProfile::PdfUa1);
    d.encrypted = true;
    d.encryption_permissions = c.permissions;
    // When the rule fails, this object becomes the failure's object_id.
    d.encryption_dictionary_object = PdfObjectId{40, 0};
    ValidationFailures failures = collect(clean_summary(), d, ValidationProfile::PdfUa1);
    const ValidationFailure* f = first_of(failures, "PDFUA1-ENCRYPTION-P-001");
    EXPECT_EQ(f != nullptr, c.fails);
    if (f) {
      EXPECT_EQ(f->object_id, (PdfObjectId{40, 0}));
      EXPECT_EQ(f->message, "an encrypted document must contain an encryption-dictionary /P entry with bit 10 set");
    }
  }
}

// Without XMP, the failures open with the schema rule and then the part rule, and the part rule
// carries the XMP object and the Metadata category. The title rule fires once. The language and
// part-prefix rules stay silent, as there is no packet to read them from.
TEST(DocumentRules, PdfUaWithoutXmp) {
  PdfDocument d = clean_document(ValidationProfile::PdfUa1);
  d.xmp.reset();
  d.xmp_object = PdfObjectId{2, 0};
  ValidationFailures failures = collect(clean_summary(), d, ValidationProfile::PdfUa1);
  std::vector<std::string> got = ids(failures);
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got[0], "PDFUA1-ID-SCHEMA-001");
  EXPECT_EQ(got[1], "PDFUA1-ID-PART-001");
  EXPECT_EQ(failures.entries[1].message, "XMP has no pdfuaid:part declaration");
  EXPECT_EQ(failures.entries[1].category, FailureCategory::Metadata);
  EXPECT_EQ(failures.entries[1].object_id, (PdfObjectId{2, 0}));
  EXPECT_EQ(count_of(failures, "PDFUA1-METADATA-TITLE-001"), 1u);
  EXPECT_EQ(count_of(failures, "PDFUA1-METADATA-LANGUAGE-001"), 0u);
  EXPECT_EQ(count_of(failures, "PDFUA1-ID-PART-PREFIX-001"), 0u);
}

TEST(DocumentRules, FormWithMarkedContentMustHaveOneSemanticParent) {
  struct Case {
    std::size_t references;
    bool contains_mcid;
    bool fails;
  };
  // Only a form that contains MCIDs and is referenced more than once fails. One reference with
  // MCIDs passes, and five references without MCIDs pass.
  for (const Case& c : {Case{2, true, true}, Case{1, true, false}, Case{5, false, false}}) {
    InspectionSummary s = clean_summary();
    // The map is keyed by the form's object id, which the failure reports as its object and prints
    // as "(12, 0)" in the message.
    s.content.form_xobjects[PdfObjectId{12, 0}] = content_support::FormXObjectUse{c.references, c.contains_mcid};
    ValidationFailures failures = collect(s, clean_document(ValidationProfile::PdfUa1), ValidationProfile::PdfUa1);
    const ValidationFailure* f = first_of(failures, "PDFUA1-FORM-STRUCTURE-001");
    ASSERT_EQ(f != nullptr, c.fails);
    if (f) {
      EXPECT_EQ(f->message,
                "Form XObject (12, 0) contains marked content with MCIDs and is referenced 2 times; its semantic "
                "parent is not unique");
      EXPECT_EQ(f->object_id, (PdfObjectId{12, 0}));
    }
  }
}

// The catalog list and the content list each produce their own entry for the same rule, two in
// all, instead of one joined failure.
TEST(DocumentRules, LanguageRuleAppearsOncePerSource) {
  InspectionSummary s = clean_summary();
  s.document_features.language_failures = {finding("document catalog /Lang is not an RFC 1766 language identifier")};
  s.content.language_failures = {finding("page 1 marked-content property list /Lang is not ...")};
  ValidationFailures failures = collect(s, clean_document(ValidationProfile::PdfA1a), ValidationProfile::PdfA1a);
  EXPECT_EQ(count_of(failures, "PDFA1A-LANG-001"), 2u);
  // The PDF/A-1 lists are not the PDF/A-2 ones.
  EXPECT_EQ(count_of(collect(s, clean_document(ValidationProfile::PdfA2a), ValidationProfile::PdfA2a),
                     "PDFA1A-LANG-001"),
            0u);
}

// Once the catalog has /Lang, the outline, text, form-field TU and metadata language rules report
// nothing. The tag rule still reports once.
TEST(DocumentRules, CatalogLanguageSwitchesOffThePdfUaLanguageRules) {
  InspectionSummary s = test::failing_summary();
  s.document_features.catalog_contains_lang = true;
  ValidationFailures failures = collect(s, test::failing_document(true), ValidationProfile::PdfUa1);
  EXPECT_EQ(count_of(failures, "PDFUA1-LANGUAGE-TAG-001"), 1u);
  for (std::string_view id : {"PDFUA1-OUTLINE-LANGUAGE-001", "PDFUA1-TEXT-LANGUAGE-001",
                              "PDFUA1-FORM-FIELD-TU-LANGUAGE-001", "PDFUA1-METADATA-LANGUAGE-001"}) {
    EXPECT_EQ(count_of(failures, id), 0u) << id;
  }
  // The tag findings of structure and content join into one failure.
  const ValidationFailure* tag = first_of(failures, "PDFUA1-LANGUAGE-TAG-001");
  // The joined message is the first finding's text, so findings from the document-features PDF/UA
  // list come first in the join.
  EXPECT_EQ(tag->message, "document_features.language_failures_pdfua1");
}

// ------------------------------------------------------------ list selection

struct SelectionCase {
  // reported_for lists the profiles, among PDF/A-1b, 2b and 3u, under which the filled list must
  // yield exactly one failure. Under the others it must yield none.
  const char* name;
  std::function<void(InspectionSummary&)> fill;
  std::string_view rule_id;
  std::vector<ValidationProfile::Value> reported_for;
};

// Each case fills exactly one list and runs all three profiles. This catches a rule reading the
// wrong profile's list, or reading a list under a profile that should ignore it.
TEST(ListSelection, EachProfileReadsItsOwnList) {
  using P = ValidationProfile;
  // Returns a fresh one-finding vector on (3,0) per call, so cases never share state.
  auto one = [] { return std::vector<RuleFailure>{finding("f", PdfObjectId{3, 0})}; };
  const SelectionCase cases[] = {
      {"ICC profiles, PDF/A-1", [&](InspectionSummary& s) { s.icc_based.failures = one(); }, "PDFA1B-ICCBASED-001",
       {P::PdfA1b}},
      {"ICC profiles, PDF/A-2/3", [&](InspectionSummary& s) { s.icc_based.failures_pdfa2 = one(); },
       "PDFA1B-ICCBASED-001", {P::PdfA2b, P::PdfA3u}},
      {"DeviceN size", [&](InspectionSummary& s) { s.icc_based.invalid_devicen_components_pdfa2 = one(); },
       "PDFA1B-DEVICEN-COMPONENTS-001", {P::PdfA2b, P::PdfA3u}},
      {"separations", [&](InspectionSummary& s) { s.icc_based.inconsistent_separations = one(); },
       "PDFA1B-SEPARATION-CONSISTENCY-001", {P::PdfA2b, P::PdfA3u}},
      {"font program subtype", [&](InspectionSummary& s) { s.font_embedding.invalid_font_file_subtypes = one(); },
       "PDFA1B-FONT-FILE-SUBTYPE-001", {P::PdfA1b}},
      {"CMap embedding", [&](InspectionSummary& s) { s.font_embedding.unembedded_cmaps = one(); },
       "PDFA1B-CMAP-EMBEDDING-001", {P::PdfA2b, P::PdfA3u}},
      {"predefined CMap embedding", [&](InspectionSummary& s) { s.font_embedding.unembedded_predefined_cmaps = one(); },
       "PDFA1B-CMAP-EMBEDDING-001", {P::PdfA1b}},
      {"notdef", [&](InspectionSummary& s) { s.font_embedding.notdef_glyphs = one(); }, "PDFA1B-NOTDEF-GLYPH-001",
       {P::PdfA2b, P::PdfA3u}},
      {"unicode values", [&](InspectionSummary& s) { s.font_embedding.invalid_unicode_values = one(); },
       "PDFA1B-UNICODE-VALUE-001", {P::PdfA3u}},
      {"unicode mapping", [&](InspectionSummary& s) { s.font_embedding.invalid_unicode_mappings = one(); },
       "PDFA1A-UNICODE-MAPPING-001", {P::PdfA3u}},
      {"annotation subtype, PDF/A-2/3",
       [&](InspectionSummary& s) { s.annotations.invalid_subtypes_pdfa2 = one(); }, "PDFA1B-ANNOTATION-SUBTYPE-001",
       {P::PdfA2b, P::PdfA3u}},
      {"annotation colour without output intent", [&](InspectionSummary& s) { s.annotations.color_uses = one(); },
       "PDFA1B-ANNOTATION-COLOR-001", {P::PdfA1b}},
      {"action types", [&](InspectionSummary& s) { s.actions.invalid_action_types = one(); },
       "PDFA1B-ACTION-TYPE-001", {P::PdfA1b}},
      {"page additional actions", [&](InspectionSummary& s) { s.actions.pages_with_additional_actions = one(); },
       "PDFA1B-PAGE-ADDITIONAL-ACTIONS-001", {P::PdfA2b, P::PdfA3u}},
      {"blend modes, PDF/A-1", [&](InspectionSummary& s) { s.graphics.blend_modes = one(); },
       "PDFA1B-EXTGSTATE-BLEND-MODE-001", {P::PdfA1b}},
      {"image depth, PDF/A-2/3", [&](InspectionSummary& s) { s.xobjects.image_bits_per_component_pdfa2 = one(); },
       "PDFA1B-IMAGE-BPC-001", {P::PdfA2b, P::PdfA3u}},
      {"embedded PDF/A files", [&](InspectionSummary& s) { s.document_features.embedded_files_not_pdfa = one(); },
       "PDFA1B-EMBEDDED-FILE-PDFA-001", {P::PdfA2b}},
      {"MIME types", [&](InspectionSummary& s) { s.document_features.embedded_files_with_invalid_mime = one(); },
       "PDFA1B-EMBEDDED-FILE-MIME-001", {P::PdfA3u}},
      {"glyph names", [&](InspectionSummary& s) { s.unicode_names.failures = one(); }, "PDFA1B-UNICODE-NAME-001",
       {P::PdfA2b, P::PdfA3u}},
      {"embedded files, PDF/A-1", [&](InspectionSummary& s) { s.actions.file_specs_with_embedded_files = one(); },
       "PDFA1B-FILE-SPEC-EMBEDDED-FILE-001", {P::PdfA1b}},
  };
  for (const SelectionCase& c : cases) {
    for (P::Value profile : {P::PdfA1b, P::PdfA2b, P::PdfA3u}) {
      SCOPED_TRACE(testing::Message() << c.name << " under " << ValidationProfile(profile).as_str());
      InspectionSummary s = clean_summary();
      c.fill(s);
      // Membership in reported_for decides whether 1 or 0 failures are expected.
      bool expected = std::ranges::find(c.reported_for, profile) != c.reported_for.end();
      EXPECT_EQ(count_of(collect(s, clean_document(profile), profile), c.rule_id), expected ? 1u : 0u);
    }
  }
}

// A finding listed both as a mapping failure and as a Type 3 exemption is dropped under PDF/A-2a.
// Under PDF/A-1a, which the exemption list does not affect, it is still reported.
TEST(ListSelection, TypeThreeExemptionsLeaveTheUnicodeMappingRuleOfPdfA2And3) {
  InspectionSummary s = clean_summary();
  const RuleFailure exempt = finding("font object 5 0 uses a Type 3 glyph without a mapping", PdfObjectId{5, 0});
  s.font_embedding.invalid_unicode_mappings = {exempt};
  s.font_embedding.unicode_mapping_type3_exemptions = {exempt};
  EXPECT_EQ(count_of(collect(s, clean_document(ValidationProfile::PdfA2a), ValidationProfile::PdfA2a),
                     "PDFA1A-UNICODE-MAPPING-001"),
            0u);
  EXPECT_EQ(count_of(collect(s, clean_document(ValidationProfile::PdfA1a), ValidationProfile::PdfA1a),
                     "PDFA1A-UNICODE-MAPPING-001"),
            1u);
}

// The TrueType list names (9,0) and the Type 1 list names (4,0), yet the joined message comes from
// (4,0). This shows the findings are ordered by object before joining. The differing objects drop
// object_id, and both findings count as checks.
TEST(ListSelection, PdfUaGlyphPresenceJoinsBothFontKindsSortedByObject) {
  InspectionSummary s = clean_summary();
  s.font_embedding.missing_truetype_glyphs = {finding("font object 9 0 misses a glyph", PdfObjectId{9, 0})};
  s.font_embedding.missing_type1_glyphs = {finding("font object 4 0 misses a glyph", PdfObjectId{4, 0})};
  ValidationFailures failures = collect(s, clean_document(ValidationProfile::PdfUa1), ValidationProfile::PdfUa1);
  const ValidationFailure* f = first_of(failures, "PDFUA1-FONT-GLYPH-PRESENCE-001");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->message, "font object 4 0 misses a glyph");
  EXPECT_EQ(f->object_id, std::nullopt);
  EXPECT_EQ(failures.failed_checks, 2u);
}

// ------------------------------------------------------------ area messages

TEST(AreaRules, OutputIntentsAndDeviceColours) {
  // Calls the output-intent area directly. Per-profile descriptions join with "; " into the first
  // failure, which has no object. The identity failure points at the catalog reference.
  PdfDocument d = test::failing_document(true);
  ValidationFailures failures;
  icc_based::validate_output_intents(ValidationProfile::PdfA2b, d, failures);
  ASSERT_EQ(ids(failures), (std::vector<std::string>{"PDFA1B-OUTPUTINTENT-001", "PDFA1B-OUTPUTINTENT-IDENTITY-001",
                                                     "PDFA1B-OUTPUTINTENT-PROFILE-REF-001"}));
  EXPECT_EQ(failures.entries[0].message,
            "20 0: ICC output profile has class \"scnr\", colour space \"RGB \", and version 2.0; 21 0: could not "
            "decode the profile");
  EXPECT_EQ(failures.entries[0].object_id, std::nullopt);
  EXPECT_EQ(failures.entries[1].message,
            "output intents reference different indirect destination profiles: 20 0 and 21 0");
  EXPECT_EQ(failures.entries[1].object_id, d.catalog_reference);

  // The last PDF/A intent decides the output colour space.
  EXPECT_EQ(icc_based::pdfa_output_color_space(d.output_intents_summary), std::nullopt);
  std::swap(d.output_intents_summary.entries[0], d.output_intents_summary.entries[1]);
  EXPECT_EQ(icc_based::pdfa_output_color_space(d.output_intents_summary), "RGB ");

  // A non-empty context string marks that device space as used; the text is quoted in the message.
  IccBasedSummary icc;
  icc.device_rgb_context = "page 1/DeviceRGB";
  icc.device_cmyk_context = "page 2/DeviceCMYK";
  icc.device_gray_context = "content default DeviceGray";
  ValidationFailures device;
  // With an RGB output space only DeviceCMYK is reported, although a gray context is also set.
  // With no output space, all three device spaces fail, in RGB, CMYK, Gray order.
  icc_based::validate_device_color_spaces(std::string("RGB "), icc, device);
  ASSERT_EQ(ids(device), std::vector<std::string>{"PDFA1B-DEVICE-CMYK-001"});
  EXPECT_EQ(device.entries[0].message,
            "DeviceCMYK is selected in page 2/DeviceCMYK, but the PDF/A-1 output colour space is Some(\"RGB \")");
  ValidationFailures none;
  icc_based::validate_device_color_spaces(std::nullopt, icc, none);
  EXPECT_EQ(ids(none), (std::vector<std::string>{"PDFA1B-DEVICE-RGB-001", "PDFA1B-DEVICE-CMYK-001",
                                                  "PDFA1B-DEVICE-GRAY-001"}));
  EXPECT_EQ(none.entries[0].message,
            "DeviceRGB is selected in page 1/DeviceRGB, but the PDF/A-1 output colour space is None");
}

// Under PDF/A-2b the OPI finding joins into the PostScript form rule and supplies its message, and
// the separate OPI rule stays silent. Under PDF/A-1b both rules report.
TEST(AreaRules, JoinedListsFromTwoSourcesBecomeOneFailureOrTwo) {
  InspectionSummary s = clean_summary();
  s.xobjects.form_opi = {finding("Form dictionary contains /OPI", PdfObjectId{6, 0})};
  s.xobjects.form_postscript = {finding("Form dictionary contains /PS or /Subtype2 /PS", PdfObjectId{6, 0})};
  ValidationFailures a2 = collect(s, clean_document(ValidationProfile::PdfA2b), ValidationProfile::PdfA2b);
  EXPECT_EQ(count_of(a2, "PDFA1B-FORM-POSTSCRIPT-001"), 1u);
  EXPECT_EQ(count_of(a2, "PDFA1B-XOBJECT-OPI-001"), 0u);
  EXPECT_EQ(first_of(a2, "PDFA1B-FORM-POSTSCRIPT-001")->message, "Form dictionary contains /OPI");
  ValidationFailures a1 = collect(s, clean_document(ValidationProfile::PdfA1b), ValidationProfile::PdfA1b);
  EXPECT_EQ(count_of(a1, "PDFA1B-FORM-POSTSCRIPT-001"), 1u);
  EXPECT_EQ(count_of(a1, "PDFA1B-XOBJECT-OPI-001"), 1u);

  // File specs lacking /F or /UF from the document-feature and action sources stay two separate
  // failures under PDF/A-3b.
  s = clean_summary();
  s.document_features.file_specs_missing_f_or_uf = {finding("embedded-file file-spec dictionary lacks /F or /UF")};
  s.actions.file_specs_missing_f_or_uf = {finding("catalog /OpenAction /F embedded-file file-spec dictionary lacks /F or /UF")};
  EXPECT_EQ(count_of(collect(s, clean_document(ValidationProfile::PdfA3b), ValidationProfile::PdfA3b),
                     "PDFA1B-FILE-SPEC-F-AND-UF-001"),
            2u);
}

// The font-embedding message adds a fixed prefix to the finding text and keeps its object.
TEST(AreaRules, FontEmbeddingAndContentOperatorMessages) {
  InspectionSummary s = clean_summary();
  s.font_embedding.failures = {finding("font object 12 0", PdfObjectId{12, 0})};
  s.content.undefined_operators = {{"foo", "page 1"}, {"bar", "page 2/XObject /Fm0"}};
  ValidationFailures failures = collect(s, clean_document(ValidationProfile::PdfA1b), ValidationProfile::PdfA1b);
  EXPECT_EQ(first_of(failures, "PDFA1B-FONT-EMBEDDING-001")->message, "font program is not embedded for font object 12 0");
  EXPECT_EQ(first_of(failures, "PDFA1B-FONT-EMBEDDING-001")->object_id, (PdfObjectId{12, 0}));
  // Undefined operators are listed as "context: operator" joined with "; ". The page 2 entry comes
  // before the page 1 entry, the reverse of the input order.
  EXPECT_EQ(first_of(failures, "PDFA1B-CONTENT-OPERATOR-001")->message,
            "content uses operators not defined by PDF 1.4: page 2/XObject /Fm0: bar; page 1: foo");
}

}  // namespace
}  // namespace vellox
