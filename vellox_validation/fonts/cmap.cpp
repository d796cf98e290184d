/*
 * Parses CMap programs into code-space, character and range tables, and decodes byte strings into
 * CIDs with them. cmap_tokens splits a program into views, for_each_block_entry walks the counted
 * mapping blocks, and parse_cmap fills a ParsedCmap. A usecmap parent, either Identity or a
 * predefined CMap built and memoised by PredefinedCmapLibrary, is then merged in with inherit.
 * build_index must run after the tables are final and before code_length_at or cid_of, which
 * CmapDecoder calls for each code. The query functions tokenize the program afresh on every call.
 */
#include "vellox_validation/fonts/cmap.hpp"

#include <algorithm>
#include <queue>

#include "vellox_validation/data/predefined_cmaps.hpp"

namespace vellox::font_embedding {

namespace {

// NUL counts as whitespace along with the PDF whitespace characters.
bool is_cmap_whitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '\0'; }
// Parentheses and slashes do not end a bare token, so a literal string stays one token only while
// it holds no whitespace.
bool is_cmap_delimiter(char c) { return c == '<' || c == '>' || c == '[' || c == ']'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

enum class BlockKind : std::uint8_t { CodeSpace, CidChar, CidRange, NotDefChar, NotDefRange };

struct BlockKeyword {
  std::string_view keyword;
  BlockKind kind;
  // Code-space and single-code entries take two tokens, range entries three (first code, last
  // code, CID).
  std::size_t tokens_per_entry;
};

constexpr BlockKeyword block_keywords[] = {
    {"begincodespacerange", BlockKind::CodeSpace, 2}, {"begincidchar", BlockKind::CidChar, 2},
    {"begincidrange", BlockKind::CidRange, 3},        {"beginnotdefchar", BlockKind::NotDefChar, 2},
    {"beginnotdefrange", BlockKind::NotDefRange, 3},
};

const BlockKeyword* block_keyword(std::string_view token) {
  for (const BlockKeyword& keyword : block_keywords) {
    if (keyword.keyword == token) return &keyword;
  }
  return nullptr;
}

// A begin keyword, or an end keyword such as endcidrange or endcmap: an
// entry never reaches over one, whatever count its block declared.
bool ends_entries(std::string_view token) {
  if (block_keyword(token) != nullptr) return true;
  // The fourth letter covers endcodespacerange, endcidchar, endcidrange, endcmap, endnotdefchar
  // and endbfrange alike; a bare "end" does not count.
  return token.size() > 3 && token.starts_with("end") && (token[3] == 'c' || token[3] == 'n' || token[3] == 'b');
}

// Calls visit(kind, entry tokens) for every entry of every mapping block.
// A block holds at most its declared count of entries and ends at the next
// begin or end keyword, so that a forged count neither reads past the
// tokens present nor swallows the next block.
template <class Visit>
void for_each_block_entry(std::span<const std::string_view> tokens, Visit&& visit) {
  std::size_t at = 0;
  // A block opens with an integer count followed by a begin keyword, as in "2 begincidrange"; any
  // other token, including unlisted blocks such as bfchar, is stepped over one at a time.
  while (at + 1 < tokens.size()) {
    auto count = parse_cmap_integer(tokens[at]);
    const BlockKeyword* keyword = count ? block_keyword(tokens[at + 1]) : nullptr;
    if (keyword == nullptr) {
      ++at;
      continue;
    }
    at += 2;
    const std::size_t width = keyword->tokens_per_entry;
    // With "3 begincidchar <01> 5 endcidchar 1 begincidrange ..." one entry is visited. The next
    // candidate holds endcidchar, so the loop breaks with at on that keyword, and the outer loop
    // then finds the range block.
    for (std::uint32_t read = 0; read < *count && tokens.size() - at >= width; ++read) {
      std::span<const std::string_view> entry = tokens.subspan(at, width);
      if (std::ranges::any_of(entry, ends_entries)) break;
      at += width;
      visit(keyword->kind, entry);
    }
  }
}

std::optional<std::string_view> usecmap_name(std::span<const std::string_view> tokens) {
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    // The first slash name directly before usecmap wins and is returned without its slash; a lone
    // "/" is ignored.
    if (tokens[i + 1] == "usecmap" && tokens[i].size() > 1 && tokens[i][0] == '/') return tokens[i].substr(1);
  }
  return std::nullopt;
}

// Big-endian over the first length bytes, which callers keep within 1 to 4 and the span's size:
// {0x81, 0x40} with length 2 gives 0x8140.
std::uint32_t code_value(std::span<const std::uint8_t> bytes, std::size_t length) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < length; ++i) value = value << 8 | bytes[i];
  return value;
}

}  // namespace

