/*
 * Derives per-glyph facts for font checks: names from a Type 1 program's built-in encoding,
 * CID-to-GID mapping, CIDFont widths from the DW and W entries, CIDSet bit tests, CFF advance
 * widths and Type 3 widths from a glyph procedure's d0 or d1 operator. parse_cid_widths reads W
 * into groups and then calls CidWidths::index, which must run before width_for, since width_for
 * only consults the spans that index builds. Malformed W data stops parsing and sets truncated,
 * after which CIDs no group covers report no width instead of the default.
 */
#include "vellox_validation/fonts/glyph_tables.hpp"

#include <charconv>
#include <limits>

#include "vellox_validation/document/font_encodings.hpp"
#include "vellox_validation/document/object_resolution.hpp"

namespace vellox::font_embedding {

namespace {

// CIDs are 16-bit; every span built by index is clamped to this limit.
constexpr std::uint32_t max_cid = 0xFFFF;
// A Singles group names at most one width per CID.
constexpr std::size_t max_singles = std::size_t{max_cid} + 1;

bool is_blank(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// A decimal number as a glyph procedure writes it ("500", "-2.5", "+3").
std::optional<double> decimal(std::string_view token) {
  // from_chars does not accept a leading plus sign, so one is stripped here; a second one, as in
  // "++3", still fails.
  if (token.starts_with('+')) token.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  // Leftover characters reject the token: "500x" gives nullopt, as does an empty token.
  if (error != std::errc() || end != token.data() + token.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string_view> type1_program_glyph_name(const font_programs::Type1ProgramEncoding& encoding,
                                                         std::uint8_t code) {
  // Names the program's own encoding assigns take precedence; codes it leaves unset fall back to
  // StandardEncoding only when standard_base is set.
  if (auto found = encoding.names.find(code); found != encoding.names.end()) return std::string_view(found->second);
  if (encoding.standard_base) return glyph_name(PredefinedEncoding::Standard, code);
  return std::nullopt;
}

std::optional<std::uint16_t> CidToGidMap::glyph_for(std::uint16_t cid) const {
  // Identity returns the CID unchanged; a table holds two bytes per CID, so CID 5 is read at
  // offset 10.
  if (kind == Kind::Identity) return cid;
  if (kind == Kind::Unavailable) return std::nullopt;
  return font_programs::read_u16(table, 2 * std::size_t{cid});
}

void CidWidths::index() {
  // Clearing first lets index be called again after groups change.
  spans_.clear();
  // The CIDs no earlier group covers, as disjoint [first, last] intervals:
  // each group takes what is still free within its span, so every CID is
  // decided by the first group that names it.
  std::map<std::uint32_t, std::uint32_t> free{{0, max_cid}};
  for (std::size_t g = 0; g < groups.size(); ++g) {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    if (const auto* singles = std::get_if<Singles>(&groups[g])) {
      // An empty list covers no CID and claims nothing.
      if (singles->widths.empty()) continue;
      first = singles->first;
      // Clamped so a list near the top cannot pass max_cid: first 65530 with 10 widths ends at
      // 65535.
      last = static_cast<std::uint32_t>(std::min<std::size_t>(first + singles->widths.size() - 1, max_cid));
    } else {
      const auto& range = std::get<Range>(groups[g]);
      // A reversed range covers nothing.
      if (range.last < range.first) continue;
      first = range.first;
      last = static_cast<std::uint32_t>(std::min<std::int64_t>(range.last, max_cid));
    }
    // Steps back to the free interval starting at or before first, since it may still reach into
    // [first, last].
    auto it = free.upper_bound(first);
    if (it != free.begin()) --it;
    while (it != free.end() && it->first <= last) {
      const auto [start, end] = *it;
      // This interval ends before the group's span begins, so the walk moves on to the next one.
      if (end < first) {
        ++it;
        continue;
      }
      // Only the overlap [low, high] is claimed and the pieces on either side return to free.
      // Example: with free {0..65535}, a group over 10..20 records span 10..20 and leaves {0..9,
      // 21..65535}; a later group over 15..30 then claims only 21..30.
      const std::uint32_t low = std::max(start, first);
      const std::uint32_t high = std::min(end, last);
      it = free.erase(it);
      if (start < low) free.emplace(start, low - 1);
      if (high < end) free.emplace(high + 1, end);  // past `last`: the walk ends
      spans_.emplace(low, Span{high, g});
    }
  }
}

std::optional<double> CidWidths::width_for(std::uint16_t cid) const {
  // Finds the last span starting at or before cid; the CID is covered only if it also lies within
  // that span's last.
  auto it = spans_.upper_bound(cid);
  if (it != spans_.begin()) {
    --it;
    if (cid <= it->second.last) {
      const Group& group = groups[it->second.group];
      // Offsets into the group's list; an entry that was not a number holds nullopt and is
      // returned as such.
      if (const auto* singles = std::get_if<Singles>(&group)) return singles->widths[cid - singles->first];
      return std::get<Range>(group).width;
    }
  }
  // A CID no group covers falls back to DW, unless W stopped early, in which case its width is
  // unknown.
  if (truncated) return std::nullopt;
  return default_width;
}

std::optional<double> pdf_width(const reader::Object& value) {
  if (!value.is_number()) return std::nullopt;
  // Passing through float rounds the value to single precision before widening it back.
  return static_cast<double>(static_cast<float>(value.number_value()));
}

Result<CidWidths> parse_cid_widths(const reader::Document* document, std::uint64_t max_depth,
                                   const reader::Object& cid_font) {
  CidWidths widths;
  // Resolution errors propagate out of the whole parse; an empty result is handled at each use.
  auto item = [&](const reader::Object& array, std::size_t i) { return resolve_optional(document, array.array_item(i), max_depth); };
  if (auto entry = cid_font.get("DW")) {
    auto value = resolve_optional(document, *entry, max_depth);
    if (!value) return std::unexpected(value.error());
    // A DW that is not a number sets default_width to empty.
    if (*value) widths.default_width = pdf_width(**value);
  }
  auto entry = cid_font.get("W");
  if (!entry) return widths;
  auto resolved = resolve_optional(document, *entry, max_depth);
  if (!resolved) return std::unexpected(resolved.error());
  // This early return skips index, so spans_ stays empty and every CID gets the default.
  if (!*resolved || !(*resolved)->is_array()) return widths;
  const reader::Object& array = **resolved;
  const std::size_t size = array.array_size();
  std::size_t i = 0;
  while (i < size) {
    auto first = item(array, i);
    if (!first) return std::unexpected(first.error());
    // A start CID must be an integer in 0..max_cid followed by another element; otherwise parsing
    // stops here, keeping the groups read so far.
    if (i + 1 >= size || !*first || !(*first)->is_integer() || (*first)->integer_value() < 0 ||
        (*first)->integer_value() > max_cid) {
      widths.truncated = true;
      break;
    }
    const auto cid = static_cast<std::uint16_t>((*first)->integer_value());
    auto second = item(array, i + 1);
    if (!second) return std::unexpected(second.error());
    if (*second && (*second)->is_array()) {
      const reader::Object& list = **second;
      CidWidths::Singles singles{cid, {}};
      // Only the first max_singles entries are read; a longer list is cut off and marks the result
      // truncated below.
      const std::size_t count = std::min(list.array_size(), max_singles);
      singles.widths.reserve(count);
      for (std::size_t k = 0; k < count; ++k) {
        auto width = item(list, k);
        if (!width) return std::unexpected(width.error());
        // A missing or non-numeric width is stored as nullopt so that list offsets stay aligned
        // with CIDs.
        singles.widths.push_back(*width ? pdf_width(**width) : std::nullopt);
      }
      widths.groups.emplace_back(std::move(singles));
      if (list.array_size() > max_singles) {
        widths.truncated = true;
        break;
      }
      i += 2;
      continue;
    }
    // The c_first c_last w form needs a third element: [10 20 500] gives CIDs 10 to 20 a width of
    // 500.
    if (*second && (*second)->is_integer() && (*second)->integer_value() <= max_cid && i + 2 < size) {
      auto width = item(array, i + 2);
      if (!width) return std::unexpected(width.error());
      if (*width && (*width)->is_number()) {
        widths.groups.emplace_back(CidWidths::Range{cid, (*second)->integer_value(), *pdf_width(**width)});
        i += 3;
        continue;
      }
    }
    // Anything else, such as a non-numeric width or an array ending mid-group, ends parsing with
    // truncated set.
    widths.truncated = true;
    break;
  }
  // index also runs after a truncated parse, so the groups read before the stop still answer
  // lookups.
  widths.index();
  return widths;
}

bool cid_set_contains(font_programs::Bytes cid_set, std::uint16_t cid) {
  // Bits are read most significant first: CID 0 is bit 0x80 of byte 0, CID 9 is bit 0x40 of byte
  // 1; CIDs past the data count as absent.
  const std::size_t byte = cid / 8;
  if (byte >= cid_set.size()) return false;
  return (cid_set[byte] & (0x80 >> (cid % 8))) != 0;
}

std::optional<double> CffProgram::type1_glyph_width(std::uint32_t gid) const {
  if (!font) return std::nullopt;
  // Opened on the first query and cached in advances_, which this const method can only assign if
  // it is mutable; a failed open is cached too and not retried.
  if (!advances_) advances_ = font_programs::CffAdvanceReader::open(bytes);
  if (!*advances_) return std::nullopt;
  auto advance = (*advances_)->advance(gid);
  if (!advance) return std::nullopt;
  double scale = 0.001;  // the FontMatrix default [0.001 0 0 0.001 0 0]
  // Only the first value of this Top DICT entry replaces the default scale.
  if (auto matrix = font->top.find(1207); matrix != font->top.end() && !matrix->second.empty()) {
    scale = matrix->second[0];
  }
  // Advance 500 with the default scale gives 500; with a scale of 0.002 it gives 1000.
  return *advance * scale * 1000.0;
}

double type3_charproc_width(font_programs::Bytes content) {
  const std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
  // Seven tokens suffice: d0 follows two operands and d1 follows six.
  std::string_view tokens[7];
  std::size_t count = 0;
  std::size_t at = 0;
  // Lines end at LF or CR; a comment runs to the end of its line.
  while (at < text.size() && count < 7) {
    const auto c = static_cast<std::uint8_t>(text[at]);
    // Skips to the line end but leaves the newline for the blank branch.
    if (c == '%') {
      while (at < text.size() && text[at] != '\n' && text[at] != '\r') ++at;
      continue;
    }
    if (is_blank(c)) {
      ++at;
      continue;
    }
    const std::size_t start = at;
    while (at < text.size() && !is_blank(static_cast<std::uint8_t>(text[at])) && text[at] != '%') ++at;
    // A token ends at whitespace or at a % that opens a comment.
    tokens[count++] = text.substr(start, at - start);
  }
  // The operator must be the third or seventh token, so "500 0 d0" gives 500; anything else,
  // including a first token that is not a number, gives 0.
  const bool declared = (count >= 3 && tokens[2] == "d0") || (count >= 7 && tokens[6] == "d1");
  if (!declared) return 0;
  return decimal(tokens[0]).value_or(0);
}

}  // namespace vellox::font_embedding
