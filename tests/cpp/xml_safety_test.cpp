/*
 * Checks the two XML depth guards. One is a text preflight that counts open tags without building
 * a tree and rejects declarations. The other walks a parsed tree and counts element nesting only.
 * Both results are turned into "ok" or the error text, so each case compares plain strings.
 */
#include <gtest/gtest.h>

#include <string>

#include "vellox_validation/xml/safety.hpp"

namespace vellox::xml_safety {
namespace {

// Wraps leaf in depth open tags and then the same number of close tags, e.g. nested(2, "x") gives
// "<e><e>x</e></e>".
std::string nested(std::size_t depth, std::string_view leaf = "") {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += "<e>";
  text += leaf;
  for (std::size_t i = 0; i < depth; ++i) text += "</e>";
  return text;
}

std::string preflight_message(std::string_view text) {
  auto result = preflight_xml_depth(text);
  // Folds success and failure into one string so that a table row can hold either outcome.
  return result ? "ok" : result.error();
}

TEST(XmlPreflight, DepthAndDeclarations) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {nested(128), "ok"},
      {nested(129), "XML nesting depth exceeds 128"},
      // Self-closing tags, end tags, quoted '>' and skipped constructs do
      // not count.
      {nested(128, "<x/><y a='>' b=\"/>\" / ><!-- <z> --><![CDATA[<z>]]><?pi <z>?>"), "ok"},
      {nested(127, "<x a='/'>") + "</x>", "ok"},
      {"</a></a>" + nested(128), "ok"},  // depth never goes below zero
      {"<!DOCTYPE a><a/>", "DTD and XML declarations other than comments or CDATA are disabled"},
      {"<a><!ENTITY x 'y'></a>", "DTD and XML declarations other than comments or CDATA are disabled"},
      {"<a><!-- never closed", "unterminated XML construct"},
      {"<a><![CDATA[ never closed", "unterminated XML construct"},
      {"<?xml version='1.0'", "unterminated XML construct"},
      {"<a b='>", "unterminated XML tag"},
      {"no markup at all", "ok"},
  };
  // The first 60 characters are enough to identify a failing case without printing tens of
  // kilobytes of markup.
  for (const Case& c : cases) EXPECT_EQ(preflight_message(c.text), c.expected) << c.text.substr(0, 60);
}

TEST(XmlTreeDepth, CountsElementNestingOnly) {
  auto depth_of = [](std::string text) {
    auto document = xml::parse(std::move(text), bounded_parsing_options());
    EXPECT_TRUE(document.has_value());
    auto result = validate_xml_depth(*document);
    return result ? std::string("ok") : result.error();
  };
  EXPECT_EQ(depth_of(nested(128, "text<!--c--><?p?>")), "ok");
  EXPECT_EQ(depth_of(nested(129)), "XML nesting depth exceeds 128");
  // Under <a>, the first branch reaches 128 and the second reaches 129. The error shows that every
  // branch is measured, not only the first path.
  EXPECT_EQ(depth_of("<a>" + nested(127) + nested(128) + "</a>"), "XML nesting depth exceeds 128");
  // A very deep tree (past the preflight's bound) is walked without recursion.
  EXPECT_EQ(depth_of(nested(40000)), "XML nesting depth exceeds 128");
}

}  // namespace
}  // namespace vellox::xml_safety
