/*
 * Turns the bytes of an XMP packet into an XmpMetadata record. parse_xmp decodes the bytes to
 * UTF-8 and parses them under the XML depth limits, retrying once after control characters are
 * repaired. It then finds rdf:RDF and the xpacket header before it. The CDATA and RDF grammar
 * checks run next, and the first one to fail ends the parse with its message. Only then does
 * collect_metadata read the facts: the header flags come from the header's text, the encoding flag
 * from the raw bytes, and everything else from the rdf:RDF element.
 */
#include "vellox_validation/metadata/xmp.hpp"

#include <algorithm>

#include "vellox_validation/metadata/language.hpp"
#include "vellox_validation/metadata/extension_schemas.hpp"
#include "vellox_validation/metadata/identification.hpp"
#include "vellox_validation/metadata/namespaces.hpp"
#include "vellox_validation/metadata/predefined_schemas.hpp"
#include "vellox_validation/metadata/rdf.hpp"
#include "vellox_validation/metadata/xmp_properties.hpp"
#include "vellox_validation/metadata/xmp_text.hpp"
#include "vellox_validation/xml/safety.hpp"

namespace vellox::metadata {
namespace {

std::expected<xml::Document, std::string> parse_packet_text(std::string text) {
  // The depth preflight runs on the text before any tree is built; if it fails, its message is
  // returned and no parse is attempted.
  if (auto preflight = xml_safety::preflight_xml_depth(text); !preflight) return std::unexpected(preflight.error());
  const xml::ParseOptions options = xml_safety::bounded_parsing_options();
  auto document = xml::parse(text, options);
  if (!document) {
    // Writers leave control characters in text that XML 1.0 forbids; one
    // repair pass turns them into spaces before the packet is given up.
    text = repair_xml_controls(text);
    // The repaired text is what gets parsed next, so it is preflighted again; the first parse
    // error is dropped and only the second one's message is returned.
    if (auto preflight = xml_safety::preflight_xml_depth(text); !preflight) return std::unexpected(preflight.error());
    document = xml::parse(std::move(text), options);
    if (!document) return std::unexpected(std::move(document.error().message));
  }
  // The built tree is checked for depth as well, whichever of the two parses produced it.
  if (auto depth = xml_safety::validate_xml_depth(*document); !depth) return std::unexpected(depth.error());
  return std::move(*document);
}

// The six ASCII whitespace characters; has_quoted_assignment skips runs of them on either side of
// '='.
bool is_header_whitespace(char c) { return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' '; }

// A property written as a language alternative of two or more items that
// all carry xml:lang, none of them x-default.
bool lacks_x_default(const XmpProperty& property) {
  // array_items is empty for a property without an rdf:Bag, rdf:Seq or rdf:Alt, so such a property
  // gives false, as a single-item array does.
  std::vector<XmpProperty> items = property.array_items();
  if (items.size() < 2) return false;
  for (const XmpProperty& item : items) {
    auto lang = xml_lang(item.node());
    // One item without xml:lang, or one whose normalized language is x-default, settles the answer
    // as false. Example: two items tagged "en" and "de" give true.
    if (!lang || language::normalize_xmp_language(*lang) == "x-default") return false;
  }
  return true;
}

std::vector<std::string> localized_values(xml::Node root, std::string_view name) {
  std::vector<std::string> values;
  // Only dc property elements are read; each one whose localized_text_value yields a value adds
  // one entry, in document order, and the rest are skipped.
  for (const XmpProperty& property : property_nodes(root, ns::dc, name)) {
    if (auto value = localized_text_value(property)) values.push_back(std::move(*value));
  }
  return values;
}

XmpMetadata collect_metadata(xml::Node root, xml::Node header, std::span<const std::uint8_t> bytes) {
  XmpMetadata m;
  // This is the whole packet text the root was parsed from; the extension schema and
  // identification checks read this raw text as well as the tree.
  std::string_view text = root.source();
  m.pdfa_parts = property_values(root, ns::pdfaid, "part");
  // A "2" or "3" among any of the pdfaid:part values sets pdfa23, which is passed to the four
  // property checks below.
  bool pdfa23 = std::ranges::any_of(m.pdfa_parts, [](const std::string& part) { return part == "2" || part == "3"; });
  m.extension_schema_failed_tests = inspect_extension_schemas(root, text);
  m.invalid_predefined_xmp_properties = inspect_predefined_xmp_properties(root, pdfa23);
  m.invalid_predefined_xmp_value_types = inspect_predefined_xmp_value_types(root, pdfa23);
  // The definitions are gathered once and shared by the undefined-property check and the
  // value-type check.
  ExtensionSchemaDefinitions definitions = extension_schema_property_definitions(root, text);
  m.undefined_extension_xmp_properties = inspect_undefined_extension_xmp_properties(root, definitions, pdfa23);
  m.invalid_extension_xmp_value_types = inspect_extension_xmp_value_types(root, definitions, pdfa23);
  m.identification_prefix_failed_tests = inspect_identification_prefixes(root, text);
  m.pdfua_identification_prefix_failed_tests = inspect_pdfua_identification_prefixes(root, text);

  m.lang_alt_without_x_default = std::ranges::any_of(xmp_properties(root), lacks_x_default);
  m.pdfa_identification_present = contains_namespace_property(root, ns::pdfaid);
  m.pdfa_conformances = property_values(root, ns::pdfaid, "conformance");
  m.pdfua_identification_present = contains_namespace_property(root, ns::pdfuaid);
  m.pdfua_parts = property_values(root, ns::pdfuaid, "part");
  m.dc_title_present = !property_nodes(root, ns::dc, "title").empty();
  m.title_x_default = localized_values(root, "title");
  for (const XmpProperty& creator : property_nodes(root, ns::dc, "creator")) {
    // Every dc:creator element is counted, whatever its shape, before its kind is looked at.
    ++m.creator_container_count;
    // An rdf:Bag of creators has no order, so no "sole" or first creator.
    auto kind = creator.array_kind();
    // array_kind is empty for a non-array, and an empty optional differs from both Seq and Alt, so
    // simple and Bag creators are counted but skipped here.
    if (kind != ArrayKind::Seq && kind != ArrayKind::Alt) continue;
    for (const XmpProperty& item : creator.array_items()) {
      // Structured items, those with child elements or parseType="Resource", are left out of
      // m.creators.
      if (!item.is_simple()) continue;
      if (auto value = item.value()) m.creators.emplace_back(*value);
    }
  }
  m.description_x_default = localized_values(root, "description");
  m.keywords = property_values(root, ns::pdf, "Keywords");
  m.creator_tools = property_values(root, ns::xmp, "CreatorTool");
  m.producers = property_values(root, ns::pdf, "Producer");
  m.create_dates = property_values(root, ns::xmp, "CreateDate");
  m.modify_dates = property_values(root, ns::xmp, "ModifyDate");
  // The single pdfa_part and pdfa_conformance are the first values found; any further values stay
  // only in the vectors.
  if (!m.pdfa_parts.empty()) m.pdfa_part = m.pdfa_parts.front();
  if (!m.pdfa_conformances.empty()) m.pdfa_conformance = m.pdfa_conformances.front();

  // Without an xpacket instruction before rdf:RDF, the two header flags keep the values
  // XmpMetadata gives them.
  if (header) {
    m.packet_header_has_bytes = has_quoted_assignment(header.text(), "bytes");
    m.packet_header_has_encoding = has_quoted_assignment(header.text(), "encoding");
  }
  // This is judged from the raw stream bytes, not from the decoded text, so a UTF-8 byte order
  // mark or a UTF-16 byte pattern is still visible here.
  m.actual_encoding_is_utf8 = actual_encoding_is_utf8(bytes);
  return m;
}

}  // namespace

XmpRoot find_xmp_root(xml::Node document_root) {
  XmpRoot found;
  // Depth first in document order. Entering an x:xmpmeta wrapper narrows the
  // search to the wrapper: leaving it ends the search.
  xml::Node scope = document_root;
  xml::Node node = document_root.first_child();
  while (node) {
    if (node.is_element()) {
      if (node.has_name(ns::rdf, "RDF")) {
        found.root = node;
        return found;
      }
      // Each wrapper met becomes the scope, so nested wrappers narrow the search to the innermost
      // one.
      if (node.has_name(ns::x, "xmpmeta") || node.has_name(ns::x, "xapmeta")) scope = node;
    } else if (node.kind() == xml::NodeKind::ProcessingInstruction && node.target() == "xpacket") {
      // Each xpacket instruction replaces the one before it. When no rdf:RDF exists, the header
      // can still be set while root stays empty.
      found.header = node;
    }
    node = node.next_in(scope);
  }
  return found;
}

bool has_quoted_assignment(std::string_view header, std::string_view name) {
  // An empty name would match at every position, so it is refused outright.
  if (name.empty()) return false;
  // Only the last quote of each kind is needed, because an opening quote counts as closed when the
  // same character occurs anywhere after it. A quote found at i means rfind found one too, so last
  // is never npos when compared.
  std::size_t last_double = header.rfind('"');
  std::size_t last_single = header.rfind('\'');
  // Each occurrence is tried in turn, resuming one byte later, and a failed candidate does not end
  // the search. Example: for bytes="123", '=' is at 5, the quote at 6 and the last double quote at
  // 10, so the result is true. bytes=123 fails the quote test, and bytes=" alone fails because its
  // last double quote is at 6 itself.
  for (std::size_t at = header.find(name); at != std::string_view::npos; at = header.find(name, at + 1)) {
    std::size_t i = at + name.size();
    while (i < header.size() && is_header_whitespace(header[i])) ++i;
    if (i >= header.size() || header[i] != '=') continue;
    ++i;
    while (i < header.size() && is_header_whitespace(header[i])) ++i;
    if (i >= header.size() || (header[i] != '"' && header[i] != '\'')) continue;
    std::size_t last = header[i] == '"' ? last_double : last_single;
    if (last > i) return true;
  }
  return false;
}

std::expected<XmpMetadata, std::string> parse_xmp(std::span<const std::uint8_t> bytes) {
  // The bytes are decoded to UTF-8, whatever their encoding, before any XML parsing.
  auto document = parse_packet_text(decode_xmp_bytes(bytes));
  if (!document) return std::unexpected(std::move(document.error()));
  XmpRoot found = find_xmp_root(document->root());
  if (!found.root) return XmpMetadata{};
  // CDATA usage is checked before the RDF grammar, so a packet that fails both reports the CDATA
  // message.
  if (auto cdata = validate_cdata_usage(found.root); !cdata) return std::unexpected(std::move(cdata.error()));
  if (auto grammar = validate_rdf_grammar(found.root); !grammar) return std::unexpected(std::move(grammar.error()));
  return collect_metadata(found.root, found.header, bytes);
}

}  // namespace vellox::metadata
