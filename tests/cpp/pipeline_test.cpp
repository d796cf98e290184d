/*
 * Tests for the validation pipeline entry points: reading input files under a size limit, choosing
 * the profile declared in XMP, and the inspection plan for each profile and how content discovery
 * narrows it. They also cover the order of staged inspections with an early stop, and the order of
 * checks in validate_bytes_with_mode and validate_bytes_lazy. TempFile provides real files for
 * read_file, and stages_until drives the staged inspection with a recording callback.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "tests/support/pdf_builder.hpp"
#include "vellox_validation/validation/pipeline.hpp"

namespace vellox {
namespace {

// Owns a uniquely named file under /tmp that holds the given contents, and deletes it on
// destruction.
class TempFile {
 public:
  explicit TempFile(const std::string& contents) {
    char name[] = "/tmp/vellox-test-XXXXXX";
    // mkstemp replaces the XXXXXX suffix inside name, so name must be a writable array. The
    // changed name is kept as the path.
    int fd = mkstemp(name);
    path_ = name;
    if (fd >= 0) {
      // A failed write marks the test as failed, but the object is still constructed.
      if (write(fd, contents.data(), contents.size()) < 0) ADD_FAILURE();
      close(fd);
    }
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(ReadFile, SizesErrorsAndLimits) {
  std::string content(20000, 'x');
  TempFile file(content);
  SafetyLimits limits;
  // The input limit is inclusive: a file exactly max_input_size bytes long is read.
  limits.max_input_size = content.size();
  auto exact = read_file(file.path(), limits);
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->size(), content.size());

  // One byte over the limit is a SafetyLimit error that names both sizes.
  limits.max_input_size = content.size() - 1;
  auto over = read_file(file.path(), limits);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().to_string(), "input is 20000 bytes, exceeding the 19999-byte limit");
  EXPECT_EQ(over.error().kind(), ValidationErrorKind::SafetyLimit);

  // A limit of 0 rejects any non-empty file, while SafetyLimits::unlimited() lifts the check.
  limits.max_input_size = 0;
  EXPECT_FALSE(read_file(file.path(), limits));
  EXPECT_TRUE(read_file(file.path(), SafetyLimits::unlimited()));

  // Operating-system failures keep the system message and the error number.
  auto missing = read_file("/nonexistent/vellox.pdf", SafetyLimits());
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().io().is_not_found());
  EXPECT_EQ(missing.error().to_string(), "could not read input: No such file or directory (os error 2)");

  auto directory = read_file("/tmp", SafetyLimits());
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error().io().to_string(), "Is a directory (os error 21)");

  // A path with an embedded NUL is rejected with its own message, still as an InputIo error.
  auto nul = read_file(std::string("a\0b", 3), SafetyLimits());
  ASSERT_FALSE(nul);
  EXPECT_EQ(nul.error().io().to_string(), "file name contained an unexpected NUL byte");
  EXPECT_EQ(nul.error().kind(), ValidationErrorKind::InputIo);

  // Under default limits, an empty file is a successful read of zero bytes.
  TempFile empty("");
  auto nothing = read_file(empty.path(), SafetyLimits());
  ASSERT_TRUE(nothing);
  EXPECT_TRUE(nothing->empty());
}

// Builds XMP that declares the PDF/A schema with the given part and conformance values and no
// PDF/UA schema.
XmpMetadata pdfa(std::vector<std::string> parts, std::vector<std::string> conformances) {
  XmpMetadata xmp;
  xmp.pdfa_identification_present = true;
  xmp.pdfa_parts = std::move(parts);
  xmp.pdfa_conformances = std::move(conformances);
  return xmp;
}

TEST(DeclaredProfile, Decisions) {
  struct Case {
    std::optional<XmpMetadata> xmp;
    std::optional<std::string> parse_error;
    std::optional<ValidationProfile::Value> expected;
    std::string message;
  };
  // both declares both schemas, and ua declares PDF/UA part 1. ua2 and ua_text differ from ua only
  // in the part value.
  XmpMetadata both = pdfa({"1"}, {"B"});
  both.pdfua_identification_present = true;
  XmpMetadata ua;
  ua.pdfua_identification_present = true;
  ua.pdfua_parts = {"1"};
  XmpMetadata ua2 = ua;
  ua2.pdfua_parts = {"2"};
  XmpMetadata ua_text = ua;
  ua_text.pdfua_parts = {"one"};
  // Every rejected declaration except a missing one shares this prefix.
  const std::string invalid = "document has an invalid validation profile declaration: ";
  // Part values are read as integers, so a leading zero, a plus sign and a non-ASCII decimal digit
  // are all accepted. Conformance must be one upper-case letter valid for the part, and errors
  // print it as Some or None.
  const Case cases[] = {
      {pdfa({"1"}, {"B"}), {}, ValidationProfile::PdfA1b, ""},
      {pdfa({"01"}, {"A"}), {}, ValidationProfile::PdfA1a, ""},
      {pdfa({"+2"}, {"U"}), {}, ValidationProfile::PdfA2u, ""},
      {pdfa({"\xD9\xA3"}, {"A"}), {}, ValidationProfile::PdfA3a, ""},  // ARABIC-INDIC DIGIT THREE
      {ua, {}, ValidationProfile::PdfUa1, ""},
      {std::nullopt, std::string("bad packet"), {}, invalid + "XMP metadata could not be parsed: bad packet"},
      {std::nullopt, {}, {}, "document does not declare a PDF/A or PDF/UA validation profile; an explicit profile is required"},
      {XmpMetadata{}, {}, {}, "document does not declare a PDF/A or PDF/UA validation profile; an explicit profile is required"},
      {both, {}, {}, invalid + "both PDF/A and PDF/UA identification schemas are present"},
      {pdfa({"2", "2"}, {"B"}), {}, {}, invalid + "expected exactly one pdfaid:part value, found [\"2\", \"2\"]"},
      {pdfa({}, {"B"}), {}, {}, invalid + "expected exactly one pdfaid:part value, found []"},
      {pdfa({"two"}, {"B"}), {}, {}, invalid + "pdfaid:part value \"two\" is not an integer"},
      {pdfa({"2"}, {"B", "A"}), {}, {}, invalid + "expected at most one pdfaid:conformance value, found [\"B\", \"A\"]"},
      {pdfa({"2"}, {"b"}), {}, {}, invalid + "pdfaid:part 2 and pdfaid:conformance Some(\"b\") do not identify a supported PDF/A profile"},
      {pdfa({"1"}, {"U"}), {}, {}, invalid + "pdfaid:part 1 and pdfaid:conformance Some(\"U\") do not identify a supported PDF/A profile"},
      {pdfa({"4"}, {}), {}, {}, invalid + "pdfaid:part 4 and pdfaid:conformance None do not identify a supported PDF/A profile"},
      {pdfa({"2"}, {"BB"}), {}, {}, invalid + "pdfaid:part 2 and pdfaid:conformance Some(\"BB\") do not identify a supported PDF/A profile"},
      {ua2, {}, {}, invalid + "pdfuaid:part 2 does not identify a supported PDF/UA profile"},
      {ua_text, {}, {}, invalid + "pdfuaid:part value \"one\" is not an integer"},
  };
  for (const auto& c : cases) {
    PdfDocument document;
    document.xmp = c.xmp;
    document.xmp_parse_error = c.parse_error;
    // Only xmp and xmp_parse_error are set. A packet that failed to parse is reported as invalid,
    // while no packet, or one without either schema, is reported as missing.
    auto declared = declared_profile(document);
    if (c.expected) {
      ASSERT_TRUE(declared) << declared.error().to_string();
      EXPECT_EQ(declared->value(), *c.expected);
    } else {
      ASSERT_FALSE(declared);
      EXPECT_EQ(declared.error().to_string(), c.message);
      // Every failure, whether missing or invalid, has kind Profile.
      EXPECT_EQ(declared.error().kind(), ValidationErrorKind::Profile);
    }
  }
}

TEST(InspectionPlan, ForProfileAndDiscovery) {
  // Each profile maps to a fixed demand bitmask. PdfA2b and PdfA2u share one.
  EXPECT_EQ(FeatureDemand::for_profile(ValidationProfile::PdfA1b).bits, 128);
  EXPECT_EQ(FeatureDemand::for_profile(ValidationProfile::PdfA1a).bits, 139);
  EXPECT_EQ(FeatureDemand::for_profile(ValidationProfile::PdfA2b).bits, 3684);
  EXPECT_EQ(FeatureDemand::for_profile(ValidationProfile::PdfA2u).bits, 3684);
  EXPECT_EQ(FeatureDemand::for_profile(ValidationProfile::PdfA2a).bits, 3695);
  EXPECT_EQ(FeatureDemand::for_profile(ValidationProfile::PdfA3b).bits, 5732);
  EXPECT_EQ(FeatureDemand::for_profile(ValidationProfile::PdfA3a).bits, 5743);
  EXPECT_EQ(FeatureDemand::for_profile(ValidationProfile::PdfUa1).bits, 819);

  // The lazy PDF/A-2b plan requires Unicode name checks up front and leaves font details
  // undecided. The PDF/UA-1 plan leaves Unicode names undecided.
  auto lazy = InspectionPlan::for_profile(ValidationProfile::PdfA2b);
  EXPECT_EQ(lazy.unicode_names, InspectionNeed::Required);
  EXPECT_EQ(lazy.font_details, InspectionNeed::Unknown);
  EXPECT_EQ(InspectionPlan::for_profile(ValidationProfile::PdfUa1).unicode_names, InspectionNeed::Unknown);

  ContentExecutionSummary content;
  content.has_annotations = true;
  content.has_widget_annotations = true;
  // With only the annotation flags set on the content summary, font details and XObjects become
  // NotApplicable, and annotations and forms become Required. Actions stay Unknown.
  auto decided = lazy.after_content_discovery(content, DocumentFeatureSummary{});
  EXPECT_EQ(decided.font_details, InspectionNeed::NotApplicable);
  EXPECT_EQ(decided.xobjects, InspectionNeed::NotApplicable);
  EXPECT_EQ(decided.annotations, InspectionNeed::Required);
  EXPECT_EQ(decided.forms, InspectionNeed::Required);
  EXPECT_EQ(decided.actions, InspectionNeed::Unknown);  // settled from the catalog by the pipeline
  EXPECT_EQ(decided.unicode_names, InspectionNeed::Required);
  auto exhaustive = InspectionPlan::exhaustive(ValidationProfile::PdfA2b);
  // An exhaustive plan is already fully decided, so discovery leaves it unchanged.
  EXPECT_EQ(exhaustive.after_content_discovery(ContentExecutionSummary{}, {}), exhaustive);
  // after_fact turns an unknown fact into Unknown and a false fact into NotApplicable.
  EXPECT_EQ(InspectionPlan::after_fact(std::nullopt), InspectionNeed::Unknown);
  EXPECT_EQ(InspectionPlan::after_fact(false), InspectionNeed::NotApplicable);
}

// Records the stages the callback sees; stops at `stop_at`.
std::vector<InspectionStage> stages_until(std::optional<InspectionStage> stop_at) {
  // The minimal document is prepared, given its syntax summary, and then inspected under an
  // exhaustive PDF/A-2b plan.
  auto bytes = test::minimal_document().bytes();
  auto prepared = prepare_for_validation_with_font_summary(bytes, SafetyLimits());
  EXPECT_TRUE(prepared);
  // with_syntax consumes the prepared value, so it must be moved. It returns a pair whose two
  // parts feed the staged call.
  auto with_syntax = std::move(*prepared).with_syntax(SafetyLimits());
  EXPECT_TRUE(with_syntax);
  std::vector<InspectionStage> seen;
  auto summary = into_inspections_with_syntax_staged(
      with_syntax->first, with_syntax->second, ValidationProfile::PdfA2b,
      InspectionPlan::exhaustive(ValidationProfile::PdfA2b), SafetyLimits(),
      [&](InspectionStage stage, const InspectionSummary&) -> std::expected<StageAnswer, ValidationError> {
        seen.push_back(stage);
        // The callback records every stage it sees, including the one that stops the run. With
        // stop_at empty the comparison is always false, so the run goes on to Complete.
        return stage == stop_at ? StageAnswer::Stop : StageAnswer::GoOn;
      });
  // Stopping early still yields a summary, not an error.
  EXPECT_TRUE(summary);
  return seen;
}

TEST(Stages, OrderAndStop) {
  using S = InspectionStage;
  // The twelve stages come in a fixed order, and a stop at Graphics cuts the list right after it.
  EXPECT_EQ(stages_until(std::nullopt),
            (std::vector<S>{S::DocumentFeatures, S::Content, S::IccBased, S::XObjects, S::Graphics, S::Actions,
                            S::Forms, S::Annotations, S::DocumentFeaturesComplete, S::StreamSafety,
                            S::UnicodeNames, S::Complete}));
  EXPECT_EQ(stages_until(S::Graphics),
            (std::vector<S>{S::DocumentFeatures, S::Content, S::IccBased, S::XObjects, S::Graphics}));
}

TEST(Validate, InputLimitAppliesToBuffers) {
  auto bytes = test::minimal_document().bytes();
  ValidationOptions options;
  // The input limit also applies to bytes in memory, with the same inclusive bound as read_file.
  options.limits.max_input_size = bytes.size() - 1;
  auto report = validate_bytes_with_mode(bytes, ValidationProfile::PdfA1b, options, ValidationMode::Exhaustive);
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().kind(), ValidationErrorKind::SafetyLimit);
  options.limits.max_input_size = bytes.size();
  auto ok = validate_bytes_with_mode(bytes, ValidationProfile::PdfA1b, options, ValidationMode::Exhaustive);
  ASSERT_TRUE(ok);
  // On success the report carries the requested profile and the document facts, here one page.
  EXPECT_EQ(ok->document.page_count, 1u);
  EXPECT_EQ(ok->profile, ValidationProfile::PdfA1b);
}

TEST(Validate, ProfileErrorComesBeforeTheSyntaxScan) {
  auto bytes = test::minimal_document().bytes();
  // With no explicit profile and no XMP declaration, both the exhaustive and the lazy path fail
  // with MissingProfileDeclaration before the syntax scan.
  auto exhaustive = validate_bytes_with_mode(bytes, std::nullopt, {}, ValidationMode::Exhaustive);
  ASSERT_FALSE(exhaustive);
  EXPECT_EQ(exhaustive.error().variant(), ValidationError::Variant::MissingProfileDeclaration);
  auto lazy = validate_bytes_lazy(bytes, std::nullopt, {});
  ASSERT_FALSE(lazy);
  EXPECT_EQ(lazy.error().variant(), ValidationError::Variant::MissingProfileDeclaration);
}

}  // namespace
}  // namespace vellox
