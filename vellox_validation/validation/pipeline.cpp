/*
 * Reads input files and drives the staged inspections in both validation modes. read_file loads a
 * file under the input size cap. validate_bytes_with_mode and validate_bytes_lazy share
 * prepare_run, which loads, normalises, settles the profile and scans syntax.
 * into_inspections_with_syntax_staged then runs the inspectors in a fixed order, filling one
 * InspectionSummary and consulting a stage callback after each stage. The exhaustive mode never
 * stops and turns all failures into a report; the lazy mode collects failures at chosen stages,
 * stops at the first non-empty collection and returns only a verdict.
 */
#include "vellox_validation/validation/pipeline.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "vellox_validation/document/object_resolution.hpp"
#include "vellox_validation/validation/collector.hpp"

namespace vellox {

// ------------------------------------------------------------ read_file

namespace {

// Owns the descriptor and closes it on every return path of read_file; copying is deleted so that
// it is closed only once.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Wraps an errno value as an input I/O error with no extra message.
ValidationError io_error(int error) { return ValidationError::input_io(IoError{error, {}}); }

}  // namespace

std::expected<FileBytes, ValidationError> read_file(const std::string& path, const SafetyLimits& limits) {
  // open() takes a NUL-terminated name, so an embedded NUL would cut the path short; such a name
  // is refused before any system call.
  if (path.find('\0') != std::string::npos) {
    return std::unexpected(ValidationError::input_io(IoError{0, "file name contained an unexpected NUL byte"}));
  }
  int fd;
  // open is retried while a signal interrupts it.
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(io_error(errno));
  FileDescriptor file(fd);

  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return std::unexpected(io_error(errno));
  // A st_size that is not positive counts as 0; the loop below then grows the buffer as data
  // arrives.
  auto size = static_cast<std::uint64_t>(info.st_size > 0 ? info.st_size : 0);
  // An early refusal based on fstat's size; the check after reading catches a file that grew since
  // then.
  if (size > limits.max_input_size) {
    return std::unexpected(ValidationError(PdfError::input_too_large(size, limits.max_input_size)));
  }

  // Read one byte past the limit so that a file that grew since fstat is
  // still caught.
  const std::uint64_t cap = limits.max_input_size == SafetyLimits::unlimited_value ? limits.max_input_size
                                                                                    : limits.max_input_size + 1;
  // The buffer is sized for the file as fstat saw it plus one byte, and
  // grows only when the file turns out to be longer; reads go straight into
  // it in chunks of at most 64 KiB.
  FileBytes bytes(static_cast<std::size_t>(std::min<std::uint64_t>(size == UINT64_MAX ? size : size + 1, cap)));
  constexpr std::size_t chunk = 65536;
  std::size_t filled = 0;
  // The loop stops at cap, at end of file, or on a read error other than EINTR.
  while (filled < cap) {
    if (filled == bytes.size()) {
      // A full buffer doubles, to at least one chunk and at most cap. Example: with max_input_size
      // 100 and st_size 0, cap is 101 and the buffer starts at 1 byte. After that byte is read,
      // the buffer grows to min(max(2, 65536), 101) = 101.
      std::uint64_t grown = std::min<std::uint64_t>(std::max<std::uint64_t>(bytes.size() * 2, chunk), cap);
      bytes.resize(static_cast<std::size_t>(grown));
    }
    std::size_t want = std::min(chunk, bytes.size() - filled);
    ssize_t got = ::read(file.get(), bytes.data() + filled, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(io_error(errno));
    }
    // A read of zero bytes marks end of file.
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  // Trims the unfilled tail, whose bytes were never initialised because the allocator skips
  // zero-filling.
  bytes.resize(filled);
  // If cap was reached, filled is max_input_size + 1, so a file larger than the limit fails here
  // even when fstat reported it small.
  if (bytes.size() > limits.max_input_size) {
    return std::unexpected(ValidationError(PdfError::input_too_large(bytes.size(), limits.max_input_size)));
  }
  return bytes;
}

// ------------------------------------------------------------ the stages

namespace {

// Whether the catalog has any of `keys`; a document without a catalog has
// none of them.
bool catalog_has_any(const ValidationPreparation& preparation, std::initializer_list<std::string_view> keys) {
  if (!preparation.catalog) return false;
  for (auto key : keys) {
    if (contains_key(preparation.catalog->dictionary, key)) return true;
  }
  return false;
}

}  // namespace

// Each stage's result is stored in summary before the callback sees it, so the callback sees every
// earlier result and default values for later stages. An inspector error or a callback error ends
// the run with that error. A Stop answer returns the summary as it stands, as a success.
std::expected<InspectionSummary, ValidationError> into_inspections_with_syntax_staged(
    const ValidationPreparation& preparation, const syntax::SyntaxSummary& syntax, ValidationProfile profile,
    const InspectionPlan& initial_plan, const SafetyLimits& limits, const StageCallback& callback) {
  using Outcome = std::expected<InspectionSummary, ValidationError>;
  InspectionSummary summary{};
  // Header and object-limit results come from the syntax scan already done. They are copied first
  // so that they are present even when encrypted content ends the run early.
  summary.header = syntax.header;
  summary.object_limits = syntax.object_limits;
  // Without decryption there is no content to inspect.
  if (preparation.normalized.encrypted_content_unavailable) return summary;

  RunState run{limits};
  InspectionContext context{preparation, limits, profile, run};
  InspectionPlan plan = initial_plan;

  // Stores an inspector's result, or gives the error that ends the run.
  auto store = [](auto result, auto& slot) -> std::optional<ValidationError> {
    if (!result) return ValidationError(result.error());
    slot = std::move(*result);
    return std::nullopt;
  };
  // The callback after a stage: the outcome when the run ends there.
  auto after = [&](InspectionStage reached) -> std::optional<Outcome> {
    auto answer = callback(reached, summary);
    if (!answer) return Outcome(std::unexpect, answer.error());
    if (*answer == StageAnswer::Stop) return Outcome(std::move(summary));
    return std::nullopt;
  };

  if (auto e = store(document_features::inspect(context, plan.document_features), summary.document_features)) {
    return std::unexpected(*e);
  }
  if (auto done = after(InspectionStage::DocumentFeatures)) return std::move(*done);

  if (auto e = store(content_support::inspect(context, summary.document_features.tagged_text_language),
                     summary.content)) {
    return std::unexpected(*e);
  }
  // The plan is settled right after content execution because the xobject, action, form,
  // annotation, Unicode-name and font inspectors below read it. Forms and actions still Unknown
  // are decided from catalog keys. Example: no widget annotations, and a catalog with OpenAction
  // but no AcroForm, give forms NotApplicable and actions Required.
  plan = plan.after_content_discovery(summary.content, summary.document_features);
  if (plan.forms == InspectionNeed::Unknown) {
    plan.forms = InspectionPlan::after_fact(catalog_has_any(preparation, {"AcroForm"}));
  }
  if (plan.actions == InspectionNeed::Unknown) {
    plan.actions = InspectionPlan::after_fact(catalog_has_any(preparation, {"AA", "OpenAction", "Outlines", "AcroForm"}));
  }
  if (auto done = after(InspectionStage::Content)) return std::move(*done);

  if (auto e = store(icc_based::inspect(context, summary.content), summary.icc_based)) return std::unexpected(*e);
  if (auto done = after(InspectionStage::IccBased)) return std::move(*done);

  if (auto e = store(xobject::inspect(context, summary.content, plan.xobjects), summary.xobjects)) {
    return std::unexpected(*e);
  }
  if (auto done = after(InspectionStage::XObjects)) return std::move(*done);

  if (auto e = store(graphics::inspect(context, summary.content), summary.graphics)) return std::unexpected(*e);
  if (auto done = after(InspectionStage::Graphics)) return std::move(*done);

  if (auto e = store(actions::inspect(context, plan.actions), summary.actions)) return std::unexpected(*e);
  if (auto done = after(InspectionStage::Actions)) return std::move(*done);

  if (auto e = store(forms::inspect(context, plan.forms), summary.forms)) return std::unexpected(*e);
  if (auto done = after(InspectionStage::Forms)) return std::move(*done);

  if (auto e = store(annotations::inspect(context, summary.document_features.catalog_contains_lang, plan.annotations),
                     summary.annotations)) {
    return std::unexpected(*e);
  }
  if (auto done = after(InspectionStage::Annotations)) return std::move(*done);
  // DocumentFeaturesComplete has no inspector of its own; it is a second stop point right after
  // Annotations.
  if (auto done = after(InspectionStage::DocumentFeaturesComplete)) return std::move(*done);

  // Stream safety reads the document, raw input, syntax summary and raw scan directly rather than
  // the inspection context.
  if (auto e = store(stream_safety::inspect(preparation.document, preparation.input, syntax, preparation.raw_scan,
                                            limits),
                     summary.stream_safety)) {
    return std::unexpected(*e);
  }
  if (auto done = after(InspectionStage::StreamSafety)) return std::move(*done);

  if (auto e = store(unicode_names::inspect(context, plan.unicode_names), summary.unicode_names)) {
    return std::unexpected(*e);
  }
  if (auto done = after(InspectionStage::UnicodeNames)) return std::move(*done);

  // Font embedding runs last, and the callback after it reports Complete.
  if (auto e = store(font_embedding::inspect(context, summary.content, plan.font_details), summary.font_embedding)) {
    return std::unexpected(*e);
  }
  if (auto done = after(InspectionStage::Complete)) return std::move(*done);
  return summary;
}

// ------------------------------------------------------------ the modes

namespace {

// What both modes do before the inspections: load and normalise, settle the
// profile (before the syntax scan, so that a missing declaration costs no
// scan), then the syntax inspection.
struct PreparedRun {
  ValidationPreparation preparation;
  syntax::SyntaxSummary syntax;
  ValidationProfile profile;
};

std::expected<PreparedRun, ValidationError> prepare_run(std::span<const std::uint8_t> bytes,
                                                        std::optional<ValidationProfile> profile,
                                                        const SafetyLimits& limits, bool with_font_summary) {
  // Only the exhaustive mode passes true here, so only it prepares the font summary.
  auto prepared = with_font_summary ? prepare_for_validation_with_font_summary(bytes, limits)
                                    : prepare_for_validation_without_font_summary(bytes, limits);
  if (!prepared) return std::unexpected(ValidationError(prepared.error()));
  if (!profile) {
    auto declared = declared_profile(prepared->normalized);
    if (!declared) return std::unexpected(declared.error());
    profile = *declared;
  }
  // with_syntax consumes the preparation and returns it paired with the syntax summary.
  auto with_syntax = std::move(*prepared).with_syntax(limits);
  if (!with_syntax) return std::unexpected(ValidationError(with_syntax.error()));
  return PreparedRun{std::move(with_syntax->first), std::move(with_syntax->second), *profile};
}

}  // namespace

std::expected<ValidationReport, ValidationError> validate_bytes_with_mode(std::span<const std::uint8_t> bytes,
                                                                         std::optional<ValidationProfile> profile,
                                                                         const ValidationOptions& options,
                                                                         ValidationMode mode) {
  const SafetyLimits& limits = options.limits;
  // mode only selects whether the font summary is prepared; the plan and the collection below
  // always use the exhaustive settings.
  auto run = prepare_run(bytes, profile, limits, mode == ValidationMode::Exhaustive);
  if (!run) return std::unexpected(run.error());
  auto& [preparation, syntax, used] = *run;

  // The callback always answers GoOn, so every stage runs and the summary is complete.
  auto never_stop = [](InspectionStage, const InspectionSummary&) -> std::expected<StageAnswer, ValidationError> {
    return StageAnswer::GoOn;
  };
  auto summary = into_inspections_with_syntax_staged(preparation, syntax, used, InspectionPlan::exhaustive(used),
                                                     limits, never_stop);
  if (!summary) return std::unexpected(summary.error());

  ValidationFailures failures =
      collect_validation_failures(*summary, preparation.normalized, used, ValidationMode::Exhaustive, std::nullopt);
  // finish_report remaps rule ids, sorts the failures and fills in the counts.
  return finish_report(std::move(failures), std::move(preparation.normalized), used);
}

std::expected<ComplianceResult, ValidationError> validate_bytes_lazy(std::span<const std::uint8_t> bytes,
                                                                    std::optional<ValidationProfile> profile,
                                                                    const ValidationOptions& options) {
  const SafetyLimits& limits = options.limits;
  auto run = prepare_run(bytes, profile, limits, false);
  if (!run) return std::unexpected(run.error());
  auto& [preparation, syntax, used] = *run;

  // When document-level rules already fail, no inspector runs and the verdict is non-compliant.
  // Content limits are still checked if pages were loaded, and exceeding them gives an error
  // instead of a verdict.
  if (has_preflight_failure(preparation, syntax, used)) {
    if (preparation.pages) {
      if (auto checked = preparation.check_content_limits(limits); !checked) {
        return std::unexpected(ValidationError(checked.error()));
      }
    }
    return ComplianceResult{false, used};
  }

  bool failed = false;
  auto consult = [&](InspectionStage stage,
                     const InspectionSummary& summary) -> std::expected<StageAnswer, ValidationError> {
    // For PDF/UA only the listed stages are collected; for other profiles every stage after
    // DocumentFeatures is collected.
    bool eligible;
    if (used.is_pdfua()) {
      eligible = stage == InspectionStage::DocumentFeatures || stage == InspectionStage::Content ||
                 stage == InspectionStage::Annotations || stage == InspectionStage::Actions ||
                 stage == InspectionStage::Forms || stage == InspectionStage::Complete;
    } else {
      eligible = stage != InspectionStage::DocumentFeatures;
    }
    if (!eligible) return StageAnswer::GoOn;
    // A non-empty collection stops the run, so failed stays false when the run finishes without a
    // Stop.
    failed = !collect_validation_failures(summary, preparation.normalized, used, ValidationMode::Lazy, stage).is_empty();
    return failed ? StageAnswer::Stop : StageAnswer::GoOn;
  };
  // The lazy plan leaves needs Unknown for content discovery to decide, so an inspection whose
  // subject is absent is marked NotApplicable.
  auto summary = into_inspections_with_syntax_staged(preparation, syntax, used, InspectionPlan::for_profile(used),
                                                     limits, consult);
  if (!summary) return std::unexpected(summary.error());
  // An error from the inspections is returned as an error, not as non-compliance.
  return ComplianceResult{!failed, used};
}

}  // namespace vellox