// ---------------------------------------------------------------- tokens

std::vector<std::string_view> cmap_tokens(std::string_view program) {
  // The returned tokens view program, which must outlive them.
  std::vector<std::string_view> tokens;
  std::size_t at = 0;
  const std::size_t size = program.size();
  // Comments run to the line end and produce no token; "<<" and ">>" become two-character tokens,
  // a lone ">" one character.
  while (at < size) {
    const char c = program[at];
    if (is_cmap_whitespace(c)) {
      ++at;
    } else if (c == '%') {
      while (at < size && program[at] != '\n' && program[at] != '\r') ++at;
    } else if (c == '[' || c == ']') {
      tokens.push_back(program.substr(at, 1));
      ++at;
    } else if (c == '<' || c == '>') {
      if (at + 1 < size && program[at + 1] == c) {
        tokens.push_back(program.substr(at, 2));
        at += 2;
      } else if (c == '>') {
        tokens.push_back(program.substr(at, 1));
        ++at;
      } else {
        // A hexadecimal string runs to its `>` on the same line.
        std::size_t end = at + 1;
        while (end < size && program[end] != '>' && program[end] != '\n' && program[end] != '\r') ++end;
        // Without a closing '>' on the line the token keeps no '>', and parse_cmap_code rejects
        // it.
        if (end < size && program[end] == '>') ++end;
        tokens.push_back(program.substr(at, end - at));
        at = end;
      }
    } else {
      std::size_t end = at;
      while (end < size && !is_cmap_whitespace(program[end]) && !is_cmap_delimiter(program[end]) &&
             program[end] != '%') {
        ++end;
      }
      tokens.push_back(program.substr(at, end - at));
      at = end;
    }
  }
  return tokens;
}

std::optional<CmapCodeKey> parse_cmap_code(std::string_view token) {
  // Accepts an even count of 2 to 8 hex digits, giving a 1- to 4-byte code: "<8140>" yields length
  // 2 and value 0x8140, while "<>" and "<814>" yield nothing.
  if (token.size() < 4 || token.front() != '<' || token.back() != '>') return std::nullopt;
  std::string_view digits = token.substr(1, token.size() - 2);
  if (digits.size() > 8 || digits.size() % 2 != 0) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    const int digit = hex_value(c);
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return CmapCodeKey{digits.size() / 2, value};
}

