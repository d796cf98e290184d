/*
 * Checks the PDF/A extension schema declarations in XMP metadata and reads them into definitions
 * that are then used to vet the other properties. inspect_extension_schemas walks each
 * pdfaExtension:schemas container and collects the numbers of the failed ISO 19005-1 6.7.8 tests
 * into a set. extension_schema_property_definitions reads the same declarations more leniently,
 * into a property-to-type map and per-namespace type maps. Those definitions drive
 * inspect_undefined_extension_xmp_properties and inspect_extension_xmp_value_types, which report,
 * as {namespace}name strings, the properties outside the predefined namespaces that are undeclared
 * or whose values do not match their declared type. Item wraps the fields of one declaration so
 * that they are read once.
 */
#include "vellox_validation/metadata/extension_schemas.hpp"

#include <array>
#include <unordered_set>
#include <vector>

#include "vellox_validation/metadata/namespaces.hpp"
#include "vellox_validation/metadata/predefined_schemas.hpp"
#include "vellox_validation/metadata/xmp_properties.hpp"

namespace vellox::metadata {
namespace {

// The description schemas of ISO 19005-1 6.7.8.
constexpr std::string_view pdfa_schema = "http://www.aiim.org/pdfa/ns/schema#";
constexpr std::string_view pdfa_property = "http://www.aiim.org/pdfa/ns/property#";
constexpr std::string_view pdfa_type = "http://www.aiim.org/pdfa/ns/type#";
constexpr std::string_view pdfa_field = "http://www.aiim.org/pdfa/ns/field#";

// The fields each description schema defines; ISO 19005-1 allows no others.
constexpr std::array<std::string_view, 5> schema_fields = {"schema", "namespaceURI", "prefix", "property",
                                                           "valueType"};
constexpr std::array<std::string_view, 4> property_fields = {"name", "valueType", "category", "description"};
constexpr std::array<std::string_view, 5> type_fields = {"type", "namespaceURI", "prefix", "description", "field"};
constexpr std::array<std::string_view, 3> field_fields = {"name", "valueType", "description"};

// The value types of XMP 2004 that a declaration may name without defining
// them, as type keys.
constexpr std::array<std::string_view, 28> built_in_type_keys = {
    "agentname", "any", "boolean", "cfapattern", "colorant", "date", "devicesettings", "dimensions",
    "flash", "gpscoordinate", "integer", "job", "lang alt", "locale", "mimetype", "oecf/sfr",
    "propername", "rational", "real", "renditionclass", "resourceevent", "resourceref", "text", "thumbnail",
    "uri", "url", "version", "xpath"};

using KnownTypes = std::unordered_set<std::string>;

// A linear scan; the arrays it is given in this file hold at most five names.
template <std::size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::string_view candidate : names) {
    if (candidate == name) return true;
  }
  return false;
}

// The fields of one declaration item, read once. An item is a structure:
// written with rdf:parseType="Resource", as attributes of the rdf:li, or as
// an rdf:Description inside the rdf:li. RDF gives the three forms one
// meaning, and XMP toolkits write the last one for structures in arrays.
class Item {
 public:
  // fields_of runs once here; every lookup below scans the stored children.
  explicit Item(const XmpProperty& item) : children_(fields_of(item)) {}

  // The first child property with this name.
  const XmpProperty* first(std::string_view namespace_uri, std::string_view name) const {
    // Returns a pointer into children_, which is valid only as long as this Item lives.
    for (const XmpProperty& child : children_) {
      if (child.has_name(namespace_uri, name)) return &child;
    }
    return nullptr;
  }
  // All children with this name, in order; used where a field may repeat, such as several
  // valueType arrays in one schema.
  std::vector<const XmpProperty*> all(std::string_view namespace_uri, std::string_view name) const {
    std::vector<const XmpProperty*> found;
    for (const XmpProperty& child : children_) {
      if (child.has_name(namespace_uri, name)) found.push_back(&child);
    }
    return found;
  }
  std::optional<std::string_view> first_value(std::string_view namespace_uri, std::string_view name) const {
    const XmpProperty* field = first(namespace_uri, name);
    // Nothing when the field is absent, or when value() gives nothing for it.
    if (!field) return std::nullopt;
    return field->value();
  }
  // Some child lies outside the description schema or has a name it does not define.
  template <std::size_t N>
  bool has_undefined_fields(std::string_view namespace_uri, const std::array<std::string_view, N>& allowed) const {
    // An item with no children has no undefined fields. Prefixes are not checked here, only
    // namespace and local name.
    for (const XmpProperty& child : children_) {
      if (child.namespace_uri() != namespace_uri || !contains(allowed, child.local_name())) return true;
    }
    return false;
  }

