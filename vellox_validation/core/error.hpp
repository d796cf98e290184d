#pragma once
// Errors are values: every fallible step returns Result<T>. Findings about a
// document are never errors; only the safety limits, the resolution bounds and
// a document the object reader cannot load end a run.

#include <cstdint>
#include <expected>
#include <string>
#include <utility>

namespace vellox {

enum class PdfErrorKind : std::uint8_t {
  InputTooLarge,
  Parse,
  TooManyObjects,
  ReferenceDepth,
  UnexpectedObject,
  XmpDecodeLimit,
  IccDecodeLimit,
  ContentDecodeLimit,
  TotalContentDecodeLimit,
  TotalDecodedStreamLimit,
  FormInvocationLimit,
  TableSpanLimit,
  TableGridLimit,
  UnicodeCmapMappingLimit,
  FontDecodeLimit,
  XfaDecodeLimit,
};

// An error of the PDF object reader. `decompression_limit` marks the reader's
// own error for a stream whose decoded output went past its bound: that one is
// a safety limit, every other reader error is a parser error.
struct ReaderError {
  std::string message;
  bool decompression_limit = false;
};

class PdfError {
 public:
  static PdfError input_too_large(std::uint64_t actual, std::uint64_t limit);
  static PdfError parse(ReaderError error);
  static PdfError too_many_objects(std::uint64_t actual, std::uint64_t limit);
  static PdfError reference_depth(std::uint64_t limit);
  // `description` is a fixed text such as "missing indirect object".
  static PdfError unexpected_object(std::string description);
  static PdfError xmp_decode_limit(std::string detail);
  static PdfError icc_decode_limit(std::string detail);
  static PdfError content_decode_limit(std::uint64_t limit);
  static PdfError total_content_decode_limit(std::uint64_t limit);
  static PdfError total_decoded_stream_limit(std::uint64_t limit);
  static PdfError form_invocation_limit(std::uint64_t limit);
  static PdfError table_span_limit(std::uint64_t actual, std::uint64_t limit);
  static PdfError table_grid_limit(std::uint64_t rows, std::uint64_t columns, std::uint64_t max_rows,
                                   std::uint64_t max_columns, std::uint64_t max_cells);
  static PdfError unicode_cmap_mapping_limit(std::uint64_t actual, std::uint64_t limit);
  static PdfError font_decode_limit(std::uint64_t limit);
  static PdfError xfa_decode_limit(std::uint64_t limit);

  PdfErrorKind kind() const { return kind_; }
  // The numeric fields in declaration order (actual, limit; or rows, columns,
  // max_rows, max_columns, max_cells; or the single limit).
  std::uint64_t value(std::size_t index) const { return values_[index]; }
  // The reader's message (Parse), the description (UnexpectedObject) or the
  // detail text (XmpDecodeLimit, IccDecodeLimit).
  const std::string& text() const { return text_; }
  bool is_safety_limit() const;
  std::string to_string() const;

  friend bool operator==(const PdfError&, const PdfError&) = default;

 private:
  PdfError(PdfErrorKind kind, std::string text = {}) : kind_(kind), text_(std::move(text)) {}
  static PdfError with_limit(PdfErrorKind kind, std::uint64_t limit);

  PdfErrorKind kind_;
  std::uint64_t values_[5] = {};
  std::string text_;
  bool reader_limit_ = false;
};

template <class T>
using Result = std::expected<T, PdfError>;

// An operating-system input/output failure. `os_error` is the errno value, or
// 0 for a failure the system did not number (an interior NUL in a path).
struct IoError {
  int os_error = 0;
  std::string custom_message;

  bool is_not_found() const;
  // "No such file or directory (os error 2)".
  std::string to_string() const;
  friend bool operator==(const IoError&, const IoError&) = default;
};

enum class ValidationErrorKind : std::uint8_t { InputIo, Parser, SafetyLimit, Profile };

class ValidationError {
 public:
  enum class Variant : std::uint8_t { InputIo, Pdf, MissingProfileDeclaration, InvalidProfileDeclaration };

  ValidationError(PdfError error) : variant_(Variant::Pdf), pdf_(std::move(error)) {}  // NOLINT: implicit by design
  static ValidationError input_io(IoError error);
  static ValidationError missing_profile_declaration();
  static ValidationError invalid_profile_declaration(std::string message);

  Variant variant() const { return variant_; }
  ValidationErrorKind kind() const;
  // Present for Variant::Pdf.
  const PdfError& pdf() const { return pdf_; }
  const IoError& io() const { return io_; }
  // The message of InvalidProfileDeclaration.
  const std::string& message() const { return message_; }
  std::string to_string() const;

 private:
  ValidationError(Variant variant) : variant_(variant), pdf_(PdfError::unexpected_object({})) {}

  Variant variant_;
  PdfError pdf_;
  IoError io_;
  std::string message_;
};

}  // namespace vellox
