/*
 * Answers whether a glyph name belongs to one of three sorted sets: a fixed compile-time list of
 * Symbol-set names, the names the StandardEncoding table carries, and the union of four predefined
 * encoding tables. The two table-based sets are built on their first query by walking every code
 * 0–255 of each table through glyph_name, then sorting and removing repeats. Every check is then a
 * binary search. is_adobe_glyph_name combines the union with the Symbol list and the literal
 * .notdef.
 */
#include "vellox_validation/fonts/glyph_name_sets.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

#include "vellox_validation/document/font_encodings.hpp"

namespace vellox::font_embedding {

namespace {

// Sorted, so that a lookup is a binary search.
constexpr std::array<std::string_view, 123> symbol_glyph_names = {
    "Alpha",          "Beta",           "Chi",            "Delta",          "Epsilon",       "Eta",
    "Gamma",          "Ifraktur",       "Iota",           "Kappa",          "Lambda",        "Mu",
    "Nu",             "Omega",          "Omicron",        "Phi",            "Pi",            "Psi",
    "Rfraktur",       "Rho",            "Sigma",          "Tau",            "Theta",         "Upsilon",
    "Xi",             "Zeta",           "aleph",          "alpha",          "angle",         "angleleft",
    "approxequal",    "arrowboth",      "arrowdown",      "arrowleft",      "arrowright",    "arrowup",
    "asteriskmath",   "beta",           "bracketleftbt",  "bracketlefttp",  "bracketrightbt", "bracketrighttp",
    "bullet",         "chi",            "circlemultiply", "circleplus",     "club",          "congruent",
    "copyrightsans",  "copyrightserif", "degree",         "delta",          "diamond",       "divide",
    "dotmath",        "element",        "ellipsis",       "emptyset",       "epsilon",       "equivalence",
    "eta",            "existential",    "florin",         "fraction",       "gamma",         "gradient",
    "greaterequal",   "heart",          "infinity",       "intersection",   "iota",          "kappa",
    "lambda",         "lessequal",      "logicaland",     "logicalnot",     "logicalor",     "lozenge",
    "minute",         "mu",             "multiply",       "notelement",     "notequal",      "notsubset",
    "nu",             "omega",          "omicron",        "parenrightbt",   "parenrighttp",  "partialdiff",
    "phi",            "phi1",           "pi",             "plusminus",      "product",       "propersubset",
    "propersuperset", "proportional",   "psi",            "radical",        "reflexsubset",  "reflexsuperset",
    "registersans",   "registerserif",  "rho",            "second",         "sigma",         "sigma1",
    "space",          "spade",          "suchthat",       "summation",      "tau",           "theta",
    "theta1",         "trademarksans",  "trademarkserif", "union",          "universal",     "upsilon",
    "weierstrass",    "xi",             "zeta",
};

// The binary search in is_symbol_glyph_name depends on this order, so a name added out of place
// fails the build instead of silently missing lookups; the order is byte-wise, which puts
// capitalised names before lowercase ones.
static_assert(std::ranges::is_sorted(symbol_glyph_names));

// The names of the given tables, sorted and without repeats.
std::vector<std::string_view> table_names(std::initializer_list<PredefinedEncoding> encodings) {
  // A name reached by several codes or tables is pushed each time and collapsed after sorting.
  std::vector<std::string_view> all;
  for (PredefinedEncoding encoding : encodings) {
    for (unsigned code = 0; code < 256; ++code) {
      // Codes that a table leaves without a name give an empty optional and are skipped.
      if (auto name = glyph_name(encoding, static_cast<std::uint8_t>(code))) all.push_back(*name);
    }
  }
  std::ranges::sort(all);
  // std::unique only drops adjacent repeats, which is why the sort must come first.
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return all;
}

// The function-local static computes the union once, on first use, and the language makes that
// initialisation thread-safe.
const std::vector<std::string_view>& encoding_glyph_names() {
  static const std::vector<std::string_view> names =
      table_names({PredefinedEncoding::Standard, PredefinedEncoding::MacRoman, PredefinedEncoding::MacExpert,
                   PredefinedEncoding::WinAnsi});
  return names;
}

}  // namespace

bool is_symbol_glyph_name(std::string_view name) {
  return std::ranges::binary_search(symbol_glyph_names, name);
}

bool is_standard_encoding_glyph_name(std::string_view name) {
  // Only StandardEncoding contributes here, so a name found only in MacRoman, MacExpert or WinAnsi
  // returns false.
  static const std::vector<std::string_view> names = table_names({PredefinedEncoding::Standard});
  return std::ranges::binary_search(names, name);
}

bool is_adobe_glyph_name(std::string_view name) {
  // Checks run in order and stop at the first match: .notdef needs no lookup, then the Symbol
  // list, then the encoding union, which the first such call builds.
  return name == ".notdef" || is_symbol_glyph_name(name) || std::ranges::binary_search(encoding_glyph_names(), name);
}

}  // namespace vellox::font_embedding
