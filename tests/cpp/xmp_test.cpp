/*
 * Exercises the XMP reader end to end. It covers byte decoding from UTF-8, UTF-16 and UTF-32 with
 * or without a byte-order mark, and repair of control characters. It also covers the xpacket
 * header scan, the RDF grammar checks with their exact messages, the values gathered into
 * XmpMetadata, the search for the rdf:RDF root, and the limits that refuse hostile input. Most
 * cases wrap a body in description() and packet(), run it through parse_text, and compare either
 * fields of the result or, through error_of, the error text. Table-driven tests stream the row
 * index or input into each failure so the failing row can be found.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vellox_validation/metadata/rdf.hpp"
#include "vellox_validation/metadata/xmp.hpp"
#include "vellox_validation/metadata/xmp_properties.hpp"
#include "vellox_validation/metadata/xmp_text.hpp"

namespace vellox::metadata {
namespace {

// Default header for packet(). It has neither a bytes= nor an encoding= assignment, which is why
// the values test expects both header flags false.
constexpr std::string_view standard_header = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>";

// A packet around `body` (the content of rdf:RDF) with the usual prefixes.
std::string packet(std::string_view body, std::string_view header = standard_header) {
  // All prefixes are declared once on rdf:RDF, so bodies can use dc, xmp, pdf, pdfaid, pdfuaid and
  // iX freely. A declaration alone is not a property: PropertyShapes shows dc declared here but
  // not found by contains_namespace_property.
  return std::string(header) +
         "<x:xmpmeta xmlns:x='adobe:ns:meta/'>"
         "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'"
         " xmlns:dc='http://purl.org/dc/elements/1.1/' xmlns:xmp='http://ns.adobe.com/xap/1.0/'"
         " xmlns:pdf='http://ns.adobe.com/pdf/1.3/' xmlns:pdfaid='http://www.aiim.org/pdfa/ns/id/'"
         " xmlns:pdfuaid='http://www.aiim.org/pdfua/ns/id/' xmlns:iX='http://ns.adobe.com/iX/1.0/'>" +
         std::string(body) + "</rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
}

// Wraps properties in one rdf:Description. The default rdf:about='' can be replaced to test
// attribute properties or conflicting about values.
std::string description(std::string_view properties, std::string_view attributes = "rdf:about=''") {
  return "<rdf:Description " + std::string(attributes) + ">" + std::string(properties) + "</rdf:Description>";
}

// The span borrows the string's storage without copying, so the string must stay alive while the
// span is read.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::expected<XmpMetadata, std::string> parse_text(std::string_view text) { return parse_xmp(bytes_of(text)); }

// Folds success and failure into one string, "ok" or the parser's message, so a table can compare
// both outcomes with a single EXPECT_EQ.
std::string error_of(std::string_view text) {
  auto parsed = parse_text(text);
  return parsed ? std::string("ok") : parsed.error();
}

// Widens each byte to one UTF-16 unit with a zero high byte, which is exact for ASCII and Latin-1
// text. For example '<' becomes 00 3C big-endian and, after the swap, 3C 00 little-endian. The
// optional BOM is FE FF or FF FE.
std::string utf16(std::string_view ascii_or_latin1, bool big_endian, bool bom) {
  std::string out;
  if (bom) out += big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : ascii_or_latin1) {
    char unit[2] = {0, c};
    if (!big_endian) std::swap(unit[0], unit[1]);
    out.append(unit, 2);
  }
  return out;
}

// Each character takes four bytes, placed last for big-endian and first for little-endian. The BOM
// literals are built with an explicit length of 4 because they contain NUL bytes, at which a plain
// literal conversion would stop.
std::string utf32(std::string_view ascii, bool big_endian, bool bom) {
  std::string out;
  if (bom) out += big_endian ? std::string("\0\0\xFE\xFF", 4) : std::string("\xFF\xFE\0\0", 4);
  for (char c : ascii) {
    std::string unit(4, '\0');
    unit[big_endian ? 3 : 0] = c;
    out += unit;
  }
  return out;
}

// A single x-default title "Report", shared by the decoding test and the truncation checks.
const std::string title_packet = packet(description(
    "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>Report</rdf:li></rdf:Alt></dc:title>"));

// Ten encodings of one packet must all yield the same title. Only plain UTF-8 and UTF-8 with a BOM
// set actual_encoding_is_utf8; every UTF-16 and UTF-32 form clears it, with or without a BOM.
TEST(XmpDecoding, EncodingsParseAlikeAndUtf8IsRecognised) {
  struct Case {
    std::string bytes;
    bool is_utf8;
  };
  const Case cases[] = {
      {title_packet, true},
      {"\xEF\xBB\xBF" + title_packet, true},
      {utf16(title_packet, false, true), false},
      {utf16(title_packet, true, true), false},
      {utf16(title_packet, false, false), false},
      {utf16(title_packet, true, false), false},
      {utf32(title_packet, false, true), false},
      {utf32(title_packet, true, true), false},
      {utf32(title_packet, false, false), false},
      {utf32(title_packet, true, false), false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    auto parsed = parse_text(cases[i].bytes);
    // ASSERT ends the test at the first row that does not parse, since the next two lines
    // dereference parsed.
    ASSERT_TRUE(parsed.has_value()) << i << ": " << parsed.error();
    EXPECT_EQ(parsed->title_x_default, std::vector<std::string>{"Report"}) << i;
    EXPECT_EQ(parsed->actual_encoding_is_utf8, cases[i].is_utf8) << i;
  }
}

TEST(XmpDecoding, UnitsThatDoNotDecode) {
  // The lambdas turn a brace list of bytes into the span the decoders take; the bool chooses
  // big-endian.
  auto u16 = [](std::initializer_list<std::uint8_t> b, bool be) { return decode_utf16({b.begin(), b.size()}, be); };
  auto u32 = [](std::initializer_list<std::uint8_t> b, bool be) { return decode_utf32({b.begin(), b.size()}, be); };
  // Big-endian 0041 gives 'A', and the pair D83D DE00 combines into U+1F600, whose four UTF-8
  // bytes follow in the expected text.
  EXPECT_EQ(u16({0x00, 0x41, 0xD8, 0x3D, 0xDE, 0x00}, true), "A\xF0\x9F\x98\x80");
  EXPECT_EQ(u16({0xD8, 0x3D, 0x00, 0x41}, true), "\xEF\xBF\xBD" "A");  // lone high surrogate
  // Little-endian 00 DC reads as 0xDC00, a low surrogate with no high one before it, giving
  // U+FFFD. The trailing single byte cannot form a unit and gives a second U+FFFD.
  EXPECT_EQ(u16({0x00, 0xDC, 0x41}, false), "\xEF\xBF\xBD\xEF\xBF\xBD");  // lone low, then an odd byte
  // Little-endian 32-bit groups: 41 00 00 00 is 'A'; 00 D8 00 00 is 0xD800, a surrogate; 00 00 11
  // 00 is 0x110000, one past the last code point; the lone 0x42 is a short group. Each of the last
  // three gives one U+FFFD.
  EXPECT_EQ(u32({0x41, 0, 0, 0, 0x00, 0xD8, 0, 0, 0x00, 0x00, 0x11, 0x00, 0x42}, false),
            "A\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate, past U+10FFFF, short group

  // Not UTF-8: well-shaped sequences stay, other bytes are Windows-1252 (the
  // five undefined ones a space), and controls are repaired.
  std::string mixed = "a\x92\xC3\xA9\x81\xFF\x01\xE2\x80";
  // Trace: 'a' stays; 0x92 maps to U+2019; the valid pair C3 A9 stays; undefined 0x81 becomes a
  // space; 0xFF becomes U+00FF; control 0x01 is repaired to a space. The incomplete E2 80 at the
  // end maps byte by byte, to U+00E2 and U+20AC.
  EXPECT_EQ(decode_xmp_bytes(bytes_of(mixed)), "a\xE2\x80\x99\xC3\xA9 \xC3\xBF \xC3\xA2\xE2\x82\xAC");
  // A sequence of the right shape that is still not UTF-8 becomes U+FFFD.
  EXPECT_EQ(decode_xmp_bytes(bytes_of("\x92\xED\xA0\x80")), "\xE2\x80\x99\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");

  // A lone Windows-1252 byte inside element text does not stop the packet from parsing.
  auto parsed = parse_text(packet(description("<dc:format>it\x92s</dc:format>")));
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_TRUE(parsed->actual_encoding_is_utf8);  // judged from the first bytes only
}

// Rows show how the first bytes decide the flag. Empty and one-byte input count as UTF-8. A NUL
// before or after '<' marks a wide encoding. The partial BOM EF BB still counts as UTF-8, while FE
// FF does not.
TEST(XmpDecoding, EncodingFlagFromTheFirstBytes) {
  struct Case {
    std::string bytes;
    bool expected;
  };
  const Case cases[] = {
      {"", true},       {"<", true},          {std::string("\0<", 2), false}, {"\xEF\xBB", true},
      {"\xFE\xFF", false}, {std::string("<\0", 2), false}, {"<?", true},
  };
  // c.bytes is streamed so a failing row names its input.
  for (const Case& c : cases) EXPECT_EQ(actual_encoding_is_utf8(bytes_of(c.bytes)), c.expected) << c.bytes;
}

// Raw 0x01 and 0x7F become spaces, while tab, LF and CR survive. A reference to a forbidden
// control becomes one space. In these rows that covers up to five decimal digits (&#00011;) or
// four lowercase hex digits (&#x0001;). Six decimal digits, five hex digits, an uppercase X or a
// missing ';' are left as written.
TEST(XmpDecoding, RepairOfForbiddenControls) {
  struct Case {
    std::string text;
    std::string repaired;
  };
  const Case cases[] = {
      {"a\x01" "b\x7F" "c\t\n\r", "a b c\t\n\r"},
      {"&#1;&#31;&#127;&#00011;&#x1F;&#x0001;&#xb;", "       "},
      {"&#9;&#10;&#13;&#32;&#128;", "&#9;&#10;&#13;&#32;&#128;"},  // allowed characters
      {"&#000001;&#x00001;&#X1;&#1&amp;", "&#000001;&#x00001;&#X1;&#1&amp;"},  // too long, 'X', no ';'
      {"caf\xC3\xA9 &#1", "caf\xC3\xA9 &#1"},
  };
  for (const Case& c : cases) EXPECT_EQ(repair_xml_controls(c.text), c.repaired) << c.text;

  // After repair, both the raw control byte and the short reference parse.
  EXPECT_EQ(error_of(packet(description("<dc:format>a\x01</dc:format>"))), "ok");
  EXPECT_EQ(error_of(packet(description("<dc:format>a&#1;</dc:format>"))), "ok");
  // The six-digit reference is left unrepaired, so the XML parser refuses it with its own message.
  std::string six_digits = error_of(packet(description("<dc:format>a&#000001;</dc:format>")));
  EXPECT_NE(six_digits.find("reference to invalid character number"), std::string::npos) << six_digits;
}

// has_quoted_assignment looks for the name, optional blanks, '=', optional blanks, then a value
// closed by the same quote. The name may end a longer word. An unquoted or unclosed value does not
// count, and one complete assignment is enough, as in "bytes='' bytes=".
TEST(XmpPacketHeader, QuotedAssignments) {
  struct Case {
    std::string header;
    bool has_bytes;
  };
  const Case cases[] = {
      {"begin='' id='W5M0'", false},
      {"begin='' id='W5M0' bytes='1234'", true},
      {"bytes \t= \"1\"", true},
      {"xbytes='1'", true},  // inside a longer word counts
      {"bytes=1234", false},
      {"bytes='1234", false},  // no closing quote
      {"bytes=\"1' ", false},  // the other quote does not close
      {"bytes='' bytes=", true},
  };
  for (const Case& c : cases) EXPECT_EQ(has_quoted_assignment(c.header, "bytes"), c.has_bytes) << c.header;

  // A custom header with encoding= sets that flag, while the absent bytes= leaves the other false.
  auto parsed = parse_text(packet(description(""), "<?xpacket begin='' id='W' encoding='UTF-8'?>"));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_FALSE(parsed->packet_header_has_bytes);
  EXPECT_TRUE(parsed->packet_header_has_encoding);
}

// Each row is a full rdf:RDF body and the exact message expected, "ok" where it must be accepted.
TEST(XmpGrammar, ViolationsAndTheirMessages) {
  struct Case {
    std::string body;
    std::string message;
  };
  // Messages name a property as {namespace URI} followed by its local name.
  const std::string dc_format = "{http://purl.org/dc/elements/1.1/}format";
  // Notable rows: an empty or missing rdf:about agrees with any other value. The URI bound to old:
  // is treated as the same property as dc:format. With two conflicting empty-property attributes,
  // the message depends on which comes first. iX:changes passes the CDATA and duplicate checks
  // here, except when it carries an attribute without a namespace.
  const Case cases[] = {
      {description("", "rdf:about='a'") + description("", "rdf:about='b'"), "mismatched top-level rdf:about values"},
      {description("", "rdf:about=''") + description("", "rdf:about='b'") + description("", "about='b'"), "ok"},
      {description("<dc:format>a</dc:format>") + description("<dc:format>b</dc:format>"),
       "XMP property " + dc_format + " is declared more than once"},
      {description("<dc:format>b</dc:format>", "dc:format='a'"),
       "XMP property " + dc_format + " is declared more than once"},
      {description("", "xmlns:old='http://purl.org/dc/1.1/' old:format='a' dc:format='b'"),
       "XMP property " + dc_format + " is declared more than once"},
      {description("", "format='a'"), "property \"format\" has no XML namespace"},
      {description("<rdf:li>x</rdf:li>"), "misplaced rdf:li element"},
      {description("<rdf:value>x</rdf:value>"), "misplaced rdf:value element"},
      {description("<dc:subject><rdf:Bag><rdf:value>x</rdf:value></rdf:Bag></dc:subject>"),
       "misplaced rdf:value element"},
      {"<dc:Thing/>", "top-level typed RDF node is not allowed"},
      {"<rdf:li/>", "node element must be rdf:Description or a typed node"},
      {"text", "expected RDF element"},
      {description("<?pi?>"), "expected RDF element"},
      {description("", "rdf:ID='a' rdf:about=''"), "mutually exclusive rdf:about, rdf:ID, or rdf:nodeID attributes"},
      {description("", "rdf:resource='a'"), "invalid RDF node-element attribute"},
      {description("<rdf:Description/>"), "invalid RDF property-element name"},
      {description("<dc:format rdf:parseType='Literal'>x</dc:format>"), "rdf:parseType Literal is not allowed in XMP"},
      {description("<dc:format rdf:parseType='Collection'/>"), "rdf:parseType Collection is not allowed in XMP"},
      {description("<dc:format rdf:parseType='Other'/>"), "unsupported rdf:parseType value"},
      {description("<xmp:Rating xml:lang='en' rdf:datatype='urn:int'>3</xmp:Rating>"), "ok"},
      {description("<dc:format rdf:datatype='d' xmp:q='1'>t</dc:format>"), "invalid literal-property attribute"},
      {description("<dc:format rdf:datatype='d'>t<?pi?></dc:format>"), "invalid child of literal RDF property"},
      {description("<dc:subject><rdf:Bag/><rdf:Bag/></dc:subject>"),
       "resource property must contain exactly one RDF node element"},
      {description("<dc:subject>t<rdf:Bag/></dc:subject>"), "resource property must contain exactly one RDF node element"},
      {description("<dc:subject> <!--c--> <rdf:Bag/> </dc:subject>"), "ok"},
      {description("<xmp:s rdf:parseType='Resource' xmp:q='1'/>"), "invalid rdf:parseType Resource attribute"},
      {description("<dc:format rdf:resource='a'>x</dc:format>"), "nested content is not allowed on an empty RDF property"},
      {description("<dc:format rdf:resource='a'><!--c--></dc:format>"), "ok"},
      {description("<dc:format rdf:about='a'/>"), "unrecognized empty-property attribute"},
      {description("<dc:format rdf:resource='a' rdf:nodeID='b'/>"), "conflicting rdf:resource and rdf:nodeID"},
      {description("<dc:format rdf:nodeID='b' rdf:resource='a'/>"), "conflicting rdf:resource, rdf:nodeID, or rdf:value"},
      {description("<dc:format rdf:value='v' rdf:resource='a'/>"), "conflicting rdf:resource, rdf:nodeID, or rdf:value"},
      {description("<dc:format rdf:resource='a' rdf:value='v'/>"), "conflicting rdf:value and rdf:resource"},
      {description("<dc:format rdf:value='v' q='1'/>"), "qualifier has no XML namespace"},
      {description("<dc:format xmp:a='1' q='1'/>"), "property \"q\" has no XML namespace"},
      {description("<dc:format xmp:a='1' xmp:b='2' xml:lang='en'/>"), "ok"},
      {description("<dc:x xml:lang='en' rdf:parseType='Resource'><rdf:value xml:lang='de'>v</rdf:value></dc:x>"),
       "duplicate qualifier on rdf:value property"},
      {description("<dc:x xml:lang='en' rdf:parseType='Resource'><rdf:value>v</rdf:value><xml:lang>q</xml:lang></dc:x>"),
       "duplicate field and qualifier on rdf:value property"},
      {description("<dc:x><rdf:Description><rdf:value>v</rdf:value><xmp:q>1</xmp:q></rdf:Description></dc:x>"), "ok"},
      {description("<dc:description><![CDATA[text]]></dc:description>"),
       "CDATA nodes are not accepted by the XMP 2004 RDF parser"},
      {description("<iX:changes><![CDATA[anything]]></iX:changes><iX:changes xml:lang='en'><x/></iX:changes>"), "ok"},
      {description("<iX:changes a='1'><![CDATA[x]]></iX:changes>"),
       "CDATA nodes are not accepted by the XMP 2004 RDF parser"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(packet(c.body)), c.message) << c.body;
}

// Values come from both top-level descriptions, and also from attribute properties such as
// pdfaid:part and pdf:Producer on the first.
TEST(XmpValues, CollectedFromTheTopLevelDescriptions) {
  std::string body =
      description(
          "<dc:title><rdf:Alt><rdf:li xml:lang='de'>Titel</rdf:li><rdf:li xml:lang='X-DEFAULT'>Big</rdf:li>"
          "<rdf:li xml:lang='x-default'>Title</rdf:li></rdf:Alt></dc:title>"
          "<dc:creator><rdf:Seq><rdf:li>Ann</rdf:li><rdf:li><rdf:Description/></rdf:li><rdf:li>Bob</rdf:li>"
          "</rdf:Seq></dc:creator>"
          "<dc:description><rdf:Alt><rdf:li xml:lang='en'>English</rdf:li><rdf:li xml:lang='de'>Deutsch</rdf:li>"
          "</rdf:Alt></dc:description>"
          "<iX:changes><x/></iX:changes>",
          "rdf:about='' pdfaid:part='2' pdf:Producer='P'") +
      description(
          "<pdfaid:conformance>B</pdfaid:conformance><pdf:Keywords>k</pdf:Keywords>"
          "<xmp:CreatorTool>T</xmp:CreatorTool><xmp:CreateDate>2024</xmp:CreateDate>"
          "<xmp:ModifyDate rdf:resource='2025'/><pdfuaid:part>1</pdfuaid:part>");
  auto parsed = parse_text(packet(body));
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  const XmpMetadata& m = *parsed;
  // pdfaid:part, given as an attribute, fills both the list and the single field.
  EXPECT_EQ(m.pdfa_parts, std::vector<std::string>{"2"});
  EXPECT_EQ(m.pdfa_part, "2");
  EXPECT_EQ(m.pdfa_conformance, "B");
  EXPECT_TRUE(m.pdfa_identification_present);
  EXPECT_TRUE(m.pdfua_identification_present);
  EXPECT_EQ(m.pdfua_parts, std::vector<std::string>{"1"});
  EXPECT_TRUE(m.dc_title_present);
  // Of the two spellings, only the exact lowercase x-default is returned, even though X-DEFAULT
  // comes first.
  EXPECT_EQ(m.title_x_default, std::vector<std::string>{"Title"});
  // The rdf:li holding a nested rdf:Description yields no text and is skipped, leaving Ann and
  // Bob; the one rdf:Seq gives a container count of 1.
  EXPECT_EQ(m.creators, (std::vector<std::string>{"Ann", "Bob"}));
  EXPECT_EQ(m.creator_container_count, 1u);
  EXPECT_EQ(m.description_x_default, std::vector<std::string>{"English"});
  // dc:description has only en and de items, so it lacks x-default, yet its first item, English,
  // is still reported.
  EXPECT_TRUE(m.lang_alt_without_x_default);
  EXPECT_EQ(m.keywords, std::vector<std::string>{"k"});
  EXPECT_EQ(m.creator_tools, std::vector<std::string>{"T"});
  EXPECT_EQ(m.producers, std::vector<std::string>{"P"});
  EXPECT_EQ(m.create_dates, std::vector<std::string>{"2024"});
  // The rdf:resource of an empty property is taken as its value.
  EXPECT_EQ(m.modify_dates, std::vector<std::string>{"2025"});
  EXPECT_TRUE(m.packet_header_has_bytes == false && m.packet_header_has_encoding == false);
  EXPECT_TRUE(m.actual_encoding_is_utf8);
}

// Each row is one description: expected titles, creators and the missing-x-default flag.
TEST(XmpValues, LanguageAlternativesAndCreatorArrays) {
  struct Case {
    std::string properties;
    std::vector<std::string> titles;
    std::vector<std::string> creators;
    bool lang_alt_without_x_default;
  };
  const Case cases[] = {
      // Without x-default the first tag starting with "x", else the first item.
      {"<dc:title><rdf:Alt><rdf:li xml:lang='en'>E</rdf:li><rdf:li xml:lang='X-Default'>X</rdf:li></rdf:Alt></dc:title>",
       {"X"}, {}, true},
      {"<dc:title><rdf:Alt><rdf:li xml:lang='en'>E</rdf:li></rdf:Alt></dc:title>", {"E"}, {}, false},
      {"<dc:title><rdf:Alt><rdf:li xml:lang='en'>E</rdf:li><rdf:li>N</rdf:li></rdf:Alt></dc:title>", {}, {}, false},
      {"<dc:title><rdf:Seq><rdf:li xml:lang='x-default'>S</rdf:li></rdf:Seq></dc:title>", {}, {}, false},
      {"<dc:title>plain</dc:title><dc:creator><rdf:Bag><rdf:li>A</rdf:li></rdf:Bag></dc:creator>", {}, {}, false},
      {"<dc:creator><rdf:Alt><rdf:li>A</rdf:li></rdf:Alt></dc:creator>", {}, {"A"}, false},
      {"<dc:creator>A</dc:creator>", {}, {}, false},
  };
  // An x-default inside rdf:Seq, or a plain title, is not taken. An item without xml:lang empties
  // the title. Creators come from Seq and Alt, but not from Bag or plain text.
  for (const Case& c : cases) {
    auto parsed = parse_text(packet(description(c.properties)));
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_EQ(parsed->title_x_default, c.titles) << c.properties;
    EXPECT_EQ(parsed->creators, c.creators) << c.properties;
    EXPECT_EQ(parsed->lang_alt_without_x_default, c.lang_alt_without_x_default) << c.properties;
  }
}

// xmp:a is a value with a qualifier, xmp:b an array reached through rdf:value, xmp:c a struct
// without rdf:value, xmp:d an empty Seq and xmp:e an empty element.
TEST(XmpValues, PropertyShapes) {
  std::string text = packet(description(
      "<xmp:a rdf:parseType='Resource'><rdf:value>v</rdf:value><xmp:q>1</xmp:q></xmp:a>"
      "<xmp:b><rdf:Description><rdf:value><rdf:Bag><rdf:li>1</rdf:li><rdf:li>2</rdf:li></rdf:Bag></rdf:value>"
      "</rdf:Description></xmp:b>"
      "<xmp:c rdf:parseType='Resource'><xmp:f>1</xmp:f></xmp:c>"
      "<xmp:d><rdf:Seq/></xmp:d>"
      "<xmp:e/>",
      "rdf:about='' xmp:z='attr'"));
  // Goes through xml::parse and find_xmp_root directly, so the raw property list can be inspected
  // without building XmpMetadata.
  auto document = xml::parse(text);
  ASSERT_TRUE(document.has_value());
  xml::Node root = find_xmp_root(document->root()).root;
  std::vector<XmpProperty> properties = top_level_properties(root);
  // Six properties: the xmp:z attribute first, then the five elements in document order.
  ASSERT_EQ(properties.size(), 6u);

  EXPECT_TRUE(properties[0].is_attribute());
  EXPECT_EQ(properties[0].value(), "attr");
  EXPECT_EQ(properties[0].prefix(), "xmp");
  EXPECT_EQ(properties[1].value(), "v");  // parseType Resource with an rdf:value field
  EXPECT_TRUE(properties[1].is_simple());
  EXPECT_EQ(properties[2].array_kind(), ArrayKind::Bag);  // through the rdf:value of a description
  EXPECT_EQ(properties[2].array_items().size(), 2u);
  EXPECT_FALSE(properties[2].is_simple());
  // xmp:c has a field but no rdf:value, so it is neither simple nor valued.
  EXPECT_FALSE(properties[3].is_simple());
  EXPECT_FALSE(properties[3].value().has_value());
  EXPECT_EQ(properties[4].array_kind(), ArrayKind::Seq);
  EXPECT_TRUE(properties[4].array_items().empty());
  // An empty element gives an empty string, not an absent value.
  EXPECT_EQ(properties[5].value(), "");
  EXPECT_TRUE(contains_namespace_property(root, "http://ns.adobe.com/xap/1.0/"));
  // dc is declared on rdf:RDF but has no property, so only the xmp namespace is reported.
  EXPECT_FALSE(contains_namespace_property(root, "http://purl.org/dc/elements/1.1/"));
}

TEST(XmpRootSearch, WrapperAndHeader) {
  // A self-contained rdf:RDF with its own namespace declarations, so each row can place it
  // anywhere.
  const std::string rdf = "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>" + description(
                              "<dc:title xmlns:dc='http://purl.org/dc/elements/1.1/'>T</dc:title>") + "</rdf:RDF>";
  struct Case {
    std::string text;
    bool found;
    bool has_bytes;
  };
  // Rows: rdf:RDF nested inside c is found, and the earlier xpacket sets the bytes flag. An
  // xmpmeta wrapper with no rdf:RDF inside hides the sibling rdf:RDF. Inside x:xapmeta, the inner
  // header without bytes= is the one read. A document with no RDF is the last row.
  const Case cases[] = {
      {"<a><?xpacket bytes='1'?><b/><c>" + rdf + "</c></a>", true, true},
      {"<a><x:xmpmeta xmlns:x='adobe:ns:meta/'><b/></x:xmpmeta>" + rdf + "</a>", false, false},
      {"<?xpacket bytes='1'?><x:xapmeta xmlns:x='adobe:ns:meta/'><?xpacket begin=''?>" + rdf + "</x:xapmeta>", true,
       false},
      {"<a><b/></a>", false, false},
  };
  for (const Case& c : cases) {
    auto parsed = parse_text(c.text);
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_EQ(parsed->dc_title_present, c.found) << c.text;
    EXPECT_EQ(parsed->actual_encoding_is_utf8, c.found) << c.text;  // the empty record has every flag false
    EXPECT_EQ(parsed->packet_header_has_bytes, c.has_bytes) << c.text;
  }
  // Without an RDF root the parse still succeeds and yields a default-constructed record.
  EXPECT_EQ(parse_text("<a><b/></a>").value(), XmpMetadata{});
}

TEST(XmpHostile, RefusedOrParsedNeverCrashing) {
  std::string deep;
  // With x:xmpmeta, rdf:RDF and rdf:Description around them, these 126 levels make 129, one past
  // the limit.
  for (int i = 0; i < 126; ++i) deep += "<xmp:s rdf:parseType='Resource'>";
  for (int i = 0; i < 126; ++i) deep += "</xmp:s>";
  std::string many;
  // 100001 empty comments, one more node than the stated limit.
  for (int i = 0; i < 100001; ++i) many += "<!---->";

  // Both an internal DTD with nested entities and an external SYSTEM DTD are refused with the same
  // message.
  EXPECT_EQ(error_of("<!DOCTYPE x [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;'>]><x>&b;</x>"),
            "DTD and XML declarations other than comments or CDATA are disabled");
  EXPECT_EQ(error_of("<!DOCTYPE x SYSTEM 'file:///etc/passwd'><x>&xxe;</x>"),
            "DTD and XML declarations other than comments or CDATA are disabled");
  EXPECT_EQ(error_of(packet(description(deep))), "XML nesting depth exceeds 128");
  // Stripping one opening and one closing tag leaves 125 + 3 = 128 levels.
  deep = deep.substr(std::string_view("<xmp:s rdf:parseType='Resource'>").size());
  deep = deep.substr(0, deep.size() - std::string_view("</xmp:s>").size());
  EXPECT_EQ(error_of(packet(description(deep))), "ok");  // 128 levels: the grammar walk's deepest case
  EXPECT_NE(error_of(packet(description(many))).find("the XML document has more than 100000 nodes"),
            std::string::npos);
  // Cuts inside the header, in the middle and just before the end must all fail.
  for (std::size_t cut : {std::size_t{10}, title_packet.size() / 2, title_packet.size() - 3}) {
    EXPECT_NE(error_of(title_packet.substr(0, cut)), "ok") << cut;
  }
  // Unpaired surrogates in UTF-16 become U+FFFD and the packet parses.
  std::string surrogates = utf16(packet(description("<dc:format>qz</dc:format>")), false, true);
  // In the little-endian text 'q' is q 00. Overwriting it with 00 D8 makes the unit 0xD800, a high
  // surrogate followed by 'z' instead of a low one.
  std::size_t at = surrogates.find(std::string("q\0z\0", 4));
  surrogates[at] = '\x00', surrogates[at + 1] = '\xD8';
  auto parsed = parse_text(surrogates);
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
}

}  // namespace
}  // namespace vellox::metadata
