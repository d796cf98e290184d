/*
 * Runs document_features::inspect on small documents built with test::PdfBuilder and checks which
 * catalog, page, optional-content, permission, signature and embedded-file findings it records
 * under each validation profile. Each test edits numbered objects of test::minimal_document and
 * calls the local inspect helper. That helper prepares the bytes for one profile and takes the
 * feature demand from the same profile. The tests then compare finding descriptions and object ids
 * in report order. Embedded PDF streams are judged through an EmbeddedPdfValidator callback whose
 * calls, results and errors are traced. The last test runs the full validation pipeline on nested
 * embedded documents.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/prepared_document.hpp"
#include "vellox_validation/structure/catalog_features.hpp"
#include "vellox_validation/structure/document_features.hpp"
#include "vellox_validation/validation/pipeline.hpp"

namespace vellox {
namespace {

std::string ref(int number) { return std::to_string(number) + " 0 R"; }

// Keeps only the descriptions, in report order, so whole finding lists can be compared with
// EXPECT_EQ against literal vectors.
std::vector<std::string> descriptions(const std::vector<RuleFailure>& findings) {
  std::vector<std::string> out;
  for (const auto& finding : findings) out.push_back(finding.description);
  return out;
}

// Prepares the builder's bytes for `profile` and asks for exactly the features that profile
// demands, so one builder inspected under two profiles shows which checks each profile turns on;
// the default validator is an empty callback.
Result<DocumentFeatureSummary> inspect(const test::PdfBuilder& builder, ValidationProfile profile,
                                       const EmbeddedPdfValidator& validator = {}) {
  test::PreparedDocument prepared(builder, profile);
  return document_features::inspect(prepared.context(), FeatureDemand::for_profile(profile), validator);
}

TEST(DocumentFeatures, CatalogFactsAlwaysRecorded) {
  auto builder = test::minimal_document();
  // The viewer preferences are an indirect object, so the summary must report this object's number
  // with generation 0.
  int preferences = builder.add("<< /DisplayDocTitle true >>");
  // The /OCGs and /Names arrays are empty, yet both presence flags below are expected true, so the
  // flags follow the keys rather than any entries.
  builder.set(1, "<< /Type /Catalog /Pages 2 0 R /ViewerPreferences " + ref(preferences) +
                     " /OCProperties << /OCGs [] >> /Names << /EmbeddedFiles << /Names [] >> >> >>");
  auto summary = inspect(builder, ValidationProfile::PdfA1b);
  ASSERT_TRUE(summary) << summary.error().to_string();
  EXPECT_TRUE(summary->viewer_preferences_is_dictionary);
  EXPECT_EQ(summary->display_doc_title, true);
  EXPECT_EQ(summary->viewer_preferences_object_id, (PdfObjectId{static_cast<std::uint32_t>(preferences), 0}));
  EXPECT_TRUE(summary->contains_optional_content);
  EXPECT_TRUE(summary->contains_embedded_files_name);

  // A catalog without these keys under another profile: the facts are still filled in, and
  // display_doc_title stays unset rather than false.
  auto plain = inspect(test::minimal_document(), ValidationProfile::PdfUa1);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->viewer_preferences_is_dictionary);
  EXPECT_EQ(plain->display_doc_title, std::nullopt);
  EXPECT_FALSE(plain->contains_optional_content);
}

TEST(DocumentFeatures, PageBoundariesAndPresentationSteps) {
  auto builder = test::minimal_document(3);
  // The root's box is inherited by every page that has none of its own.
  builder.set(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /CropBox [0 0 2 800] >>");
  // Page 1 (object 3): a MediaBox 2 units wide is flagged, while its own 14400 by 14400 CropBox,
  // which replaces the root's, is not.
  builder.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 2 800] /CropBox [0 0 14400 14400] >>");
  // Page 2 inherits the root's narrow CropBox and has a TrimBox of only three numbers; an empty
  // /PresSteps dictionary still counts.
  builder.set(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /TrimBox [0 0 612] /PresSteps << >> >>");
  // Page 3: a MediaBox 3 wide (13.5 − 10.5) and 10 high passes, the inherited CropBox fails, and
  // an ArtBox that is a name rather than an array fails.
  builder.set(5, "<< /Type /Page /Parent 2 0 R /MediaBox [10.5 10 13.5 20] /ArtBox /Big >>");
  auto summary = inspect(builder, ValidationProfile::PdfA2b);
  ASSERT_TRUE(summary) << summary.error().to_string();
  // Findings come page by page, and within a page in the box order shown here.
  EXPECT_EQ(descriptions(summary->invalid_page_boundaries),
            (std::vector<std::string>{"page 1 has an invalid /MediaBox size", "page 2 has an invalid /CropBox size",
                                      "page 2 has an invalid /TrimBox size", "page 3 has an invalid /CropBox size",
                                      "page 3 has an invalid /ArtBox size"}));
  // Page findings carry the page object's id, so page 1 maps to object 3.
  EXPECT_EQ(summary->invalid_page_boundaries.front().object_id, (PdfObjectId{3, 0}));
  EXPECT_EQ(descriptions(summary->pages_with_pres_steps), (std::vector<std::string>{"page 2 contains /PresSteps"}));

  // PDF/A-1 does not ask for these checks.
  auto pdfa1 = inspect(builder, ValidationProfile::PdfA1b);
  ASSERT_TRUE(pdfa1);
  EXPECT_TRUE(pdfa1->invalid_page_boundaries.empty());
}

TEST(DocumentFeatures, OptionalContentConfigurations) {
  auto builder = test::minimal_document();
  int group_a = builder.add("<< /Type /OCG /Name (A) >>");
  int group_b = builder.add("<< /Type /OCG /Name (B) >>");
  // An /Order that contains itself must not loop.
  int order = builder.add("[" + ref(group_a) + " [(label) " + ref(group_b) + "] 6 0 R]");
  // Configuration 0 is /D, which has no /Name; configurations 1 and 2 are the /Configs entries in
  // order, and they share one name that contains quotes.
  builder.set(1, "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [" + ref(group_a) + " " + ref(group_b) +
                     "] /D << /Order " + ref(order) + " >> /Configs [<< /Name (Print \"x\") /AS [] /Order [" +
                     ref(group_a) + "] >> << /Name (Print \"x\") >>] >> >>");
  // Guards the literal "6 0 R" written into the array above: it only refers back to the array if
  // the builder gave it number 6.
  ASSERT_EQ(order, 6);
  auto summary = inspect(builder, ValidationProfile::PdfA2b);
  ASSERT_TRUE(summary) << summary.error().to_string();
  EXPECT_EQ(descriptions(summary->optional_content_missing_names),
            (std::vector<std::string>{"optional-content configuration 0 has no nonempty /Name"}));
  // The duplicate is reported on the later entry, and the quotes inside the name are
  // backslash-escaped in the description.
  EXPECT_EQ(descriptions(summary->optional_content_duplicate_names),
            (std::vector<std::string>{"optional-content configuration 2 duplicates /Name \"Print \\\"x\\\"\""}));
  EXPECT_EQ(descriptions(summary->optional_content_as_entries),
            (std::vector<std::string>{"optional-content configuration 1 contains /AS"}));
  // Only configuration 1 is flagged because its /Order lists A but not B. The self-referencing /D
  // order still covers both groups, and configuration 2, which has no /Order, is not flagged.
  EXPECT_EQ(descriptions(summary->optional_content_invalid_orders),
            (std::vector<std::string>{"optional-content configuration 1 /Order omits an OCG"}));
  // /D is a direct dictionary inside the catalog, so this finding has no object id.
  EXPECT_EQ(summary->optional_content_missing_names.front().object_id, std::nullopt);

  // PDF/UA-1 asks only for names and /AS.
  auto pdfua = inspect(builder, ValidationProfile::PdfUa1);
  ASSERT_TRUE(pdfua);
  EXPECT_EQ(pdfua->optional_content_missing_names.size(), 1u);
  // The same builder that yields duplicate and /Order findings under PDF/A-2b yields none here,
  // because those checks are not demanded.
  EXPECT_TRUE(pdfua->optional_content_duplicate_names.empty());
  EXPECT_TRUE(pdfua->optional_content_invalid_orders.empty());
}

TEST(DocumentFeatures, CatalogEntriesPermissionsAndSignatureReferences) {
  struct Case {
    std::string catalog_entries;
    std::vector<std::string> findings;
  };
  // /NeedsRendering passes when false or null but is flagged for true and for a number.
  // /Requirements and /AlternatePresentations are flagged even when empty. Extra /Perms keys give
  // one finding, not one per key.
  const std::vector<Case> cases = {
      {"/NeedsRendering false /Perms << /DocMDP 9 0 R /UR3 9 0 R >>", {}},
      {"/NeedsRendering null", {}},
      {"/NeedsRendering true", {"document catalog contains a non-false /NeedsRendering value"}},
      {"/NeedsRendering 1", {"document catalog contains a non-false /NeedsRendering value"}},
      {"/Requirements []", {"document catalog contains /Requirements"}},
      {"/Names << /AlternatePresentations << >> >>", {"document name dictionary contains /AlternatePresentations"}},
      {"/Perms << /DocMDP 9 0 R /UR3 9 0 R /UR 9 0 R /X 1 >>",
       {"permissions dictionary contains a key other than /UR3 or /DocMDP"}},
      {"/AcroForm << /Fields [] /XFA 9 0 R >>", {"the catalog AcroForm contains /XFA"}},
  };
  for (const Case& c : cases) {
    // Tags any failure with the catalog text of the case being checked.
    SCOPED_TRACE(c.catalog_entries);
    auto builder = test::minimal_document();
    builder.set(1, "<< /Type /Catalog /Pages 2 0 R " + c.catalog_entries + " >>");
    auto summary = inspect(builder, ValidationProfile::PdfA2b);
    ASSERT_TRUE(summary);
    // The five lists are joined in a fixed order, so each case compares against one flat vector of
    // at most one description.
    EXPECT_EQ(descriptions(concatenated(summary->catalog_with_needs_rendering, summary->catalog_with_requirements,
                                        summary->catalog_with_alternate_presentations,
                                        summary->permissions_with_invalid_keys, summary->acro_forms_with_xfa)),
              c.findings);
  }

  // With DocMDP, a signature reference may not carry a digest.
  auto builder = test::minimal_document();
  int reference = builder.add("<< /TransformMethod /DocMDP /DigestMethod /MD5 >>");
  // Three /Reference entries: the indirect one with /DigestMethod, a direct one with /DigestValue,
  // and an empty one that must not be reported.
  int signature = builder.add("<< /Type /Sig /Reference [" + ref(reference) + " << /DigestValue (x) >> << >>] >>");
  builder.set(1, "<< /Type /Catalog /Pages 2 0 R /Perms << /DocMDP " + ref(signature) + " >> >>");
  auto summary = inspect(builder, ValidationProfile::PdfA2b);
  ASSERT_TRUE(summary);
  ASSERT_EQ(summary->signature_refs_with_digest_keys.size(), 2u);
  EXPECT_EQ(summary->signature_refs_with_digest_keys[0].object_id, (PdfObjectId{static_cast<std::uint32_t>(reference), 0}));
  // The direct reference dictionary has no id of its own, so its finding carries the id of the
  // signature holding it.
  EXPECT_EQ(summary->signature_refs_with_digest_keys[1].object_id, (PdfObjectId{static_cast<std::uint32_t>(signature), 0}));
}

TEST(DocumentFeatures, MimeTypes) {
  // Type and subtype may contain letters, '+', '_', '.' and '-'.
  for (std::string_view good : {"application/pdf", "text/plain", "application/vnd.ms-excel", "a+b/c_d.e-f"}) {
    EXPECT_TRUE(catalog_features::is_mime_type(good)) << good;
  }
  // Rejected: no slash, an empty type or subtype, a second slash, a space, the empty string, and
  // bytes above 0x7F.
  for (std::string_view bad : {"pdf", "application/", "/pdf", "text/plain/x", "text/pl ain", "", "app\xC3\xA9/x"}) {
    EXPECT_FALSE(catalog_features::is_mime_type(bad)) << bad;
  }
}

// An embedded-file spec /F (and /UF) naming `stream`.
std::string file_spec(int stream, std::string extra = "/F (a.pdf) /UF (a.pdf)") {
  // Both /EF keys point at the same stream, so every spec built here gives two references to one
  // stream.
  return "<< /Type /Filespec " + extra + " /EF << /F " + ref(stream) + " /UF " + ref(stream) + " >> >>";
}

TEST(DocumentFeatures, EmbeddedFilesNameTreeAndSpecs) {
  auto builder = test::minimal_document();
  // #2F is the PDF name escape for '/', so this Subtype reads application/pdf and passes the MIME
  // check, unlike /pdf below.
  int stream = builder.add_stream("/Type /EmbeddedFile /Subtype /application#2Fpdf", "not a pdf");
  // /F is empty but /UF is not, and /AFRelationship is set.
  int named = builder.add(file_spec(stream, "/F () /UF (a.pdf) /AFRelationship /Data"));
  int bad_mime = builder.add_stream("/Type /EmbeddedFile /Subtype /pdf", "%PDF-1.4");
  // No /F, /UF or /AFRelationship, and not listed in the name tree.
  int unnamed = builder.add("<< /Type /Filespec /EF << /F " + ref(bad_mime) + " >> >>");
  // A name-tree node that is its own kid is walked once.
  int node = builder.add("<< /Kids [" + std::to_string(named + 3) + " 0 R] /Names [(a) " + ref(named) + "] >>");
  // add numbers objects one after another (named, bad_mime, unnamed, node), so the kid reference
  // written before the node existed points at the node itself.
  ASSERT_EQ(node, named + 3);
  builder.set(1, "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles " + ref(node) + " >> >>");
  // The page /AF array associates the named spec with page 1 (object 3).
  builder.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /AF [" + ref(named) + "] >>");

  auto pdfua = inspect(builder, ValidationProfile::PdfUa1);
  ASSERT_TRUE(pdfua) << pdfua.error().to_string();
  // The name tree and the object pass each report the named file spec.
  EXPECT_EQ(pdfua->file_specs_missing_or_empty_f_or_uf.size(), 3u);
  EXPECT_EQ(pdfua->file_specs_missing_or_empty_f_or_uf.front().description,
            "embedded-file specification is missing or has an empty /F or /UF");

  auto pdfa1 = inspect(builder, ValidationProfile::PdfA1b);
  ASSERT_TRUE(pdfa1);
  // One finding even though the node lists itself as a kid; unnamed is outside the tree and is not
  // reported.
  EXPECT_EQ(descriptions(pdfa1->file_specs_with_embedded_files),
            (std::vector<std::string>{"file specification in the EmbeddedFiles name tree contains an EF entry"}));

  auto pdfa3 = inspect(builder, ValidationProfile::PdfA3b);
  ASSERT_TRUE(pdfa3) << pdfa3.error().to_string();
  const PdfObjectId unnamed_id{static_cast<std::uint32_t>(unnamed), 0};
  // The named spec has an empty /F but a /UF, so this check does not flag it, unlike the
  // missing-or-empty check under PDF/UA-1.
  EXPECT_EQ(descriptions(pdfa3->file_specs_missing_f_or_uf),
            (std::vector<std::string>{"embedded-file specification is missing /F or /UF"}));
  EXPECT_EQ(pdfa3->file_specs_missing_f_or_uf.front().object_id, unnamed_id);
  // Only the bad_mime stream fails, because the named spec's stream has a valid escaped Subtype.
  EXPECT_EQ(descriptions(pdfa3->embedded_files_with_invalid_mime),
            (std::vector<std::string>{"embedded-file stream /F has no valid MIME /Subtype"}));
  // The single finding is the unnamed spec, since the named spec's /Data satisfies the check.
  EXPECT_EQ(descriptions(pdfa3->file_specs_missing_af_relationship),
            (std::vector<std::string>{"associated-file specification is missing /AFRelationship"}));
  // Associated from the page's /AF: only the other one is unassociated.
  ASSERT_EQ(pdfa3->file_specs_not_associated.size(), 1u);
  EXPECT_EQ(pdfa3->file_specs_not_associated.front().object_id, unnamed_id);
  EXPECT_TRUE(pdfa3->embedded_files_not_pdfa.empty());
}

TEST(DocumentFeatures, EmbeddedPdfIsJudgedOncePerStream) {
  auto builder = test::minimal_document();
  // Neither stream has a /Subtype; the callback below only ever receives this stream's bytes, so
  // the jpeg stream is never handed to it.
  int pdf = builder.add_stream("/Type /EmbeddedFile", "%PDF-1.7 embedded");
  int jpeg = builder.add_stream("/Type /EmbeddedFile", "\xFF\xD8\xFF\xE0");
  builder.add(file_spec(pdf));
  builder.add(file_spec(pdf));
  builder.add(file_spec(jpeg));

  std::vector<ValidationProfile> calls;
  bool answer = false;
  // Records each profile the callback is asked about and returns `answer`, so one builder can run
  // against a rejecting and then an accepting validator.
  EmbeddedPdfValidator validator = [&](std::span<const std::uint8_t> bytes, ValidationProfile profile) -> Result<bool> {
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "%PDF-1.7 embedded");
    calls.push_back(profile);
    return answer;
  };
  auto rejected = inspect(builder, ValidationProfile::PdfA2b, validator);
  ASSERT_TRUE(rejected) << rejected.error().to_string();
  // Two file specs, two keys each, one stream: one run per profile.
  EXPECT_EQ(calls, (std::vector<ValidationProfile>{ValidationProfile::PdfA1b, ValidationProfile::PdfA2b}));
  // Every stream reference is reported: two keys on each of the two pdf specs plus the jpeg spec's
  // two keys give 6.
  EXPECT_EQ(rejected->embedded_files_not_pdfa.size(), 6u);

  calls.clear();
  answer = true;
  auto accepted = inspect(builder, ValidationProfile::PdfA2b, validator);
  ASSERT_TRUE(accepted);
  // Acceptance under PDF/A-1b ends the search, so PDF/A-2b is never asked.
  EXPECT_EQ(calls, (std::vector<ValidationProfile>{ValidationProfile::PdfA1b}));
  // Only the JPEG's two keys remain.
  EXPECT_EQ(descriptions(accepted->embedded_files_not_pdfa),
            (std::vector<std::string>{"embedded-file stream /F is not a valid PDF/A-1 or PDF/A-2 document",
                                      "embedded-file stream /UF is not a valid PDF/A-1 or PDF/A-2 document"}));

  // A limit met by the nested run ends this one.
  EmbeddedPdfValidator failing = [](std::span<const std::uint8_t>, ValidationProfile) -> Result<bool> {
    // An error from the callback comes back from inspect with its kind kept, instead of becoming a
    // finding.
    return std::unexpected(PdfError::too_many_objects(10, 5));
  };
  auto stopped = inspect(builder, ValidationProfile::PdfA2b, failing);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().kind(), PdfErrorKind::TooManyObjects);
}

TEST(DocumentFeatures, EmbeddedFileOverTheDecodeLimitEndsTheRun) {
  auto builder = test::minimal_document();
  int big = builder.add_stream("/Type /EmbeddedFile", std::string(200, '%'));
  builder.add(file_spec(big));
  SafetyLimits limits;
  // The 200-byte stream exceeds this 100-byte cap on decoded size.
  limits.max_decoded_stream_size = 100;
  test::PreparedDocument prepared(builder, ValidationProfile::PdfA2b, limits);
  auto summary = document_features::inspect(prepared.context(), FeatureDemand::for_profile(ValidationProfile::PdfA2b));
  ASSERT_FALSE(summary);
  // Going over the limit fails the whole inspection rather than being recorded as a finding.
  EXPECT_EQ(summary.error().kind(), PdfErrorKind::ContentDecodeLimit);
}

// A document embedding `inner` (as a PDF file) under two keys of each of
// two file specs.
test::PdfBuilder embedding(const std::string& inner) {
  // Both specs' /F and /UF name the one stream, so the inner document is stored once.
  auto builder = test::minimal_document();
  int stream = builder.add_stream("/Type /EmbeddedFile /Subtype /application#2Fpdf", inner);
  builder.add(file_spec(stream));
  builder.add(file_spec(stream));
  return builder;
}

TEST(DocumentFeatures, NestedEmbeddedPdfsThroughThePipeline) {
  // Three levels of embedded PDF files, each embedding the level below twice
  // through two file specs: the run opens the first level only.
  std::string level = test::minimal_document().build();
  // Each pass wraps the previous bytes, so the final document holds three nested embedded levels
  // around the minimal document.
  for (int i = 0; i < 3; ++i) level = embedding(level).build();
  ValidationOptions options;
  options.profile = ValidationProfile::PdfA2b;
  std::vector<std::uint8_t> bytes(level.begin(), level.end());
  // Exhaustive mode collects every failure, so the embedded-file rule can be looked up by its id.
  auto report = validate_bytes_with_mode(bytes, options.profile, options, ValidationMode::Exhaustive);
  ASSERT_TRUE(report) << report.error().to_string();
  bool reported = false;
  for (const auto& failure : report->failures) {
    if (failure.rule_id == "PDFA2B-EMBEDDED-FILE-PDFA-001") reported = true;
  }
  EXPECT_TRUE(reported);

  auto lazy = validate_bytes_lazy(bytes, options.profile, options);
  ASSERT_TRUE(lazy);
  // The lazy path must reach the same non-compliant verdict.
  EXPECT_FALSE(lazy->is_compliant);
}

}  // namespace
}  // namespace vellox