 private:
  static std::vector<XmpProperty> fields_of(const XmpProperty& item) {
    // A structure form that structured_xmp_fields recognises wins; otherwise the child properties
    // of the item's node are taken as its fields.
    if (auto fields = structured_xmp_fields(item)) return std::move(*fields);
    return child_properties(item.node());
  }

  std::vector<XmpProperty> children_;
};

// prefix() is optional, and an empty prefix compares unequal to any string, so a field written
// without a prefix fails.
bool has_prefix(const XmpProperty& property, std::string_view prefix) { return property.prefix() == prefix; }

// The first field of that name exists, is simple and is written with the
// description schema's own prefix.
bool simple_with_prefix(const Item& item, std::string_view namespace_uri, std::string_view name,
                        std::string_view prefix) {
  // Only the first field of the name counts; a later duplicate is not examined here.
  const XmpProperty* field = item.first(namespace_uri, name);
  return field && field->is_simple() && has_prefix(*field, prefix);
}

bool has_simple_fields(const Item& item, std::string_view namespace_uri,
                       std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    const XmpProperty* field = item.first(namespace_uri, name);
    // Unlike simple_with_prefix, no prefix is required here; an empty list of names passes.
    if (!field || !field->is_simple()) return false;
  }
  return true;
}

// A property or value-type sequence of a schema: an rdf:Seq written with the
// schema's prefix (or none), whose items define no other fields and carry
// the required ones as simple values.
template <std::size_t N>
bool is_valid_sequence(const XmpProperty& sequence, std::string_view own_prefix, std::string_view item_namespace,
                       const std::array<std::string_view, N>& allowed,
                       std::initializer_list<std::string_view> required) {
  // A Bag or Alt fails just as a non-array does.
  if (sequence.array_kind() != ArrayKind::Seq) return false;
  // A sequence without a prefix passes; only a different prefix fails.
  if (auto prefix = sequence.prefix(); prefix && *prefix != own_prefix) return false;
  // An empty Seq passes, and the first bad item fails the whole sequence.
  for (const XmpProperty& entry : sequence.array_items()) {
    Item item(entry);
    if (item.has_undefined_fields(item_namespace, allowed)) return false;
    if (!has_simple_fields(item, item_namespace, required)) return false;
  }
  return true;
}

// The built-in keys and the type of every value type the schema declares.
KnownTypes known_types(const Item& schema) {
  KnownTypes known;
  // The built-in keys come first, then each declared type name reduced by xmp_type_key, so a
  // property may use a type declared anywhere in its own schema, before or after it.
  for (std::string_view key : built_in_type_keys) known.emplace(key);
  for (const XmpProperty* value_types : schema.all(pdfa_schema, "valueType")) {
    for (const XmpProperty& entry : value_types->array_items()) {
      // Declarations without a type are skipped here; test 12 reports them separately.
      if (auto type = Item(entry).first_value(pdfa_type, "type")) known.insert(xmp_type_key(*type));
    }
  }
  return known;
}

// Array value types ("bag Text", "seq MyType") are known when their item type is.
bool xmp_type_is_known(std::string_view text, const KnownTypes& known) {
  // The whole key is tried first; then a leading bag, seq or alt word is dropped and the rest is
  // tried again. For the key "bag text", "bag text" is not known, "bag" is dropped, and "text" is
  // built in. Any other leading word, or a last word that is unknown, fails.
  std::string key = xmp_type_key(text);
  std::string_view rest = key;
  for (;;) {
    if (known.contains(std::string(rest))) return true;
    std::size_t space = rest.find(' ');
    if (space == std::string_view::npos) return false;
    std::string_view head = rest.substr(0, space);
    if (head != "bag" && head != "seq" && head != "alt") return false;
    rest = rest.substr(space + 1);
  }
}