std::optional<std::uint32_t> parse_cmap_integer(std::string_view token) {
  // Only an optional '+' and decimal digits are accepted; a '-' fails, so callers needing a sign
  // strip it first, as cmap_content_wmode does.
  if (token.starts_with('+')) token.remove_prefix(1);
  if (token.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after every digit, so the 64-bit accumulator never wraps and any value above
    // 4294967295 is rejected.
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// ---------------------------------------------------------------- parsing

ParsedCmap parse_cmap(std::string_view program) {
  ParsedCmap cmap;
  const std::vector<std::string_view> tokens = cmap_tokens(program);
  for_each_block_entry(tokens, [&](BlockKind kind, std::span<const std::string_view> entry) {
    auto first = parse_cmap_code(entry[0]);
    // Entries whose first code does not parse are dropped without error, as are those below with
    // mismatched code lengths or CIDs above 65535.
    if (!first) return;
    if (kind == BlockKind::CodeSpace) {
      auto last = parse_cmap_code(entry[1]);
      if (last && last->first == first->first) cmap.code_spaces.push_back({first->first, first->second, last->second});
      return;
    }
    if (kind == BlockKind::CidChar || kind == BlockKind::NotDefChar) {
      auto cid = parse_cmap_integer(entry[1]);
      if (!cid || *cid > 0xFFFF) return;
      auto& chars = kind == BlockKind::CidChar ? cmap.chars : cmap.notdef_chars;
      chars[*first] = static_cast<std::uint16_t>(*cid);  // a later entry replaces an earlier one
      return;
    }
    auto last = parse_cmap_code(entry[1]);
    auto cid = parse_cmap_integer(entry[2]);
    if (!last || last->first != first->first || !cid || *cid > 0xFFFF) return;
    const auto value = static_cast<std::uint16_t>(*cid);
    if (kind == BlockKind::CidRange) {
      cmap.ranges.push_back({first->first, first->second, last->second, value});
    } else {
      cmap.notdef_ranges.push_back({first->first, first->second, last->second, value});
    }
  });
  return cmap;
}

void ParsedCmap::inherit(const ParsedCmap& base) {
  // Child entries keep priority: map insertion leaves existing keys alone, and parent ranges are
  // appended after the child's, so the child's smaller numbers win in the index.
  if (code_spaces.empty()) {
    code_spaces = base.code_spaces;
  } else {
    code_spaces.insert(code_spaces.end(), base.code_spaces.begin(), base.code_spaces.end());
    // Merged code spaces are sorted and deduplicated, so their order afterwards follows the
    // code-space type's comparison rather than program order.
    std::ranges::sort(code_spaces);
    code_spaces.erase(std::unique(code_spaces.begin(), code_spaces.end()), code_spaces.end());
  }
  chars.insert(base.chars.begin(), base.chars.end());  // keeps the child's entries
  notdef_chars.insert(base.notdef_chars.begin(), base.notdef_chars.end());
  ranges.insert(ranges.end(), base.ranges.begin(), base.ranges.end());
  notdef_ranges.insert(notdef_ranges.end(), base.notdef_ranges.begin(), base.notdef_ranges.end());
}

// ---------------------------------------------------------------- index

CmapIntervalIndex CmapIntervalIndex::build(std::span<const std::pair<std::uint32_t, std::uint32_t>> entries,
                                           std::span<const std::uint32_t> entry_numbers) {
  // entry_numbers runs parallel to entries. With A = [0,9] numbered 0 and B = [5,14] numbered 1,
  // the boundaries are 0, 5, 10 and 15. A wins [0,4] and [5,9], which merge into [0,9], and B wins
  // [10,14].
  CmapIntervalIndex index;
  // Sweep over the boundaries in code order; among the entries covering a
  // stretch, the one with the smallest number (earliest in the program)
  // wins it.
  std::vector<std::uint32_t> order;
  for (std::uint32_t i = 0; i < entries.size(); ++i) {
    if (entries[i].first <= entries[i].second) order.push_back(i);
  }
  std::ranges::sort(order, {}, [&](std::uint32_t i) { return entries[i].first; });
  std::vector<std::uint64_t> boundaries;
  boundaries.reserve(order.size() * 2);
  for (std::uint32_t i : order) {
    boundaries.push_back(entries[i].first);
    // Ends are stored one past the last code in 64 bits, so a range ending at 0xFFFFFFFF does not
    // wrap to 0.
    boundaries.push_back(std::uint64_t{entries[i].second} + 1);
  }
  std::ranges::sort(boundaries);
  boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());

  using Active = std::pair<std::uint32_t, std::uint32_t>;  // (entry number, position in entries)
  // A min-heap on entry number. Entries whose range has ended are popped only once they reach the
  // top, which is enough because only the top is read.
  std::priority_queue<Active, std::vector<Active>, std::greater<>> active;
  std::size_t next = 0;
  for (std::size_t b = 0; b + 1 < boundaries.size(); ++b) {
    const std::uint64_t start = boundaries[b];
    // order is sorted by first code, so the entries opening at this boundary are consecutive.
    while (next < order.size() && entries[order[next]].first == start) {
      active.push({entry_numbers[order[next]], order[next]});
      ++next;
    }
    while (!active.empty() && entries[active.top().second].second < start) active.pop();
    // A stretch covered by no entry, such as a gap between two ranges, gets no interval.
    if (active.empty()) continue;
    // The stretch ends one before the next boundary, which is at most 2^32, so the cast fits.
    const auto end = static_cast<std::uint32_t>(boundaries[b + 1] - 1);
    const std::uint32_t winner = active.top().second;
    // Adjacent stretches with the same winner are merged, keeping intervals few and disjoint.
    if (!index.intervals_.empty() && index.intervals_.back().entry == winner &&
        std::uint64_t{index.intervals_.back().end} + 1 == start) {
      index.intervals_.back().end = end;
    } else {
      index.intervals_.push_back({static_cast<std::uint32_t>(start), end, winner});
    }
  }
  return index;
}

std::optional<std::uint32_t> CmapIntervalIndex::first_containing(std::uint32_t code) const {
  // Intervals are sorted and disjoint, so the last one starting at or below code is the only
  // candidate; the result is the winner stored by build, a position within that build's entries.
  auto after = std::ranges::upper_bound(intervals_, code, {}, &Interval::start);
  if (after == intervals_.begin()) return std::nullopt;
  const Interval& interval = *std::prev(after);
  if (code > interval.end) return std::nullopt;
  return interval.entry;
}

void ParsedCmap::build_index() {
  // One index per code length 1 to 4 for each table, so slot 0 of each index array is never filled
  // here.
  for (std::size_t length = 1; length <= 4; ++length) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
    std::vector<std::uint32_t> numbers;
    for (std::uint32_t i = 0; i < code_spaces.size(); ++i) {
      if (code_spaces[i].bytes == length) {
        spans.emplace_back(code_spaces[i].start, code_spaces[i].end);
        numbers.push_back(i);
      }
    }
    code_space_index_[length] = CmapIntervalIndex::build(spans, numbers);
    spans.clear();
    numbers.clear();
    for (std::uint32_t i = 0; i < ranges.size(); ++i) {
      if (ranges[i].bytes == length) {
        spans.emplace_back(ranges[i].start, ranges[i].end);
        numbers.push_back(i);
      }
    }
    range_index_[length] = CmapIntervalIndex::build(spans, numbers);
    spans.clear();
    numbers.clear();
    for (std::uint32_t i = 0; i < notdef_ranges.size(); ++i) {
      if (notdef_ranges[i].bytes == length) {
        spans.emplace_back(notdef_ranges[i].start, notdef_ranges[i].end);
        numbers.push_back(i);
      }
    }
    notdef_range_index_[length] = CmapIntervalIndex::build(spans, numbers);
  }
}

