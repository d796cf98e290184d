/*
 * Exercises the XML parser and its node views. The tests cover node kinds and their order, raw
 * source slices against expanded text, namespace resolution for elements and attributes, and views
 * that stay valid after the document is moved. Table cases check that hostile or malformed input
 * is refused with a message containing a given fragment. A further test checks that a parse stops
 * at a fixed node count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vellox_validation/xml/document.hpp"

namespace vellox::xml {
namespace {

// Records the parser's message as the failure reason when the text is not accepted.
Document parse_ok(std::string text) {
  auto parsed = parse(std::move(text));
  EXPECT_TRUE(parsed.has_value()) << (parsed ? "" : parsed.error().message);
  return std::move(*parsed);
}

// Copies the child views into a vector so that tests can index and count them.
std::vector<Node> children_of(Node node) {
  std::vector<Node> out;
  for (Node child : node.children()) out.push_back(child);
  return out;
}

TEST(XmlTree, KindsOrderRangesAndText) {
  Document document = parse_ok(
      "<?xpacket begin='x'?><!--lead--><a>x&#65;&amp;<![CDATA[<c>]]>y<!--split-->z<e/><f>\r\n</f></a>\n<?end w?>");
  std::vector<Node> top = children_of(document.root());
  // Whitespace between the root element and the trailing processing instruction yields no node,
  // which leaves exactly four top-level children.
  ASSERT_EQ(top.size(), 4u);
  EXPECT_EQ(top[0].kind(), NodeKind::ProcessingInstruction);
  EXPECT_EQ(top[0].target(), "xpacket");
  EXPECT_EQ(top[0].text(), "begin='x'");
  EXPECT_EQ(top[1].kind(), NodeKind::Comment);
  EXPECT_EQ(top[1].text(), "lead");
  EXPECT_EQ(top[3].target(), "end");

  Node a = top[2];
  // raw_text is the exact source slice, so references and CDATA markup appear unexpanded.
  EXPECT_EQ(a.raw_text(), "<a>x&#65;&amp;<![CDATA[<c>]]>y<!--split-->z<e/><f>\r\n</f></a>");
  std::vector<Node> inner = children_of(a);
  ASSERT_EQ(inner.size(), 5u);
  // References expanded, CDATA merged into the text around it; the comment
  // starts a new text node.
  EXPECT_TRUE(inner[0].is_text());
  EXPECT_EQ(inner[0].text(), "xA&<c>y");
  EXPECT_EQ(inner[0].raw_text(), "x&#65;&amp;<![CDATA[<c>]]>y");
  EXPECT_EQ(inner[1].kind(), NodeKind::Comment);
  EXPECT_EQ(inner[2].text(), "z");
  EXPECT_EQ(inner[3].raw_text(), "<e/>");
  EXPECT_EQ(inner[4].raw_text(), "<f>\r\n</f>");
  // The "\r\n" inside f comes back as a single "\n" in the text value.
  EXPECT_EQ(inner[4].first_child().text(), "\n");
  EXPECT_EQ(inner[3].next_sibling_element(), inner[4]);
  EXPECT_EQ(a.first_child_element(), inner[3]);
  EXPECT_EQ(inner[3].parent(), a);
  // There are 11 nodes: document root, xpacket, lead, a, its first text, the split comment, z, e,
  // f, f's text, and end.
  EXPECT_EQ(document.node_count(), 11u);
}

TEST(XmlTree, NamespacesPrefixesAndAttributes) {
  Document document = parse_ok(
      "<r xmlns='urn:d' xmlns:p='urn:p' p:one='1' two='2' xml:lang='en'>"
      "<p:c xmlns:p='urn:q' p:x='3'/><p:d/><u xmlns=''/></r>");
  Node r = document.root().first_child();
  EXPECT_EQ(r.namespace_uri(), "urn:d");
  EXPECT_EQ(r.local_name(), "r");
  EXPECT_EQ(r.prefix(), "");
  // Five attributes appear in the source. Removing the two xmlns declarations leaves three.
  ASSERT_EQ(r.attribute_count(), 3u);  // namespace declarations are not attributes
  EXPECT_EQ(r.attribute_at(0).namespace_uri(), "urn:p");
  EXPECT_EQ(r.attribute_at(0).prefix(), "p");
  EXPECT_EQ(r.attribute_at(1).namespace_uri(), "");  // unprefixed: no namespace
  EXPECT_EQ(r.attribute_at(1).local_name(), "two");
  // The xml prefix resolves to its fixed namespace even though the packet never declares it.
  EXPECT_EQ(r.attribute("http://www.w3.org/XML/1998/namespace", "lang"), "en");
  EXPECT_EQ(r.attribute("urn:p", "one"), "1");
  // Lookup matches namespace and local name together. "one" lives in urn:p, so an empty namespace
  // finds nothing.
  EXPECT_FALSE(r.attribute("", "one").has_value());

  Node c = r.first_child();
  EXPECT_TRUE(c.has_name("urn:q", "c"));  // inner redeclaration
  EXPECT_EQ(c.prefix(), "p");
  EXPECT_EQ(c.attribute("urn:q", "x"), "3");
  EXPECT_TRUE(c.next_sibling().has_name("urn:p", "d"));  // restored after the element
  // xmlns='' removes the default namespace inherited from r, so u has none.
  EXPECT_TRUE(c.next_sibling().next_sibling().has_name("", "u"));
}

TEST(XmlTree, NodeViewsSurviveMovingTheDocument) {
  auto parsed = parse("<a><b/></a>");
  ASSERT_TRUE(parsed);
  // b is taken before the move and then compared with a view obtained from the moved document.
  Node b = parsed->root().first_child().first_child();
  Document moved = std::move(*parsed);
  EXPECT_EQ(b.local_name(), "b");
  EXPECT_EQ(moved.root().first_child().first_child(), b);
}

TEST(XmlTree, RefusesMalformedAndHostileInput) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"<!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;\">]><a>&lol2;</a>",
       "document type declarations are not allowed at line 1"},
      {"<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a/>", "document type declarations are not allowed"},
      {"<a>&ext;</a>", "undefined entity"},
      {"<a><b></a>", "mismatched tag"},
      {"<a>\n<p:b/></a>", "unbound prefix at line 2, column 1"},
      {"<a xmlns:p='u' xmlns:q='u' p:x='1' q:x='2'/>", "duplicate attribute"},
      {"<a xmlns:p='u'><p:b:c/></a>", "not well-formed (invalid token)"},
      {"<a xmlns:p=''/>", "must not undeclare prefix"},
      {"<a xmlns:xml='urn:x'/>", "reserved prefix (xml)"},
      {"<a><b>", "no element found"},
      {"<a>\xC3\x28</a>", "not well-formed (invalid token)"},
      {"<a>\xED\xA0\x80</a>", "not well-formed (invalid token)"},
      {"<a>&#1;</a>", "reference to invalid character number"},
      {"", "no element found"},
  };
  for (const Case& c : cases) {
    auto parsed = parse(c.text);
    ASSERT_FALSE(parsed.has_value()) << c.text;
    // Messages are matched by substring, so each case lists only the part that must appear, such
    // as the position suffix.
    EXPECT_NE(parsed.error().message.find(c.message), std::string::npos) << c.text << " -> " << parsed.error().message;
  }
}

TEST(XmlTree, StopsAtTheNodeLimit) {
  // The root, the element and n - 2 empty children: n nodes.
  auto document_of = [](std::size_t nodes) {
    std::string text = "<a>";
    // Starting at 2 gives nodes - 2 children. For example, nodes = 4 yields "<a><b/><b/></a>".
    for (std::size_t i = 2; i < nodes; ++i) text += "<b/>";
    return text + "</a>";
  };
  auto at_limit = parse(document_of(100000));
  ASSERT_TRUE(at_limit.has_value());
  EXPECT_EQ(at_limit->node_count(), 100000u);
  // One node over the limit turns success into an error naming the limit.
  auto over = parse(document_of(100001));
  ASSERT_FALSE(over.has_value());
  EXPECT_NE(over.error().message.find("the XML document has more than 100000 nodes"), std::string::npos);
}

}  // namespace
}  // namespace vellox::xml