bool known_value(const Item& item, std::string_view namespace_uri, std::string_view prefix,
                 const KnownTypes& known) {
  const XmpProperty* field = item.first(namespace_uri, "valueType");
  // The valueType field must be simple and written with the schema's prefix before its value is
  // looked up at all.
  if (!field || !field->is_simple() || !has_prefix(*field, prefix)) return false;
  auto value = field->value();
  return value && xmp_type_is_known(*value, known);
}

void inspect_property_declaration(const Item& item, const KnownTypes& known, std::set<std::uint8_t>& tests) {
  // Test 1 is recorded for an undefined field in any of the four description schemas.
  if (item.has_undefined_fields(pdfa_property, property_fields)) tests.insert(1);
  if (!simple_with_prefix(item, pdfa_property, "name", "pdfaProperty")) tests.insert(8);
  if (!known_value(item, pdfa_property, "pdfaProperty", known)) tests.insert(9);
  const XmpProperty* category = item.first(pdfa_property, "category");
  // With no category, or one without a value, category_value is empty and compares unequal to both
  // words, so test 10 is set.
  auto category_value = category ? category->value() : std::nullopt;
  if (!category || !category->is_simple() || !has_prefix(*category, "pdfaProperty") ||
      (category_value != "external" && category_value != "internal")) {
    tests.insert(10);
  }
  if (!simple_with_prefix(item, pdfa_property, "description", "pdfaProperty")) tests.insert(11);
}

void inspect_field_declaration(const Item& item, const KnownTypes& known, std::set<std::uint8_t>& tests) {
  if (item.has_undefined_fields(pdfa_field, field_fields)) tests.insert(1);
  if (!simple_with_prefix(item, pdfa_field, "name", "pdfaField")) tests.insert(17);
  if (!known_value(item, pdfa_field, "pdfaField", known)) tests.insert(18);
  if (!simple_with_prefix(item, pdfa_field, "description", "pdfaField")) tests.insert(19);
}

void inspect_type_declaration(const Item& item, const KnownTypes& known, std::set<std::uint8_t>& tests) {
  if (item.has_undefined_fields(pdfa_type, type_fields)) tests.insert(1);
  if (!simple_with_prefix(item, pdfa_type, "type", "pdfaType")) tests.insert(12);
  if (!simple_with_prefix(item, pdfa_type, "namespaceURI", "pdfaType")) tests.insert(13);
  if (!simple_with_prefix(item, pdfa_type, "prefix", "pdfaType")) tests.insert(14);
  if (!simple_with_prefix(item, pdfa_type, "description", "pdfaType")) tests.insert(15);
  // A field array is optional; only the first one present is checked for its shape, as test 16.
  if (const XmpProperty* fields = item.first(pdfa_type, "field")) {
    if (!is_valid_sequence(*fields, "pdfaType", pdfa_field, field_fields, {"name", "valueType", "description"})) {
      tests.insert(16);
    }
  }
  // Every entry of every field array is checked, using the known types of the enclosing schema for
  // test 18.
  for (const XmpProperty* fields : item.all(pdfa_type, "field")) {
    for (const XmpProperty& entry : fields->array_items()) inspect_field_declaration(Item(entry), known, tests);
  }
}

