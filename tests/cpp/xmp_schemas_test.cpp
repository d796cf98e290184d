/*
 * Tests XMP packet checking against the predefined schema tables and against extension schemas
 * declared inside the packet. Helpers build one packet with every prefix declared up front, plus
 * the nested pdfaExtension structures, from small string pieces. parse_xmp fills XmpMetadata with
 * sets of findings: keys of the form "{namespace}name", sometimes with a parenthesised type, and
 * sets of numbered failed tests. The pdfaid:part value in each packet picks the predefined table
 * set, so most cases prepend part1 or part2. Further tests cover the identification prefixes, the
 * XPath syntax check, and large or deeply nested input.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "vellox_validation/metadata/predefined_schemas.hpp"
#include "vellox_validation/metadata/xmp.hpp"
#include "vellox_validation/metadata/xpath.hpp"

namespace vellox::metadata {
namespace {

// These namespace strings must match the xmlns bindings in packet() exactly, because findings are
// keyed by the namespace and not by the prefix.
constexpr std::string_view xmp_ns = "http://ns.adobe.com/xap/1.0/";
constexpr std::string_view exif_ns = "http://ns.adobe.com/exif/1.0/";
constexpr std::string_view pdfaid_ns = "http://www.aiim.org/pdfa/ns/id/";
constexpr std::string_view dm_ns = "http://ns.adobe.com/xmp/1.0/DynamicMedia/";

// A packet whose one top-level description holds `properties`.
std::string packet(std::string_view properties, std::string_view description_attributes = "") {
  // All prefixes are bound on rdf:RDF so that properties need no declarations of their own.
  // description_attributes lands inside the rdf:Description start tag, which lets properties be
  // written as attributes there.
  return "<x:xmpmeta xmlns:x='adobe:ns:meta/'>"
         "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'"
         " xmlns:dc='http://purl.org/dc/elements/1.1/' xmlns:xmp='http://ns.adobe.com/xap/1.0/'"
         " xmlns:pdfaid='http://www.aiim.org/pdfa/ns/id/' xmlns:pdfuaid='http://www.aiim.org/pdfua/ns/id/'"
         " xmlns:exif='http://ns.adobe.com/exif/1.0/' xmlns:xmpDM='http://ns.adobe.com/xmp/1.0/DynamicMedia/'"
         " xmlns:xmpMM='http://ns.adobe.com/xap/1.0/mm/' xmlns:stRef='http://ns.adobe.com/xap/1.0/sType/ResourceRef#'"
         " xmlns:pdfaExtension='http://www.aiim.org/pdfa/ns/extension/'"
         " xmlns:pdfaSchema='http://www.aiim.org/pdfa/ns/schema#'"
         " xmlns:pdfaProperty='http://www.aiim.org/pdfa/ns/property#'"
         " xmlns:pdfaType='http://www.aiim.org/pdfa/ns/type#' xmlns:pdfaField='http://www.aiim.org/pdfa/ns/field#'"
         " xmlns:my='http://example.com/my/'>"
         "<rdf:Description rdf:about=''" +
         std::string(description_attributes) + ">" + std::string(properties) +
         "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

XmpMetadata parsed(const std::string& text) {
  // The string's bytes are viewed as an unsigned byte span, which is what parse_xmp takes.
  auto result = parse_xmp({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  EXPECT_TRUE(result.has_value()) << result.error();
  // Falls back to an empty result so that later expectations still run after a failed parse.
  return result.value_or(XmpMetadata{});
}

// Joins the parts (appending avoids a false -Wrestrict of g++ 12 on
// literal + string chains).
std::string concat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) out += part;
  return out;
}

// Builds a finding key, e.g. braced("urn:x", "p", " (date)") gives "{urn:x}p (date)".
std::string braced(std::string_view ns, std::string_view name, std::string_view suffix = "") {
  return concat({"{", ns, "}", name, suffix});
}

// Packets carrying part2 switch on the second table set. For example, exif GPSMeasureMode "2D"
// fails as integer under part1 but passes under part2.
constexpr std::string_view part1 = "<pdfaid:part>1</pdfaid:part>";
constexpr std::string_view part2 = "<pdfaid:part>2</pdfaid:part>";

TEST(PredefinedSchemas, TablesAndThePdfA23Flag) {
  struct Case {
    std::string_view ns;
    std::string_view name;
    bool pdfa23;
    std::optional<std::string_view> type;
  };
  // Each row is a namespace, name and flag looked up in the tables. nullopt means the name is
  // absent for that flag, as with pdfaid corr without the flag.
  const Case cases[] = {
      {xmp_ns, "CreateDate", false, "date"},
      {"http://purl.org/dc/elements/1.1/", "creator", false, "seq propername"},
      {exif_ns, "GPSMeasureMode", false, "integer"},
      {exif_ns, "GPSMeasureMode", true, "text"},
      {"http://ns.adobe.com/photoshop/1.0/", "SupplementalCategories", false, "text"},
      {"http://ns.adobe.com/photoshop/1.0/", "SupplementalCategories", true, "bag text"},
      {pdfaid_ns, "corr", false, std::nullopt},
      {pdfaid_ns, "corr", true, "text"},
      {dm_ns, "tempo", true, "real"},
      {xmp_ns, "createDate", false, std::nullopt},  // names are case-sensitive
  };
  for (const Case& c : cases) {
    EXPECT_EQ(predefined_xmp2004_type(c.ns, c.name, c.pdfa23), c.type) << c.name << " " << c.pdfa23;
  }
  // The namespace check depends on the flag for DynamicMedia, holds without it for mm, and fails
  // for the PDF/UA id namespace even with it.
  EXPECT_FALSE(predefined_xmp2004_namespace(dm_ns, false));
  EXPECT_TRUE(predefined_xmp2004_namespace(dm_ns, true));
  EXPECT_TRUE(predefined_xmp2004_namespace("http://ns.adobe.com/xap/1.0/mm/", false));
  EXPECT_FALSE(predefined_xmp2004_namespace("http://www.aiim.org/pdfua/ns/id/", true));
  // The namespace is matched exactly: the xap URI without its trailing slash is not predefined.
  EXPECT_FALSE(predefined_xmp2004_namespace("http://ns.adobe.com/xap/1.0", false));
}

TEST(PredefinedSchemas, TypeKeys) {
  // Type text normalises to a key. Surrounding whitespace goes, case folds to lower, and a leading
  // "Closed/Open Choice of" or a trailing "choice" is dropped. "MyChoice" keeps only "my", and
  // "Open Choice" leaves "".
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Closed Choice of Text", "text"},  {"open choice of text", "text"},
      {"Text", "text"},                   {"Bag ProperName", "bag propername"},
      {"  Integer\t", "integer"},         {"Closed Choice of Integer choice", "integer"},
      {"Open Choice", ""},                {"seq Closed Choice of Text", "seq text"},
      {"Lang Alt", "lang alt"},           {"MyChoice", "my"},
  };
  for (auto [type, key] : cases) EXPECT_EQ(xmp_type_key(type), key) << type;
}

TEST(PredefinedSchemas, UndefinedPropertiesOfPredefinedNamespaces) {
  // Under part1, pdfaid:corr is absent from a predefined namespace. It is reported both as an
  // invalid property and with an " (undefined)" value type, while xmpDM:tempo goes to the
  // extension findings.
  XmpMetadata a1 = parsed(packet(std::string(part1) + "<pdfaid:corr>1</pdfaid:corr><xmpDM:tempo>1</xmpDM:tempo>"));
  EXPECT_EQ(a1.invalid_predefined_xmp_properties, std::set<std::string>{braced(pdfaid_ns, "corr")});
  EXPECT_TRUE(a1.invalid_predefined_xmp_value_types.contains(braced(pdfaid_ns, "corr", " (undefined)")));
  // xmpDM is not predefined for PDF/A-1: left to the extension schemas.
  EXPECT_TRUE(a1.undefined_extension_xmp_properties.contains(braced(dm_ns, "tempo")));

  // Under part2, both properties are predefined, so all three sets stay empty.
  XmpMetadata a2 = parsed(packet(std::string(part2) + "<pdfaid:corr>1</pdfaid:corr><xmpDM:tempo>1</xmpDM:tempo>"));
  EXPECT_TRUE(a2.invalid_predefined_xmp_properties.empty());
  EXPECT_TRUE(a2.invalid_predefined_xmp_value_types.empty());
  EXPECT_TRUE(a2.undefined_extension_xmp_properties.empty());
}

// Each case parses one property and compares the whole set of predefined value-type findings. A
// case therefore also fails when an extra finding appears.
TEST(PredefinedSchemas, ValueShapes) {
  struct Case {
    std::string_view part;
    std::string property;
    std::string entry;  // the value-type finding, "" for none
  };
  // The expected keys carry the normalised type key in parentheses, as produced by xmp_type_key.
  const std::string date = braced(xmp_ns, "CreateDate", " (date)");
  const std::string rating = braced(xmp_ns, "Rating", " (real)");
  const std::string format = braced("http://purl.org/dc/elements/1.1/", "format", " (mimetype)");
  const std::string title = braced("http://purl.org/dc/elements/1.1/", "title", " (lang alt)");
  const std::string creator = braced("http://purl.org/dc/elements/1.1/", "creator", " (seq propername)");
  const std::string derived = braced("http://ns.adobe.com/xap/1.0/mm/", "DerivedFrom", " (resourceref)");
  const std::string measure1 = braced(exif_ns, "GPSMeasureMode", " (integer)");
  const std::string latitude = braced(exif_ns, "GPSLatitude", " (gpscoordinate)");
  const Case cases[] = {
      {part1, "<xmp:CreateDate>2020-01-02T03:04:05Z</xmp:CreateDate>", ""},
      {part1, "<xmp:CreateDate/>", ""},
      {part1, "<xmp:CreateDate>2020-13</xmp:CreateDate>", ""},
      {part1, "<xmp:CreateDate>yesterday</xmp:CreateDate>", date},
      {part1, "<xmp:CreateDate><rdf:Seq/></xmp:CreateDate>", date},
      {part2, "<xmp:Rating>+3</xmp:Rating>", ""},
      {part2, "<xmp:Rating>.5</xmp:Rating>", ""},
      {part2, "<xmp:Rating>3.</xmp:Rating>", rating},
      {part2, "<xmp:Rating>1.2.3</xmp:Rating>", rating},
      {part2, "<xmp:Rating></xmp:Rating>", rating},
      {part1, "<dc:format>application/pdf</dc:format>", ""},
      {part1, "<dc:format>application/pdf/x</dc:format>", format},
      {part1, "<dc:format>/pdf</dc:format>", format},
      {part1, "<dc:format>application/</dc:format>", format},
      {part1, "<dc:title><rdf:Alt><rdf:li>T</rdf:li></rdf:Alt></dc:title>", title},
      {part1, "<dc:title><rdf:Alt/></dc:title>", ""},
      {part1, "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>T</rdf:li></rdf:Alt></dc:title>", ""},
      {part1, "<dc:creator><rdf:Bag><rdf:li>A</rdf:li></rdf:Bag></dc:creator>", creator},
      {part1, "<dc:creator><rdf:Seq><rdf:li>A</rdf:li></rdf:Seq></dc:creator>", ""},
      {part1, "<xmpMM:DerivedFrom rdf:parseType='Resource'><stRef:documentID>u</stRef:documentID></xmpMM:DerivedFrom>",
       ""},
      {part1, "<xmpMM:DerivedFrom><rdf:Description stRef:documentID='u'/></xmpMM:DerivedFrom>", ""},
      {part1, "<xmpMM:DerivedFrom rdf:parseType='Resource'><stRef:foo>u</stRef:foo></xmpMM:DerivedFrom>", derived},
      {part1, "<xmpMM:DerivedFrom rdf:parseType='Resource'><xmp:Label>u</xmp:Label></xmpMM:DerivedFrom>", derived},
      {part1, "<xmpMM:DerivedFrom>u</xmpMM:DerivedFrom>", derived},
      {part1, "<exif:GPSMeasureMode>2</exif:GPSMeasureMode>", ""},
      {part1, "<exif:GPSMeasureMode>2D</exif:GPSMeasureMode>", measure1},
      {part2, "<exif:GPSMeasureMode>2D</exif:GPSMeasureMode>", ""},
      {part1, "<exif:GPSLatitude>12,34,56N</exif:GPSLatitude>", ""},
      {part1, "<exif:GPSLatitude>12,34.56W</exif:GPSLatitude>", ""},
      {part1, "<exif:GPSLatitude>12,34,56X</exif:GPSLatitude>", latitude},
      {part1, "<exif:GPSLatitude>2,34,56N</exif:GPSLatitude>", latitude},
  };
  for (const Case& c : cases) {
    XmpMetadata m = parsed(packet(std::string(c.part) + c.property));
    std::set<std::string> expected;
    // An empty entry means the property must produce no finding at all.
    if (!c.entry.empty()) expected.insert(c.entry);
    EXPECT_EQ(m.invalid_predefined_xmp_value_types, expected) << c.property;
  }
  // Booleans and integers, and the shapes of nested structures.
  XmpMetadata nested = parsed(packet(std::string(part1) +
                                     "<xmpMM:History><rdf:Seq><rdf:li rdf:parseType='Resource'>"
                                     "<stEvt:when xmlns:stEvt='http://ns.adobe.com/xap/1.0/sType/ResourceEvent#'>"
                                     "bad</stEvt:when></rdf:li></rdf:Seq></xmpMM:History>"
                                     "<exif:FileSource>+3</exif:FileSource><exif:Flash rdf:parseType='Resource'>"
                                     "<exif:Fired>true</exif:Fired></exif:Flash>"));
  EXPECT_EQ(nested.invalid_predefined_xmp_value_types,
            (std::set<std::string>{braced("http://ns.adobe.com/xap/1.0/mm/", "History", " (seq resourceevent)"),
                                   braced(exif_ns, "Flash", " (flash)")}));
}

// One schema of an extension container.
std::string schema_item(std::string_view fields) {
  // parseType Resource turns the item's children into the fields of one schema structure.
  return "<rdf:li rdf:parseType='Resource'>" + std::string(fields) + "</rdf:li>";
}

std::string container(std::string_view items, std::string_view array = "Bag",
                      std::string_view prefix = "pdfaExtension") {
  // A prefix other than pdfaExtension gets its own binding to the extension namespace on the
  // container element. The array kind is Bag unless given.
  std::string declaration;
  if (prefix != "pdfaExtension") declaration = concat({" xmlns:", prefix, "='http://www.aiim.org/pdfa/ns/extension/'"});
  return concat({"<", prefix, ":schemas", declaration, "><rdf:", array, ">", items, "</rdf:", array, "></", prefix,
                 ":schemas>"});
}

std::string property_item(std::string_view name, std::string_view type, std::string_view category = "internal") {
  // Writes one property description with all four fields: name, valueType, category and
  // description.
  return "<rdf:li rdf:parseType='Resource'><pdfaProperty:name>" + std::string(name) +
         "</pdfaProperty:name><pdfaProperty:valueType>" + std::string(type) +
         "</pdfaProperty:valueType><pdfaProperty:category>" + std::string(category) +
         "</pdfaProperty:category><pdfaProperty:description>d</pdfaProperty:description></rdf:li>";
}

// Binds the declared schema to the namespace and prefix that packet() maps to my:, so values
// written as my:... fall under it.
constexpr std::string_view schema_namespace_and_prefix =
    "<pdfaSchema:namespaceURI>http://example.com/my/</pdfaSchema:namespaceURI><pdfaSchema:prefix>my"
    "</pdfaSchema:prefix>";
const std::string schema_header =
    concat({"<pdfaSchema:schema>My</pdfaSchema:schema>", schema_namespace_and_prefix});

std::string properties(std::string_view items, std::string_view array = "Seq") {
  // The property list is an rdf:Seq unless another array kind is passed.
  return "<pdfaSchema:property><rdf:" + std::string(array) + ">" + std::string(items) + "</rdf:" +
         std::string(array) + "></pdfaSchema:property>";
}

// A structured type MyType in its own namespace with one Integer field.
const std::string my_type =
    "<pdfaSchema:valueType><rdf:Seq><rdf:li rdf:parseType='Resource'><pdfaType:type>MyType</pdfaType:type>"
    "<pdfaType:namespaceURI>http://example.com/my/t#</pdfaType:namespaceURI><pdfaType:prefix>myt</pdfaType:prefix>"
    "<pdfaType:description>d</pdfaType:description><pdfaType:field><rdf:Seq><rdf:li rdf:parseType='Resource'>"
    "<pdfaField:name>count</pdfaField:name><pdfaField:valueType>Integer</pdfaField:valueType>"
    "<pdfaField:description>d</pdfaField:description></rdf:li></rdf:Seq></pdfaType:field></rdf:li></rdf:Seq>"
    "</pdfaSchema:valueType>";

TEST(ExtensionSchemas, DeclaredPropertiesAndTheirShapes) {
  // The schema declares three properties: a as Closed Choice of Text, s as the structured MyType,
  // and b as bag Integer.
  const std::string schema = container(schema_item(schema_header +
                                                   properties(property_item("a", "Closed Choice of Text") +
                                                              property_item("s", "MyType") +
                                                              property_item("b", "bag Integer")) +
                                                   my_type));
  // "2x" spoils the bag of integers, "12a" spoils MyType's Integer field, and my:undeclared has no
  // declaration.
  const std::string values =
      "<my:a>x</my:a><my:b><rdf:Bag><rdf:li>1</rdf:li><rdf:li>2x</rdf:li></rdf:Bag></my:b>"
      "<my:s rdf:parseType='Resource'><myt:count xmlns:myt='http://example.com/my/t#'>12a</myt:count></my:s>"
      "<my:undeclared>1</my:undeclared>";
  XmpMetadata m = parsed(packet(std::string(part1) + schema + values));
  // The declaration itself is complete, so no numbered schema test fails.
  EXPECT_TRUE(m.extension_schema_failed_tests.empty());
  const std::string my = "http://example.com/my/";
  EXPECT_EQ(m.undefined_extension_xmp_properties, std::set<std::string>{braced(my, "undeclared")});
  // Extension findings keep the declared type text as written, e.g. "bag Integer", not the
  // lowercased key.
  EXPECT_EQ(m.invalid_extension_xmp_value_types,
            (std::set<std::string>{braced(my, "b", " (bag Integer)"), braced(my, "s", " (MyType)"),
                                   braced(my, "undeclared", " (undefined)")}));

  const std::string good_values =
      "<my:a>x</my:a><my:b><rdf:Bag><rdf:li>1</rdf:li></rdf:Bag></my:b>"
      "<my:s rdf:parseType='Resource'><myt:count xmlns:myt='http://example.com/my/t#'>12</myt:count></my:s>";
  // The same schema with valid values produces neither undefined properties nor type findings.
  XmpMetadata good = parsed(packet(std::string(part1) + schema + good_values));
  EXPECT_TRUE(good.undefined_extension_xmp_properties.empty());
  EXPECT_TRUE(good.invalid_extension_xmp_value_types.empty());
}

TEST(ExtensionSchemas, NumberedTests) {
  struct Case {
    std::string name;
    std::string xmp;
    std::set<std::uint8_t> tests;
  };
  const std::string ok_properties = properties(property_item("a", "Text"));
  // Schema and property fields are written as attributes of rdf:Description inside plain rdf:li
  // items. They are read like element fields.
  const std::string nested =
      container("<rdf:li><rdf:Description pdfaSchema:schema='My' pdfaSchema:prefix='my'"
                " pdfaSchema:namespaceURI='http://example.com/my/'><pdfaSchema:property><rdf:Seq><rdf:li>"
                "<rdf:Description pdfaProperty:name='a' pdfaProperty:valueType='Text'"
                " pdfaProperty:category='internal' pdfaProperty:description='d'/></rdf:li></rdf:Seq>"
                "</pdfaSchema:property></rdf:Description></rdf:li>");
  // Each case lists the exact set of numbered tests it must trip, compared as a whole.
  const Case cases[] = {
      {"well formed", container(schema_item(schema_header + ok_properties)), {}},
      {"rdf:Seq container", container(schema_item(schema_header + ok_properties), "Seq"), {2}},
      {"other prefix", container(schema_item(schema_header + ok_properties), "Bag", "ext"), {2}},
      {"unknown field", container(schema_item(schema_header + ok_properties + "<my:x>1</my:x>")), {1}},
      {"missing schema fields", container(schema_item(ok_properties)), {3, 4, 5}},
      {"structured schema name",
       container(schema_item(
           "<pdfaSchema:schema rdf:parseType='Resource'/>" + std::string(schema_namespace_and_prefix) + ok_properties)),
       {3}},
      {"property bag", container(schema_item(schema_header + properties(property_item("a", "Text"), "Bag"))),
       {6}},
      {"unknown value type", container(schema_item(schema_header + properties(property_item("a", "MyType")))),
       {9}},
      {"category case",
       container(schema_item(schema_header + properties(property_item("a", "Text", "External")))),
       {10}},
      {"property without description",
       container(schema_item(schema_header +
                             properties("<rdf:li rdf:parseType='Resource'><pdfaProperty:name>a</pdfaProperty:name>"
                                        "<pdfaProperty:valueType>Text</pdfaProperty:valueType>"
                                        "<pdfaProperty:category>internal</pdfaProperty:category></rdf:li>"))),
       {6, 11}},
      {"value type without fields' descriptions",
       container(schema_item(schema_header + ok_properties +
                             "<pdfaSchema:valueType><rdf:Seq><rdf:li rdf:parseType='Resource'>"
                             "<pdfaType:type>T</pdfaType:type><pdfaType:field><rdf:Bag><rdf:li rdf:parseType="
                             "'Resource'><pdfaField:name>f</pdfaField:name><pdfaField:valueType>Nope"
                             "</pdfaField:valueType></rdf:li></rdf:Bag></pdfaType:field></rdf:li></rdf:Seq>"
                             "</pdfaSchema:valueType>")),
       {7, 13, 14, 15, 16, 18, 19}},
      // The form XMP toolkits write for structures in arrays.
      {"nested descriptions", nested, {}},
      {"nested description with an unknown field",
       container("<rdf:li><rdf:Description my:x='1'>" + schema_header + "</rdf:Description></rdf:li>"), {1}},
  };
  for (const Case& c : cases) {
    XmpMetadata m = parsed(packet(std::string(part1) + c.xmp));
    EXPECT_EQ(m.extension_schema_failed_tests, c.tests) << c.name;
  }
  // A property sequence written as rdf:Bag still declares its properties,
  // and so does a declaration written with nested descriptions.
  XmpMetadata bag = parsed(packet(std::string(part1) +
                                  container(schema_item(schema_header +
                                                        properties(property_item("a", "Text"), "Bag"))) +
                                  "<my:a>x</my:a>"));
  // Even though the Bag form trips a numbered test, my:a still counts as declared.
  EXPECT_TRUE(bag.undefined_extension_xmp_properties.empty());
  XmpMetadata read_through = parsed(packet(std::string(part1) + nested + "<my:a>x</my:a>"));
  EXPECT_TRUE(read_through.undefined_extension_xmp_properties.empty());
}

TEST(ExtensionSchemas, UndeclaredIdentificationOfPdfUa) {
  // Without an extension schema, pdfuaid:part under part1 counts as an undefined extension
  // property and gets an " (undefined)" type finding.
  XmpMetadata m = parsed(packet(std::string(part1) + "<pdfuaid:part>1</pdfuaid:part>"));
  const std::string part = braced("http://www.aiim.org/pdfua/ns/id/", "part");
  EXPECT_EQ(m.undefined_extension_xmp_properties, std::set<std::string>{part});
  EXPECT_EQ(m.invalid_extension_xmp_value_types, std::set<std::string>{part + " (undefined)"});
}

TEST(IdentificationPrefixes, WrongPrefixesBoundToTheNamespace) {
  // These bindings put the identification namespaces under the prefixes a and u. The PDF/A and
  // PDF/UA sets are compared separately.
  const std::string other_a = " xmlns:a='http://www.aiim.org/pdfa/ns/id/'";
  const std::string other_ua = " xmlns:u='http://www.aiim.org/pdfua/ns/id/'";
  struct Case {
    std::string properties;
    std::string attributes;
    std::set<std::uint8_t> pdfa;
    std::set<std::uint8_t> pdfua;
  };
  // Declaring the namespace as the default with no prefix raises nothing. Attributes on the
  // description each add their own number.
  const Case cases[] = {
      {"<pdfaid:part>1</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance>", "", {}, {}},
      {"<a:part" + other_a + ">1</a:part>", "", {4}, {}},
      {"", other_a + " a:conformance='B' a:amd='1'", {5, 6}, {}},
      {"<part xmlns='http://www.aiim.org/pdfa/ns/id/'>1</part>", "", {}, {}},
      {"<u:part" + other_ua + ">1</u:part><pdfuaid:amd>1</pdfuaid:amd>", "", {}, {3}},
      {"<u:corr" + other_ua + ">1</u:corr><a:corr" + other_a + ">1</a:corr>", "", {7}, {5}},
  };
  for (const Case& c : cases) {
    XmpMetadata m = parsed(packet(c.properties, c.attributes));
    EXPECT_EQ(m.identification_prefix_failed_tests, c.pdfa) << c.properties << c.attributes;
    EXPECT_EQ(m.pdfua_identification_prefix_failed_tests, c.pdfua) << c.properties << c.attributes;
  }
}

TEST(XPathExpressions, AcceptedAndRefused) {
  // The syntax check accepts paths, axes, predicates, unions, variables, function calls and
  // operators that may repeat.
  for (std::string_view text :
       {"/", "//a", "a/b[1]", "child::a/@b", "../x", ".", "count(//p) > 2", "-1", "- - 1", "a | b", "-a | b",
        "$v/x", "f()", "concat('a', \"b\", 3.5)", "x:y[@z = 'q']", "node()", "processing-instruction('t')",
        "a div b mod 2 * c", "* * *", "ns:*", "(a)[1]/b", "ancestor-or-self::node()", ".5 + 5.", "a and b or c",
        "/ | a", "text()[. != '']"}) {
    EXPECT_TRUE(is_xpath_expression(text)) << text;
  }
  for (std::string_view text :
       {"", "   ", "a |-b", "(a", "a)", "a[1", "f(,)", "1.5e3", "a b", "bogus::a", "@", "a//", "//", "[1]",
        "a and", "'open", "a::b", "$", "node(1)", "./[1]", "x:y:z", "a + + "}) {
    EXPECT_FALSE(is_xpath_expression(text)) << text;
  }
  // Nesting costs no call depth.
  const std::string deep = std::string(200000, '(') + "1" + std::string(200000, ')');
  EXPECT_TRUE(is_xpath_expression(deep));
  // An unclosed run of 200000 brackets is refused with the same input length.
  EXPECT_FALSE(is_xpath_expression(std::string(200000, '[')));
}

TEST(XmpSchemasHostile, LargeAndMalformedPackets) {
  // 100,000 distinct undeclared properties (as attributes, which cost no
  // XML nodes): each is looked up once.
  std::string many;
  // The attributes go on the rdf:Description through packet()'s second argument.
  for (int i = 0; i < 100000; ++i) many += concat({" my:p", std::to_string(i), "='1'"});
  XmpMetadata m = parsed(packet(part1, many));
  // Every distinct name is kept, giving exactly 100000 entries.
  EXPECT_EQ(m.undefined_extension_xmp_properties.size(), 100000u);

  // A huge value and malformed dates.
  XmpMetadata huge = parsed(packet(std::string(part1) + "<xmp:ModifyDate>" + std::string(1 << 20, '9') +
                                   "</xmp:ModifyDate><xmp:CreateDate>2020-01-01T</xmp:CreateDate>"));
  EXPECT_EQ(huge.invalid_predefined_xmp_value_types,
            std::set<std::string>{braced(xmp_ns, "CreateDate", " (date)")});

  // Deeply nested arrays and structures within the depth limit.
  std::string nested = "<dc:subject>";
  // 60 Bag and li pairs add 120 levels under xmpmeta, RDF, Description and subject, which reaches
  // 124. This is within the 128 limit.
  for (int i = 0; i < 60; ++i) nested += "<rdf:Bag><rdf:li>";
  nested += "x";
  for (int i = 0; i < 60; ++i) nested += "</rdf:li></rdf:Bag>";
  nested += "</dc:subject>";
  XmpMetadata deep = parsed(packet(std::string(part1) + nested));
  // One finding names the outer subject property, however deep the bad nesting goes.
  EXPECT_EQ(deep.invalid_predefined_xmp_value_types,
            std::set<std::string>{braced("http://purl.org/dc/elements/1.1/", "subject", " (bag text)")});

  // Many declarations of one schema, with missing fields.
  std::string schemas;
  for (int i = 0; i < 2000; ++i) {
    // Each copy adds an empty rdf:li beside a good property. Findings are a set, so 2000 copies
    // still yield each number once.
    schemas += schema_item(schema_header + properties(property_item("a", "Text") + "<rdf:li/>"));
  }
  XmpMetadata repeated = parsed(packet(std::string(part1) + container(schemas)));
  EXPECT_EQ(repeated.extension_schema_failed_tests, (std::set<std::uint8_t>{6, 8, 9, 10, 11}));
}

}  // namespace
}  // namespace vellox::metadata
