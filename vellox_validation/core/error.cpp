/*
 * Builds PdfError values through named factories that fill up to five numeric slots and an
 * optional text, then renders and classifies them. Factories with one bound go through with_limit,
 * while those with several numbers fill the slots in parameter order, and to_string reads back
 * exactly the slots each kind filled. ValidationError wraps one of three sources: a PdfError, an
 * IoError, or a profile-declaration problem. Its kind() folds a PdfError into SafetyLimit or
 * Parser by asking is_safety_limit, so a reader error counts as a limit only when the reader
 * flagged it so.
 */
#include "vellox_validation/core/error.hpp"

#include <cerrno>
#include "vellox_validation/core/format.hpp"
#include <system_error>

namespace vellox {

// Slot 0 holds the measured size and slot 1 the bound, the order the InputTooLarge message prints
// them.
PdfError PdfError::input_too_large(std::uint64_t actual, std::uint64_t limit) {
  PdfError e(PdfErrorKind::InputTooLarge);
  e.values_[0] = actual;
  e.values_[1] = limit;
  return e;
}

// The reader's decompression flag is kept in reader_limit_ so is_safety_limit can report this
// Parse error as a safety limit rather than a parser failure.
PdfError PdfError::parse(ReaderError error) {
  PdfError e(PdfErrorKind::Parse, std::move(error.message));
  e.reader_limit_ = error.decompression_limit;
  return e;
}

PdfError PdfError::too_many_objects(std::uint64_t actual, std::uint64_t limit) {
  PdfError e(PdfErrorKind::TooManyObjects);
  e.values_[0] = actual;
  e.values_[1] = limit;
  return e;
}

// Single-bound kinds share with_limit, so their unused slots 1 to 4 stay zero.
PdfError PdfError::reference_depth(std::uint64_t limit) { return with_limit(PdfErrorKind::ReferenceDepth, limit); }

PdfError PdfError::unexpected_object(std::string description) {
  return PdfError(PdfErrorKind::UnexpectedObject, std::move(description));
}

PdfError PdfError::xmp_decode_limit(std::string detail) {
  return PdfError(PdfErrorKind::XmpDecodeLimit, std::move(detail));
}

PdfError PdfError::icc_decode_limit(std::string detail) {
  return PdfError(PdfErrorKind::IccDecodeLimit, std::move(detail));
}

// Only slot 0 is set; because the other slots keep their zero defaults, two errors of the same
// kind and bound compare equal under the defaulted operator==.
PdfError PdfError::with_limit(PdfErrorKind kind, std::uint64_t limit) {
  PdfError e(kind);
  e.values_[0] = limit;
  return e;
}

PdfError PdfError::content_decode_limit(std::uint64_t limit) {
  return with_limit(PdfErrorKind::ContentDecodeLimit, limit);
}
PdfError PdfError::total_content_decode_limit(std::uint64_t limit) {
  return with_limit(PdfErrorKind::TotalContentDecodeLimit, limit);
}
PdfError PdfError::total_decoded_stream_limit(std::uint64_t limit) {
  return with_limit(PdfErrorKind::TotalDecodedStreamLimit, limit);
}
PdfError PdfError::form_invocation_limit(std::uint64_t limit) {
  return with_limit(PdfErrorKind::FormInvocationLimit, limit);
}
PdfError PdfError::font_decode_limit(std::uint64_t limit) {
  return with_limit(PdfErrorKind::FontDecodeLimit, limit);
}
PdfError PdfError::xfa_decode_limit(std::uint64_t limit) {
  return with_limit(PdfErrorKind::XfaDecodeLimit, limit);
}

PdfError PdfError::table_span_limit(std::uint64_t actual, std::uint64_t limit) {
  PdfError e(PdfErrorKind::TableSpanLimit);
  e.values_[0] = actual;
  e.values_[1] = limit;
  return e;
}

// The five numbers land in slots 0 to 4 in parameter order, matching the five placeholders of the
// TableGridLimit message; rows 2000, columns 10 and bounds 1024, 1024, 1000000 print as "2000x10
// ... at most 1024 rows, 1024 columns, and 1000000 cells".
PdfError PdfError::table_grid_limit(std::uint64_t rows, std::uint64_t columns, std::uint64_t max_rows,
                                    std::uint64_t max_columns, std::uint64_t max_cells) {
  PdfError e(PdfErrorKind::TableGridLimit);
  e.values_[0] = rows;
  e.values_[1] = columns;
  e.values_[2] = max_rows;
  e.values_[3] = max_columns;
  e.values_[4] = max_cells;
  return e;
}

PdfError PdfError::unicode_cmap_mapping_limit(std::uint64_t actual, std::uint64_t limit) {
  PdfError e(PdfErrorKind::UnicodeCmapMappingLimit);
  e.values_[0] = actual;
  e.values_[1] = limit;
  return e;
}

// Parse depends on the reader's flag, UnexpectedObject is never a limit, and every other kind is
// one of the bounded checks.
bool PdfError::is_safety_limit() const {
  switch (kind_) {
    case PdfErrorKind::Parse:
      return reader_limit_;
    case PdfErrorKind::UnexpectedObject:
      return false;
    default:
      return true;
  }
}

// Each case reads only the slots or text its factory filled; input_too_large(300, 256) renders as
// "input is 300 bytes, exceeding the 256-byte limit".
std::string PdfError::to_string() const {
  const auto* v = values_;
  switch (kind_) {
    case PdfErrorKind::InputTooLarge:
      return format("input is {} bytes, exceeding the {}-byte limit", v[0], v[1]);
    case PdfErrorKind::Parse:
      return format("PDF parser rejected the input: {}", text_);
    case PdfErrorKind::TooManyObjects:
      return format("PDF contains {} objects, exceeding the {}-object limit", v[0], v[1]);
    case PdfErrorKind::ReferenceDepth:
      return format("reference chain exceeds the configured depth of {}", v[0]);
    case PdfErrorKind::UnexpectedObject:
      return format("required object has an unexpected type: {}", text_);
    case PdfErrorKind::XmpDecodeLimit:
      return format("XMP metadata stream exceeds the decoded-size limit: {}", text_);
    case PdfErrorKind::IccDecodeLimit:
      return format("ICC profile stream exceeds the decoded-size limit: {}", text_);
    case PdfErrorKind::ContentDecodeLimit:
      return format("a content stream exceeds the decoded-size limit of {} bytes", v[0]);
    case PdfErrorKind::TotalContentDecodeLimit:
      return format("content streams exceed the total decoded-size limit of {} bytes", v[0]);
    case PdfErrorKind::TotalDecodedStreamLimit:
      return format(
          "decoded content and retained font streams exceed the total decoded-size limit of {} bytes", v[0]);
    case PdfErrorKind::FormInvocationLimit:
      return format("Form XObject invocations exceed the configured limit of {}", v[0]);
    case PdfErrorKind::TableSpanLimit:
      return format("table cell span {} exceeds the configured {} span limit", v[0], v[1]);
    case PdfErrorKind::TableGridLimit:
      return format(
          "table grid dimensions {}x{} violate configured limits: at most {} rows, {} columns, and {} cells", v[0],
          v[1], v[2], v[3], v[4]);
    case PdfErrorKind::UnicodeCmapMappingLimit:
      return format("ToUnicode CMap expands to {} mappings, exceeding the configured {}-mapping limit", v[0],
                         v[1]);
    case PdfErrorKind::FontDecodeLimit:
      return format("embedded font program exceeds the decoded-size limit of {} bytes", v[0]);
    case PdfErrorKind::XfaDecodeLimit:
      return format("an XFA stream exceeds the decoded-size limit of {} bytes", v[0]);
  }
  // Reached only when kind_ holds a value outside the listed enumerators.
  return {};
}

bool IoError::is_not_found() const { return os_error == ENOENT; }

std::string IoError::to_string() const {
  // A zero os_error has no system text, so the custom message is returned unchanged; otherwise the
  // system category supplies the text and the number is appended.
  if (os_error == 0) return custom_message;
  return format("{} (os error {})", std::system_category().message(os_error), os_error);
}

// Only io_ carries data here; pdf_ keeps the placeholder the private constructor puts there.
ValidationError ValidationError::input_io(IoError error) {
  ValidationError e(Variant::InputIo);
  e.io_ = std::move(error);
  return e;
}

ValidationError ValidationError::missing_profile_declaration() {
  return ValidationError(Variant::MissingProfileDeclaration);
}

ValidationError ValidationError::invalid_profile_declaration(std::string message) {
  ValidationError e(Variant::InvalidProfileDeclaration);
  e.message_ = std::move(message);
  return e;
}

ValidationErrorKind ValidationError::kind() const {
  switch (variant_) {
    case Variant::InputIo:
      return ValidationErrorKind::InputIo;
    case Variant::Pdf:
      // A wrapped PdfError is split by its own classification, so a reader decompression failure
      // reports SafetyLimit while other reader failures report Parser.
      return pdf_.is_safety_limit() ? ValidationErrorKind::SafetyLimit : ValidationErrorKind::Parser;
    case Variant::MissingProfileDeclaration:
    case Variant::InvalidProfileDeclaration:
      return ValidationErrorKind::Profile;
  }
  // Fallback for a variant_ outside the listed enumerators.
  return ValidationErrorKind::Parser;
}

std::string ValidationError::to_string() const {
  switch (variant_) {
    case Variant::InputIo:
      return "could not read input: " + io_.to_string();
    case Variant::Pdf:
      return pdf_.to_string();
    case Variant::MissingProfileDeclaration:
      return "document does not declare a PDF/A or PDF/UA validation profile; an explicit profile is required";
    case Variant::InvalidProfileDeclaration:
      return "document has an invalid validation profile declaration: " + message_;
  }
  return {};
}

}  // namespace vellox
