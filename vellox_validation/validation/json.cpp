/*
 * Produces the compact JSON form of a validation report in two steps. json_report copies a
 * ValidationReport into the plain JsonValidationReport shape, and to_json walks that shape through
 * a JsonWriter, writing keys in a fixed order. JsonWriter appends straight into one string and
 * tracks only need_comma_: a value or key first emits a comma when a sibling precedes it, and
 * opening a container or writing a key clears the flag. append_json_string does the escaping for
 * keys and string values alike.
 */
#include "vellox_validation/validation/json.hpp"

#include <charconv>

#include "vellox_validation/core/text.hpp"

namespace vellox {

void append_json_string(std::string& out, std::string_view value) {
  static constexpr char hex[] = "0123456789abcdef";
  // checked owns the repaired text and value is rebound to it, so checked must outlive the loop
  // below.
  std::string checked;
  if (!is_valid_utf8(value)) {
    checked = utf8_lossy(value);
    value = checked;
  }
  out.push_back('"');
  for (char ch : value) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\f': out.append("\\f"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      default:
        if (c < 0x20) {
          out.append("\\u00");
          out.push_back(hex[c >> 4]);
          out.push_back(hex[c & 0xF]);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
}

// Called by every value writer: it emits the separating comma when a sibling precedes this value,
// then marks that the next sibling needs one.
void JsonWriter::before_value() {
  if (need_comma_) out_.push_back(',');
  need_comma_ = true;
}

void JsonWriter::begin_object() {
  before_value();
  out_.push_back('{');
  // A container's first member takes no comma.
  need_comma_ = false;
}

void JsonWriter::end_object() {
  out_.push_back('}');
  // The closed container is itself a value, so whatever follows at the outer level gets a comma.
  need_comma_ = true;
}

void JsonWriter::begin_array() {
  before_value();
  out_.push_back('[');
  need_comma_ = false;
}

void JsonWriter::end_array() {
  out_.push_back(']');
  need_comma_ = true;
}

void JsonWriter::key(std::string_view name) {
  before_value();
  append_json_string(out_, name);
  out_.push_back(':');
  // The value after the colon must not get a comma, so the flag is cleared; that value's own
  // before_value sets it again.
  need_comma_ = false;
}

void JsonWriter::string(std::string_view value) {
  before_value();
  append_json_string(out_, value);
}

void JsonWriter::number(std::uint64_t value) {
  before_value();
  // 24 bytes hold the 20 digits of the largest uint64_t, so to_chars always has room here.
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)ec;
  out_.append(buffer, end);
}

void JsonWriter::boolean(bool value) {
  before_value();
  out_.append(value ? "true" : "false");
}

void JsonWriter::null() {
  before_value();
  out_.append("null");
}

JsonValidationReport json_report(const ValidationReport& report) {
  JsonValidationReport json;
  // The source path is raw bytes, so it is repaired to UTF-8 before it becomes JSON text.
  if (report.source) json.file = utf8_lossy(*report.source);
  json.profile = std::string(report.profile.as_str());
  json.compliant = report.is_compliant;
  json.rules = report.rules;
  json.checks = report.checks;
  json.failures.reserve(report.failures.size());
  for (const auto& f : report.failures) json.failures.push_back({f.rule_id, f.message, f.object_id, f.category});
  return json;
}

// file, rules, checks and error appear only when set. profile is written as null when absent, and
// failures is always written, possibly as an empty array. An absent object_id is written as null,
// and a present one as an object with object_number and generation.
std::string to_json(const JsonValidationReport& report) {
  JsonWriter w;
  w.begin_object();
  if (report.file) {
    w.key("file");
    w.string(*report.file);
  }
  w.key("profile");
  if (report.profile) {
    w.string(*report.profile);
  } else {
    w.null();
  }
  w.key("compliant");
  w.boolean(report.compliant);
  if (report.rules) {
    w.key("rules");
    w.begin_object();
    w.key("total");
    w.number(report.rules->total);
    w.key("passed");
    w.number(report.rules->passed);
    w.key("failed");
    w.number(report.rules->failed);
    w.end_object();
  }
  if (report.checks) {
    w.key("checks");
    w.begin_object();
    w.key("failed");
    w.number(report.checks->failed);
    w.end_object();
  }
  w.key("failures");
  w.begin_array();
  for (const auto& f : report.failures) {
    w.begin_object();
    w.key("rule");
    w.string(f.rule);
    w.key("message");
    w.string(f.message);
    w.key("object_id");
    if (f.object_id) {
      w.begin_object();
      w.key("object_number");
      w.number(f.object_id->object_number);
      w.key("generation");
      w.number(f.object_id->generation);
      w.end_object();
    } else {
      w.null();
    }
    w.key("category");
    w.string(to_serialized(f.category));
    w.end_object();
  }
  w.end_array();
  if (report.error) {
    w.key("error");
    w.begin_object();
    w.key("kind");
    w.string(report.error->kind == JsonErrorKind::Parser ? "parser" : "operational");
    w.key("rule");
    w.string(report.error->rule);
    w.key("message");
    w.string(report.error->message);
    w.end_object();
  }
  w.end_object();
  return w.take();
}

}  // namespace vellox
