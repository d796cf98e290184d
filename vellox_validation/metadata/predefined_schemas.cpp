/*
 * Looks up the predefined XMP properties that PDF/A allows, and checks property values against the
 * shapes their value-type names describe. The property tables and structure definitions are parsed
 * once from constant text into views. xmp_type_key normalizes a type name, and key_matches then
 * handles it as an array, a lang alt, an extension-declared type, a predefined structure or a
 * simple type. For array items and structure fields, key_matches calls itself again through
 * value_type_matches. The two inspection functions walk all properties from xmp_properties and
 * report unknown names, or values of the wrong shape, as "{namespace}name".
 */
#include "vellox_validation/metadata/predefined_schemas.hpp"

#include <unordered_map>
#include <unordered_set>

#include "vellox_validation/data/xmp_schemas.hpp"
#include "vellox_validation/metadata/identification.hpp"
#include "vellox_validation/metadata/namespaces.hpp"
#include "vellox_validation/metadata/xpath.hpp"

namespace vellox::metadata {
namespace {

// One predefined property table, indexed: "{namespace}name" -> type, and the
// namespaces it covers. Views point into the constant table text.
struct PropertyTable {
  std::unordered_map<std::string_view, std::string_view> types;
  std::unordered_set<std::string_view> namespaces;
};

struct StructuredType {
  std::string_view field_namespace;
  std::unordered_map<std::string_view, std::string_view> field_types;
};

struct PredefinedTables {
  PropertyTable pdfa23;
  PropertyTable common;
  std::unordered_map<std::string_view, StructuredType> structured;
};

PropertyTable index_table(std::string_view text) {
  PropertyTable table;
  // Each line has the form "{namespace}name=type", so "{u}p=Text" indexes key "{u}p" with type
  // "Text" under namespace "u". A line lacking '=' or '}' is skipped.
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    std::size_t equals = line.find('=');
    std::size_t close = line.find('}');
    if (equals == std::string_view::npos || close == std::string_view::npos) continue;
    // The first line of a name wins, as in a walk from the top.
    table.types.emplace(line.substr(0, equals), line.substr(equals + 1));
    // The namespace is taken from position 1 up to the first '}', which assumes the line begins
    // with '{'.
    table.namespaces.insert(line.substr(1, close - 1));
  }
  return table;
}

const PredefinedTables& predefined_tables() {
  // A function-local static, so the tables are built on the first call only, and C++ makes that
  // first initialization happen once.
  static const PredefinedTables tables = [] {
    PredefinedTables t;
    t.pdfa23 = index_table(data::predefined_xmp_properties_pdfa23());
    t.common = index_table(data::predefined_xmp_properties_common());
    for (const data::XmpStructuredType& type : data::predefined_xmp_structured_types()) {
      // operator[] merges entries that share a key, and emplace keeps the first type for each
      // field name.
      StructuredType& entry = t.structured[type.key];
      entry.field_namespace = type.field_namespace;
      for (const data::XmpStructField& field : type.fields) entry.field_types.emplace(field.name, field.type);
    }
    return t;
  }();
  return tables;
}

std::string braced_name(std::string_view namespace_uri, std::string_view name) {
  std::string key;
  key.reserve(namespace_uri.size() + name.size() + 2);
  key += '{';
  key += namespace_uri;
  key += '}';
  key += name;
  return key;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view text) {
  for (char c : text) {
    if (!is_digit(c)) return false;
  }
  return true;
}

std::string_view without_sign(std::string_view text) {
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  return text;
}

// XMP Integer: an optional sign and ASCII digits.
bool is_xmp_integer(std::string_view text) {
  // "-12" and "+7" pass, but a lone sign or an empty value fails.
  text = without_sign(text);
  return !text.empty() && all_digits(text);
}

// XMP Real: an optional sign, then digits, or digits around one '.' with at
// least one digit after it ("5", "-0.25", ".5"; not "5." or ".").
bool is_xmp_real(std::string_view text) {
  text = without_sign(text);
  std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return !text.empty() && all_digits(text);
  std::string_view fraction = text.substr(dot + 1);
  return all_digits(text.substr(0, dot)) && !fraction.empty() && all_digits(fraction);
}

bool is_mime_type_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || is_digit(c) || c == '+' || c == '-' || c == '.' ||
         c == '_';
}