std::optional<std::size_t> ParsedCmap::code_length_at(std::span<const std::uint8_t> bytes) const {
  // The first code space in order among those of every length that fit.
  std::optional<std::uint32_t> best;
  std::size_t best_length = 0;
  // Tries every length that fits in the remaining bytes and keeps the one whose lookup returns the
  // smallest value; on a tie the shorter length stays, since only a strictly smaller value
  // replaces it.
  for (std::size_t length = 1; length <= 4 && length <= bytes.size(); ++length) {
    auto found = code_space_index_[length].first_containing(code_value(bytes, length));
    if (found && (!best || *found < *best)) {
      best = found;
      best_length = length;
    }
  }
  if (!best) return std::nullopt;
  return best_length;
}

std::optional<std::uint16_t> ParsedCmap::cid_of(std::size_t bytes, std::uint32_t code) const {
  // Precedence runs from exact character mapping to range, then notdef character, then notdef
  // range.
  if (auto found = chars.find({bytes, code}); found != chars.end()) return found->second;
  if (bytes >= 1 && bytes <= 4) {
    if (auto range = range_index_[bytes].first_containing(code)) {
      // A range whose CIDs would pass 65,535 maps nothing there.
      const std::uint64_t cid = std::uint64_t{ranges[*range].first_cid} + (code - ranges[*range].start);
      if (cid <= 0xFFFF) return static_cast<std::uint16_t>(cid);
    }
  }
  if (auto found = notdef_chars.find({bytes, code}); found != notdef_chars.end()) return found->second;
  if (bytes >= 1 && bytes <= 4) {
    if (auto range = notdef_range_index_[bytes].first_containing(code)) return notdef_ranges[*range].cid;
  }
  return std::nullopt;
}