// The numbered tests over one pdfaSchema item (ISO 19005-1 6.7.8). The
// fields of each description schema must be written with that schema's
// prefix, as the standard's own examples do.
void inspect_schema_definition(const XmpProperty& entry, std::set<std::uint8_t>& tests) {
  // Test numbers go into the shared set, so several failures of the same test, across items or
  // schemas, collapse into one number.
  Item schema(entry);
  if (schema.has_undefined_fields(pdfa_schema, schema_fields)) tests.insert(1);
  if (!simple_with_prefix(schema, pdfa_schema, "schema", "pdfaSchema")) tests.insert(3);
  if (!simple_with_prefix(schema, pdfa_schema, "namespaceURI", "pdfaSchema")) tests.insert(4);
  if (!simple_with_prefix(schema, pdfa_schema, "prefix", "pdfaSchema")) tests.insert(5);
  // Only the first property array is checked for its shape (test 6); the loops below check each
  // item of every array.
  if (const XmpProperty* properties = schema.first(pdfa_schema, "property")) {
    if (!is_valid_sequence(*properties, "pdfaSchema", pdfa_property, property_fields,
                           {"name", "valueType", "category", "description"})) {
      tests.insert(6);
    }
  }
  if (const XmpProperty* value_types = schema.first(pdfa_schema, "valueType")) {
    if (!is_valid_sequence(*value_types, "pdfaSchema", pdfa_type, type_fields,
                           {"type", "namespaceURI", "prefix", "description"})) {
      tests.insert(7);
    }
  }
  // The known types are the built-ins plus this schema's own declarations, so a property cannot
  // rely on a type declared by another schema.
  KnownTypes known = known_types(schema);
  for (const XmpProperty* properties : schema.all(pdfa_schema, "property")) {
    for (const XmpProperty& item : properties->array_items()) inspect_property_declaration(Item(item), known, tests);
  }
  for (const XmpProperty* value_types : schema.all(pdfa_schema, "valueType")) {
    for (const XmpProperty& item : value_types->array_items()) inspect_type_declaration(Item(item), known, tests);
  }
}

// A declared value type: simple, or (with a pdfaType:field array) a
// structure in its own namespace. Nothing when the declaration lacks its
// name, or a structure its namespace.
std::optional<std::pair<std::string, ExtensionTypeDefinition>> declared_type(const Item& item) {
  // Unlike the inspection above, this reads values without checking prefixes or whether fields are
  // simple.
  auto name = item.first_value(pdfa_type, "type");
  if (!name) return std::nullopt;
  ExtensionTypeDefinition definition;
  const XmpProperty* fields = item.first(pdfa_type, "field");
  // Any array kind counts as a field list here; a non-array field entry leaves the type simple.
  if (fields && fields->array_kind()) {
    auto namespace_uri = item.first_value(pdfa_type, "namespaceURI");
    if (!namespace_uri) return std::nullopt;
    ExtensionTypeDefinition::Structured structured{std::string(*namespace_uri), {}};
    for (const XmpProperty& entry : fields->array_items()) {
      Item field(entry);
      auto field_name = field.first_value(pdfa_field, "name");
      auto field_type = field.first_value(pdfa_field, "valueType");
      // Fields lacking a name or a type are dropped; a repeated field name keeps the last type
      // given.
      if (!field_name || !field_type) continue;
      structured.fields.insert_or_assign(std::string(*field_name), std::string(*field_type));
    }
    definition.structured = std::move(structured);
  }
  // Keyed by xmp_type_key, so lookups match the keys that known_types produces.
  return std::pair(xmp_type_key(*name), std::move(definition));
}

void add_schema_definitions(const XmpProperty& entry, ExtensionSchemaDefinitions& definitions) {
  Item schema(entry);
  auto namespace_value = schema.first_value(pdfa_schema, "namespaceURI");
  // A schema without a namespaceURI contributes nothing, since both maps are keyed by namespace.
  if (!namespace_value) return;
  std::string namespace_uri(*namespace_value);
  for (const XmpProperty* value_types : schema.all(pdfa_schema, "valueType")) {
    for (const XmpProperty& item : value_types->array_items()) {
      if (auto type = declared_type(Item(item))) {
        // A type declared again in the same namespace, by this schema or another, replaces the
        // earlier one.
        definitions.types[namespace_uri].insert_or_assign(std::move(type->first), std::move(type->second));
      }
    }
  }
  KnownTypes known = known_types(schema);
  for (const XmpProperty* properties : schema.all(pdfa_schema, "property")) {
    for (const XmpProperty& item : properties->array_items()) {
      Item property(item);
      auto name = property.first_value(pdfa_property, "name");
      auto type = property.first_value(pdfa_property, "valueType");
      // A property whose type is unknown to its own schema is left out, so it is later reported as
      // undefined.
      if (!name || !type || !xmp_type_is_known(*type, known)) continue;
      // Keyed by namespace and local name; a later declaration of the same property wins.
      definitions.properties.insert_or_assign(std::pair(namespace_uri, std::string(*name)), std::string(*type));
    }
  }
}