// type "/" subtype (RFC 2045 tokens, restricted to the characters real
// media types use).
bool is_mime_type(std::string_view text) {
  std::size_t slash = text.find('/');
  // The slash may be neither first nor last, and a second slash is rejected. Parameters such as
  // ";charset" fail because ';' is not an accepted character.
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == text.size()) return false;
  if (text.find('/', slash + 1) != std::string_view::npos) return false;
  for (char c : text) {
    if (c != '/' && !is_mime_type_char(c)) return false;
  }
  return true;
}

// XMP GPSCoordinate, in the nine-byte form accepted here: two digits of
// degrees, ',', two digits of minutes, ',' or '.', two digits (seconds or
// hundredths of a minute), and the direction N, S, E or W.
bool is_gps_coordinate(std::string_view text) {
  // For example, "12,34,56N" passes, while a signed or longer form fails on the length check
  // alone.
  if (text.size() != 9) return false;
  return is_digit(text[0]) && is_digit(text[1]) && text[2] == ',' && is_digit(text[3]) && is_digit(text[4]) &&
         (text[5] == ',' || text[5] == '.') && is_digit(text[6]) && is_digit(text[7]) &&
         (text[8] == 'E' || text[8] == 'N' || text[8] == 'S' || text[8] == 'W');
}

enum class SimpleType : std::uint8_t { Date, Integer, Real, Boolean, MimeType, GpsCoordinate, XPath, AnyText };

const std::unordered_map<std::string_view, SimpleType>& simple_types() {
  // The keys are lower-case because xmp_type_key lower-cases the type names before lookup. Every
  // name mapped to AnyText accepts any value.
  static const std::unordered_map<std::string_view, SimpleType> types = {
      {"date", SimpleType::Date},
      {"integer", SimpleType::Integer},
      {"real", SimpleType::Real},
      {"boolean", SimpleType::Boolean},
      {"mimetype", SimpleType::MimeType},
      {"gpscoordinate", SimpleType::GpsCoordinate},
      {"xpath", SimpleType::XPath},
      {"text", SimpleType::AnyText},
      {"uri", SimpleType::AnyText},
      {"url", SimpleType::AnyText},
      {"rational", SimpleType::AnyText},
      {"locale", SimpleType::AnyText},
      {"agentname", SimpleType::AnyText},
      {"propername", SimpleType::AnyText},
      {"renditionclass", SimpleType::AnyText},
  };
  return types;
}

bool simple_value_matches(SimpleType type, std::string_view value) {
  switch (type) {
    case SimpleType::Date: return ParsedDate::from_xmp(value).has_value();
    case SimpleType::Integer: return is_xmp_integer(value);
    case SimpleType::Real: return is_xmp_real(value);
    // Case-sensitive: "true" does not match.
    case SimpleType::Boolean: return value == "True" || value == "False";
    case SimpleType::MimeType: return is_mime_type(value);
    case SimpleType::GpsCoordinate: return is_gps_coordinate(value);
    case SimpleType::XPath: return is_xpath_expression(value);
    case SimpleType::AnyText: return true;
  }
  return false;
}

bool key_matches(const XmpProperty& property, std::string_view key, const ExtensionTypes* extension_types);

// Every field lies in `field_namespace` and has a listed name whose type its
// value matches. Missing fields are allowed.
// `field_type(name)` gives a field's type, or none for an unlisted name.
template <typename FieldType>
bool fields_match(const XmpProperty& property, std::string_view field_namespace, FieldType field_type,
                  const ExtensionTypes* extension_types) {
  // A value that is not a structure fails. A structure with no fields passes, since no field is
  // required.
  auto fields = structured_xmp_fields(property);
  if (!fields) return false;
  for (const XmpProperty& field : *fields) {
    if (field.namespace_uri() != field_namespace) return false;
    std::optional<std::string_view> type = field_type(field.local_name());
    if (!type || !value_type_matches(field, *type, extension_types)) return false;
  }
  return true;
}