// Built once on first use as a function-local static, with two-byte codes 0000 to FFFF each
// mapping to the CID of its own value.
const ParsedCmap& identity_parsed_cmap() {
  static const ParsedCmap identity = [] {
    ParsedCmap cmap;
    cmap.code_spaces.push_back({2, 0x0000, 0xFFFF});
    cmap.ranges.push_back({2, 0x0000, 0xFFFF, 0});
    cmap.build_index();
    return cmap;
  }();
  return identity;
}

// ---------------------------------------------------------------- parents

namespace {

bool is_identity_name(std::string_view name) { return name == "Identity-H" || name == "Identity-V"; }

// Copies a predefined table into ParsedCmap form without building the index; build does that after
// any parent is merged.
ParsedCmap from_predefined(const predefined_cmaps::PredefinedCmap& source) {
  ParsedCmap cmap;
  for (const predefined_cmaps::Entry& entry : predefined_cmaps::entries(source)) {
    switch (entry.kind) {
      case predefined_cmaps::EntryKind::CodeSpace:
        cmap.code_spaces.push_back({entry.bytes, entry.start, entry.end});
        break;
      case predefined_cmaps::EntryKind::Char:
        cmap.chars[{entry.bytes, entry.start}] = entry.cid;
        break;
      case predefined_cmaps::EntryKind::Range:
        cmap.ranges.push_back({entry.bytes, entry.start, entry.end, entry.cid});
        break;
      case predefined_cmaps::EntryKind::NotDefChar:
        cmap.notdef_chars[{entry.bytes, entry.start}] = entry.cid;
        break;
      case predefined_cmaps::EntryKind::NotDefRange:
        cmap.notdef_ranges.push_back({entry.bytes, entry.start, entry.end, entry.cid});
        break;
    }
  }
  return cmap;
}

}  // namespace

std::shared_ptr<const ParsedCmap> PredefinedCmapLibrary::get(std::string_view name) {
  // A fresh visiting set per lookup tracks the names on the current usecmap chain.
  std::set<std::string, std::less<>> visiting;
  return build(name, visiting, 0);
}

std::shared_ptr<const ParsedCmap> PredefinedCmapLibrary::build(std::string_view name,
                                                               std::set<std::string, std::less<>>& visiting,
                                                               int depth) {
  // Cached results include nullptr for a name whose chain failed, so a failure is not rebuilt.
  if (auto found = parsed_.find(name); found != parsed_.end()) return found->second;
  // A chain that is too deep, a name already on the chain, or an unknown name returns nullptr
  // without caching.
  if (depth > max_cmap_depth || visiting.contains(name)) return nullptr;
  const predefined_cmaps::PredefinedCmap* source = predefined_cmaps::find_parent(name);
  if (source == nullptr) return nullptr;
  visiting.emplace(name);
  ParsedCmap cmap = from_predefined(*source);
  bool usable = true;
  if (source->usecmap) {
    if (is_identity_name(*source->usecmap)) {
      cmap.inherit(identity_parsed_cmap());
    } else if (predefined_cmaps::find_parent(*source->usecmap) != nullptr) {
      auto parent = build(*source->usecmap, visiting, depth + 1);
      if (parent) {
        cmap.inherit(*parent);
      } else {
        // A parent's failure makes this CMap unusable too. In a loop where A uses B and B uses A,
        // the inner lookup of A fails, and then B and A are both cached as nullptr.
        usable = false;  // a loop or a chain too deep
      }
    }
  }
  // Removed once its parents are done, so the set holds only the current chain and a CMap reached
  // by two separate paths is not taken for a loop.
  visiting.erase(std::string(name));
  std::shared_ptr<const ParsedCmap> result;
  if (usable) {
    cmap.build_index();
    result = std::make_shared<const ParsedCmap>(std::move(cmap));
    ++built_;
  }
  parsed_.emplace(std::string(name), result);
  return result;
}