// The properties the predefined schemas leave to extension schemas: those
// with a namespace that is not predefined.
std::vector<XmpProperty> extension_properties(xml::Node root, bool pdfa23) {
  // Properties without a namespace are dropped along with the predefined ones; pdfa23 is passed on
  // to predefined_xmp2004_namespace.
  std::vector<XmpProperty> properties = xmp_properties(root);
  std::erase_if(properties, [&](const XmpProperty& property) {
    auto uri = property.namespace_uri();
    return !uri || predefined_xmp2004_namespace(*uri, pdfa23);
  });
  return properties;
}

std::string braced(const XmpProperty& property, std::string_view suffix = {}) {
  std::string text = "{";
  // Dereferences the namespace unchecked; the properties passed here come from
  // extension_properties, which keeps only those that have one.
  text += *property.namespace_uri();
  text += '}';
  text += property.local_name();
  text += suffix;
  return text;
}

const std::string* declared_property_type(const ExtensionSchemaDefinitions& definitions,
                                          const XmpProperty& property) {
  // The same reliance on a namespace as in braced.
  auto key = std::pair(std::string(*property.namespace_uri()), std::string(property.local_name()));
  auto found = definitions.properties.find(key);
  return found == definitions.properties.end() ? nullptr : &found->second;
}

}  // namespace

std::set<std::uint8_t> inspect_extension_schemas(xml::Node root, std::string_view /*text*/) {
  std::set<std::uint8_t> tests;
  // Only top-level properties are examined, so a schemas container nested anywhere else is not
  // inspected.
  for (const XmpProperty& container : top_level_properties(root)) {
    if (!container.has_name(ns::pdfa_extension, "schemas")) continue;
    // ISO 19005-1 6.7.8: the schemas form an unordered rdf:Bag.
    if (container.array_kind() != ArrayKind::Bag || container.prefix() != "pdfaExtension") tests.insert(2);
    // Items are inspected even when the container has failed test 2.
    for (const XmpProperty& item : container.array_items()) inspect_schema_definition(item, tests);
  }
  return tests;
}

ExtensionSchemaDefinitions extension_schema_property_definitions(xml::Node root, std::string_view /*text*/) {
  ExtensionSchemaDefinitions definitions;
  // Definitions are read from each container that property_nodes returns, whatever its array kind;
  // failed tests above do not stop a declaration from being used.
  for (const XmpProperty& container : property_nodes(root, ns::pdfa_extension, "schemas")) {
    for (const XmpProperty& item : container.array_items()) add_schema_definitions(item, definitions);
  }
  return definitions;
}

std::set<std::string> inspect_undefined_extension_xmp_properties(xml::Node root,
                                                                 const ExtensionSchemaDefinitions& definitions,
                                                                 bool pdfa23) {
  std::set<std::string> undefined;
  for (const XmpProperty& property : extension_properties(root, pdfa23)) {
    // No definition means no declaration with a known type; the set keeps each reported name once.
    if (!declared_property_type(definitions, property)) undefined.insert(braced(property));
  }
  return undefined;
}

std::set<std::string> inspect_extension_xmp_value_types(xml::Node root, const ExtensionSchemaDefinitions& definitions,
                                                        bool pdfa23) {
  std::set<std::string> invalid;
  for (const XmpProperty& property : extension_properties(root, pdfa23)) {
    const std::string* type = declared_property_type(definitions, property);
    if (!type) {
      // Undefined properties are listed here too, marked as such, so this set can be reported on
      // its own.
      invalid.insert(braced(property, " (undefined)"));
      continue;
    }
    auto types = definitions.types.find(std::string(*property.namespace_uri()));
    // nullptr when the property's namespace declares no value types.
    const ExtensionTypes* declared = types == definitions.types.end() ? nullptr : &types->second;
    // The declared type is appended so the report shows what was expected, as in {uri}name (seq
    // Text).
    if (!value_type_matches(property, *type, declared)) invalid.insert(braced(property, " (" + *type + ")"));
  }
  return invalid;
}

}  // namespace vellox::metadata