std::optional<ArrayKind> array_key_kind(std::string_view key) {
  // The trailing space keeps "bag" from matching a longer word. The item type is whatever follows
  // the fourth character, so "bag text" checks each item as "text".
  if (key.starts_with("bag ")) return ArrayKind::Bag;
  if (key.starts_with("seq ")) return ArrayKind::Seq;
  if (key.starts_with("alt ")) return ArrayKind::Alt;
  return std::nullopt;
}

// Each step into an array item or a field descends one element, so the
// recursion follows the element nesting that the XML depth limit bounds.
bool key_matches(const XmpProperty& property, std::string_view key, const ExtensionTypes* extension_types) {
  if (auto kind = array_key_kind(key)) {
    if (property.array_kind() != kind) return false;
    std::string_view item_type = key.substr(4);
    for (const XmpProperty& item : property.array_items()) {
      if (!value_type_matches(item, item_type, extension_types)) return false;
    }
    return true;
  }
  // An empty Alt passes. Otherwise, at least one item must carry xml:lang, not every item.
  if (key == "lang alt") {
    if (property.array_kind() != ArrayKind::Alt) return false;
    std::vector<XmpProperty> items = property.array_items();
    if (items.empty()) return true;
    for (const XmpProperty& item : items) {
      if (xml_lang(item.node())) return true;
    }
    return false;
  }
  if (key == "any") return true;
  // Extension-declared keys are tried before the predefined structures, so a declared type shadows
  // a predefined one with the same key.
  if (extension_types) {
    auto declared = extension_types->find(std::string(key));
    if (declared != extension_types->end()) {
      const auto& structured = declared->second.structured;
      // A declared type without fields is simple and accepts any simple value.
      if (!structured) return property.is_simple();
      auto field_type = [&](std::string_view name) -> std::optional<std::string_view> {
        auto found = structured->fields.find(std::string(name));
        if (found == structured->fields.end()) return std::nullopt;
        return found->second;
      };
      return fields_match(property, structured->namespace_uri, field_type, extension_types);
    }
  }
  const PredefinedTables& tables = predefined_tables();
  if (auto structured = tables.structured.find(key); structured != tables.structured.end()) {
    const StructuredType& type = structured->second;
    auto field_type = [&](std::string_view name) -> std::optional<std::string_view> {
      auto found = type.field_types.find(name);
      if (found == type.field_types.end()) return std::nullopt;
      return found->second;
    };
    return fields_match(property, type.field_namespace, field_type, extension_types);
  }
  auto simple = simple_types().find(key);
  if (simple == simple_types().end() || !property.is_simple()) return false;
  // A simple property with no value is checked as empty text: "text" passes and "integer" fails.
  return simple_value_matches(simple->second, property.value().value_or(std::string_view()));
}

}  // namespace

std::optional<std::string_view> predefined_xmp2004_type(std::string_view namespace_uri, std::string_view name,
                                                        bool pdfa23) {
  const PredefinedTables& tables = predefined_tables();
  std::string key = braced_name(namespace_uri, name);
  // The PDF/A-2/3 table is consulted first, so its entry takes precedence over a common entry with
  // the same key.
  if (pdfa23) {
    if (auto found = tables.pdfa23.types.find(key); found != tables.pdfa23.types.end()) return found->second;
  }
  if (auto found = tables.common.types.find(key); found != tables.common.types.end()) return found->second;
  return std::nullopt;
}

bool predefined_xmp2004_namespace(std::string_view namespace_uri, bool pdfa23) {
  const PredefinedTables& tables = predefined_tables();
  return (pdfa23 && tables.pdfa23.namespaces.contains(namespace_uri)) ||
         tables.common.namespaces.contains(namespace_uri);
}