// An unknown parent name is ignored here, but a known predefined parent that cannot be built makes
// the whole result nothing.
std::optional<ParsedCmap> parse_cmap_with_bases(std::string_view program, PredefinedCmapLibrary& library) {
  ParsedCmap cmap = parse_cmap(program);
  const std::vector<std::string_view> tokens = cmap_tokens(program);
  if (auto parent = usecmap_name(tokens)) {
    if (is_identity_name(*parent)) {
      cmap.inherit(identity_parsed_cmap());
    } else if (predefined_cmaps::find_parent(*parent) != nullptr) {
      auto base = library.get(*parent);
      if (!base) return std::nullopt;
      cmap.inherit(*base);
    }
  }
  cmap.build_index();
  return cmap;
}

// ---------------------------------------------------------------- decoding

std::optional<std::vector<std::uint16_t>> CmapDecoder::decode(std::span<const std::uint8_t> bytes) const {
  std::vector<std::uint16_t> cids;
  switch (kind_) {
    case Kind::Unavailable:
      return std::nullopt;
    case Kind::IdentityBytes:
      cids.reserve(bytes.size() / 2 + 1);
      for (std::size_t i = 0; i < bytes.size(); i += 2) {
        // Bytes pair big-endian, and an odd last byte becomes a CID of its own value: {0x01, 0x02,
        // 0x03} gives 0x0102 and 0x0003.
        cids.push_back(i + 1 < bytes.size() ? static_cast<std::uint16_t>(bytes[i] << 8 | bytes[i + 1]) : bytes[i]);
      }
      return cids;
    case Kind::Parsed:
      break;
  }
  std::size_t at = 0;
  while (at < bytes.size()) {
    auto rest = bytes.subspan(at);
    auto length = cmap_->code_length_at(rest);
    // Any position that matches no code space, or a code with no CID, makes the whole string
    // undecodable rather than being skipped.
    if (!length) return std::nullopt;
    auto cid = cmap_->cid_of(*length, code_value(rest, *length));
    if (!cid) return std::nullopt;
    cids.push_back(*cid);
    at += *length;  // code spaces are 1 to 4 bytes long: decoding always advances
  }
  return cids;
}

std::optional<std::vector<std::string>> CmapDecoder::codes(std::span<const std::uint8_t> bytes) const {
  std::vector<std::string> out;
  if (kind_ == Kind::Unavailable) return std::nullopt;
  if (kind_ == Kind::IdentityBytes) {
    // Unlike decode, an odd trailing byte is dropped here.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) out.emplace_back(bytes.begin() + i, bytes.begin() + i + 2);
    return out;
  }
  // With no code spaces nothing can be split, so the result is nothing; empty input with code
  // spaces gives an empty list.
  if (cmap_->code_spaces.empty()) return std::nullopt;
  std::size_t at = 0;
  while (at < bytes.size()) {
    auto length = cmap_->code_length_at(bytes.subspan(at));
    if (!length) return std::nullopt;
    out.emplace_back(bytes.begin() + at, bytes.begin() + at + *length);
    at += *length;
  }
  return out;
}

// ---------------------------------------------------------------- queries

std::optional<std::string> cmap_usecmap_name(std::string_view program) {
  const std::vector<std::string_view> tokens = cmap_tokens(program);
  auto name = usecmap_name(tokens);
  if (!name) return std::nullopt;
  return std::string(*name);
}

