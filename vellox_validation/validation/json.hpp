#pragma once
// The report's JSON form: compact, keys in a fixed order, strings escaped as
// RFC 8259 requires and written as UTF-8.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vellox_validation/validation/report.hpp"

namespace vellox {

// A minimal streaming writer for compact JSON. The caller keeps the
// structure balanced; commas are placed automatically.
class JsonWriter {
 public:
  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  void key(std::string_view name);
  void string(std::string_view value);
  void number(std::uint64_t value);
  void boolean(bool value);
  void null();
  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void before_value();

  std::string out_;
  bool need_comma_ = false;
};

// Writes `value` as a JSON string with its quotes. Ill-formed UTF-8 becomes
// U+FFFD so that the output is always valid JSON.
void append_json_string(std::string& out, std::string_view value);

enum class JsonErrorKind : std::uint8_t { Parser, Operational };

struct JsonFailure {
  std::string rule;
  std::string message;
  std::optional<PdfObjectId> object_id;
  FailureCategory category = FailureCategory::Conformance;
};

struct JsonError {
  JsonErrorKind kind = JsonErrorKind::Parser;
  std::string rule;
  std::string message;
};

struct JsonValidationReport {
  std::optional<std::string> file;
  std::optional<std::string> profile;
  bool compliant = false;
  std::optional<ValidationCounts> rules;
  std::optional<ValidationCheckCounts> checks;
  std::vector<JsonFailure> failures;
  std::optional<JsonError> error;
};

JsonValidationReport json_report(const ValidationReport& report);
std::string to_json(const JsonValidationReport& report);

}  // namespace vellox