std::string xmp_type_key(std::string_view type) {
  std::string lower(type);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // XMP names closed and open value sets "Closed Choice of Text"; the
  // choice wording does not change the value's form.
  std::string key;
  std::string_view rest = lower;
  // Removes "open choice of", "closed choice of" and "choice of" wherever they appear. "Closed
  // Choice of Text" becomes "text", and "Seq Open Choice of Text" becomes "seq text".
  while (!rest.empty()) {
    std::size_t length = 0;
    for (std::string_view lead : {"open ", "closed ", ""}) {
      if (rest.starts_with(lead) && rest.substr(lead.size()).starts_with("choice ")) {
        length = lead.size() + 7;
        break;
      }
    }
    if (length == 0) {
      key += rest.front();
      rest.remove_prefix(1);
      continue;
    }
    rest.remove_prefix(length);
    if (rest.starts_with("of ")) rest.remove_prefix(3);
  }
  // A type that ends in "choice" without "of" loses that word and its lead, so "Open Choice"
  // becomes an empty key.
  if (key.ends_with("choice")) {
    key.resize(key.size() - 6);
    if (key.ends_with("open ")) key.resize(key.size() - 5);
    else if (key.ends_with("closed ")) key.resize(key.size() - 7);
  }
  std::size_t begin = 0;
  std::size_t end = key.size();
  while (begin < end && static_cast<unsigned char>(key[begin]) <= 32) ++begin;
  while (end > begin && static_cast<unsigned char>(key[end - 1]) <= 32) --end;
  return key.substr(begin, end - begin);
}

bool value_type_matches(const XmpProperty& property, std::string_view type, const ExtensionTypes* extension_types) {
  return key_matches(property, xmp_type_key(type), extension_types);
}

std::vector<XmpProperty> child_properties(xml::Node element) {
  std::vector<XmpProperty> children;
  // Attributes come first, except those in the rdf and xml namespaces, and then child elements in
  // document order.
  for (std::size_t i = 0; i < element.attribute_count(); ++i) {
    std::string_view uri = element.attribute_at(i).namespace_uri();
    if (uri == ns::rdf || uri == ns::xml) continue;
    children.push_back(XmpProperty::attribute(element, i));
  }
  for (xml::Node child = element.first_child_element(); child; child = child.next_sibling_element()) {
    children.push_back(XmpProperty::element(child));
  }
  return children;
}

std::optional<std::vector<XmpProperty>> structured_xmp_fields(const XmpProperty& property) {
  // An attribute holds only text, so it never has fields.
  if (property.is_attribute()) return std::nullopt;
  // A qualified property's structure is its rdf:value; each step descends.
  xml::Node element = property.node();
  while (xml::Node value = XmpProperty::element(element).qualified_value()) element = value;
  // The fields are either those of an element with parseType="Resource", or those of its single
  // rdf:Description child. Anything else is not a structure.
  if (element.attribute(ns::rdf, "parseType") == "Resource") return child_properties(element);
  xml::Node only = element.first_child_element();
  if (only && !only.next_sibling_element() && only.has_name(ns::rdf, "Description")) return child_properties(only);
  return std::nullopt;
}

std::set<std::string> inspect_predefined_xmp_properties(xml::Node root, bool pdfa23) {
  std::set<std::string> invalid;
  for (const XmpProperty& property : xmp_properties(root)) {
    auto uri = property.namespace_uri();
    // Properties without a namespace, or outside the predefined namespaces, are left to the
    // extension-schema checks.
    if (!uri || !predefined_xmp2004_namespace(*uri, pdfa23)) continue;
    if (!predefined_xmp2004_type(*uri, property.local_name(), pdfa23)) {
      invalid.insert(braced_name(*uri, property.local_name()));
    }
  }
  return invalid;
}

std::set<std::string> inspect_predefined_xmp_value_types(xml::Node root, bool pdfa23) {
  std::set<std::string> invalid;
  for (const XmpProperty& property : xmp_properties(root)) {
    auto uri = property.namespace_uri();
    if (!uri) continue;
    if (auto type = predefined_xmp2004_type(*uri, property.local_name(), pdfa23)) {
      // No extension types are passed, so only predefined structures and simple types can match
      // here. A name in a predefined namespace that has no entry is reported as "(undefined)".
      if (!value_type_matches(property, *type, nullptr)) {
        invalid.insert(braced_name(*uri, property.local_name()) + " (" + std::string(*type) + ")");
      }
    } else if (predefined_xmp2004_namespace(*uri, pdfa23)) {
      invalid.insert(braced_name(*uri, property.local_name()) + " (undefined)");
    }
  }
  return invalid;
}

}  // namespace vellox::metadata