// Only the first /WMode is read. Its sign is handled here, so "-1" gives -1, and a non-integer
// value gives nothing without looking further.
std::optional<std::int64_t> cmap_content_wmode(std::string_view program) {
  const std::vector<std::string_view> tokens = cmap_tokens(program);
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i] != "/WMode") continue;
    std::string_view text = tokens[i + 1];
    bool negative = false;
    if (text.starts_with('-') || text.starts_with('+')) {
      negative = text[0] == '-';
      text.remove_prefix(1);
    }
    auto value = parse_cmap_integer(text);
    if (!value) return std::nullopt;
    return negative ? -static_cast<std::int64_t>(*value) : static_cast<std::int64_t>(*value);
  }
  return std::nullopt;
}

MaximalCid cmap_maximal_cid(std::string_view program) {
  MaximalCid result;
  const std::vector<std::string_view> tokens = cmap_tokens(program);
  for_each_block_entry(tokens, [&](BlockKind kind, std::span<const std::string_view> entry) {
    if (kind == BlockKind::CodeSpace) return;
    std::uint32_t cid = 0;
    if (kind == BlockKind::CidChar || kind == BlockKind::NotDefChar) {
      auto value = parse_cmap_integer(entry[1]);
      if (!value) return;
      cid = *value;
    } else {
      auto first = parse_cmap_code(entry[0]);
      auto last = parse_cmap_code(entry[1]);
      auto value = parse_cmap_integer(entry[2]);
      if (!first || !last || !value) return;
      // CIDs above 65535 are kept here, unlike in parse_cmap. A range's top CID is its start plus
      // last minus first, so <00> <FF> 100 gives 355, clamped to 4294967295; an inverted range
      // counts only its start CID.
      const std::uint64_t span = last->second >= first->second ? last->second - first->second : 0;
      cid = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{*value} + span, UINT32_MAX));
    }
    if (kind == BlockKind::NotDefRange) {
      // Every code of a notdef range maps to the one CID given.
      auto value = parse_cmap_integer(entry[2]);
      cid = value ? *value : 0;
    }
    result.found = true;
    result.cid = std::max(result.cid, cid);
  });
  return result;
}

std::optional<CidSystemInfo> cmap_bytes_system_info(std::string_view program) {
  const std::vector<std::string_view> tokens = cmap_tokens(program);
  std::optional<std::string> registry;
  std::optional<std::string> ordering;
  std::optional<std::int64_t> supplement;
  auto string_token = [](std::string_view token) -> std::optional<std::string> {
    if (token.size() < 2 || token.front() != '(' || token.back() != ')') return std::nullopt;
    return std::string(token.substr(1, token.size() - 2));
  };
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    // Each key takes its first string value. A key followed by anything but a single parenthesized
    // token leaves the field empty, so a later occurrence can still fill it.
    if (tokens[i] == "/Registry" && !registry) {
      registry = string_token(tokens[i + 1]);
    } else if (tokens[i] == "/Ordering" && !ordering) {
      ordering = string_token(tokens[i + 1]);
    } else if (tokens[i] == "/Supplement" && !supplement) {
      if (auto value = parse_cmap_integer(tokens[i + 1])) supplement = *value;
    }
  }
  if (!registry || !ordering) return std::nullopt;
  return CidSystemInfo{std::move(*registry), std::move(*ordering), supplement};
}

// True only for a usecmap of Identity-H or Identity-V with no character or range mapping blocks of
// its own; code-space blocks do not count.
bool cmap_is_identity_extension(std::string_view program) {
  const std::vector<std::string_view> tokens = cmap_tokens(program);
  auto parent = usecmap_name(tokens);
  if (!parent || !is_identity_name(*parent)) return false;
  return std::ranges::none_of(tokens, [](std::string_view token) {
    return token == "begincidchar" || token == "beginnotdefchar" || token == "begincidrange" ||
           token == "beginnotdefrange";
  });
}

}  // namespace vellox::font_embedding
