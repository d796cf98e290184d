#pragma once
// CMap programs (Adobe Technical Note #5014, ISO 32000-1 9.7.5): tokens,
// code space and CID mappings, inheritance through usecmap, and the decoder
// that cuts shown bytes into character codes and CIDs. Bytes in, facts out;
// parents named through usecmap come from the compiled predefined CMaps.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellox::font_embedding {

struct CmapCodeSpace {
  std::size_t bytes = 0;  // 1 to 4
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  friend auto operator<=>(const CmapCodeSpace&, const CmapCodeSpace&) = default;
};

struct CmapCidRange {
  std::size_t bytes = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint16_t first_cid = 0;
  friend bool operator==(const CmapCidRange&, const CmapCidRange&) = default;
};

struct CmapNotDefRange {
  std::size_t bytes = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint16_t cid = 0;
  friend bool operator==(const CmapNotDefRange&, const CmapNotDefRange&) = default;
};

// Registry and Ordering as raw string bytes.
struct CidSystemInfo {
  std::string registry;
  std::string ordering;
  std::optional<std::int64_t> supplement;
  friend bool operator==(const CidSystemInfo&, const CidSystemInfo&) = default;
};

using CmapCodeKey = std::pair<std::size_t, std::uint32_t>;  // (code length, code)

// Disjoint code intervals of one code length, each naming the first entry
// (in program order) that covers it: lookups answer "the first entry that
// contains the code" in logarithmic time however the entries overlap.
class CmapIntervalIndex {
 public:
  struct Interval {
    std::uint32_t start;
    std::uint32_t end;
    std::uint32_t entry;
  };
  // `entries` are (start, end) pairs in program order.
  static CmapIntervalIndex build(std::span<const std::pair<std::uint32_t, std::uint32_t>> entries,
                                 std::span<const std::uint32_t> entry_numbers);
  std::optional<std::uint32_t> first_containing(std::uint32_t code) const;
  bool empty() const { return intervals_.empty(); }

 private:
  std::vector<Interval> intervals_;
};

class ParsedCmap {
 public:
  std::vector<CmapCodeSpace> code_spaces;
  std::vector<CmapCidRange> ranges;
  std::vector<CmapNotDefRange> notdef_ranges;
  std::map<CmapCodeKey, std::uint16_t> chars;
  std::map<CmapCodeKey, std::uint16_t> notdef_chars;

  // Adds what `base` (the usecmap parent) defines and this CMap does not.
  void inherit(const ParsedCmap& base);
  // Builds the lookup indexes; called once the entries are final.
  void build_index();

  // The code space that applies first at the front of `bytes`: its index
  // and code length. Needs build_index().
  std::optional<std::size_t> code_length_at(std::span<const std::uint8_t> bytes) const;
  // The CID of a code (chars, ranges, notdef chars, notdef ranges).
  std::optional<std::uint16_t> cid_of(std::size_t bytes, std::uint32_t code) const;

 private:
  // Per code length 1 to 4 (index 0 unused).
  CmapIntervalIndex code_space_index_[5];
  CmapIntervalIndex range_index_[5];
  CmapIntervalIndex notdef_range_index_[5];
};

// Tokens of a CMap program: comments dropped, whitespace and the delimiters
// `<`, `>`, `[`, `]` separate tokens; a hexadecimal string `<...>` and `<<`,
// `>>`, `[`, `]` are tokens of their own.
std::vector<std::string_view> cmap_tokens(std::string_view program);

// `<` 2 to 8 hexadecimal digits (an even number) `>`: (length, value).
std::optional<CmapCodeKey> parse_cmap_code(std::string_view token);
// An unsigned decimal integer of 32 bits (a leading `+` accepted).
std::optional<std::uint32_t> parse_cmap_integer(std::string_view token);

// The parsed program without its parent.
ParsedCmap parse_cmap(std::string_view program);

// The CMap of Identity-H and Identity-V: two-byte codes, CID = code.
const ParsedCmap& identity_parsed_cmap();

// Parsed predefined CMaps (their own parents included), each built at most
// once; one per run. Lookups by exact name.
class PredefinedCmapLibrary {
 public:
  // Null for a name that is not compiled in, or when the usecmap chain
  // loops or runs deeper than `max_cmap_depth`.
  std::shared_ptr<const ParsedCmap> get(std::string_view name);
  // How many programs were built (for tests of the once-per-run promise).
  std::size_t built() const { return built_; }

 private:
  std::shared_ptr<const ParsedCmap> build(std::string_view name, std::set<std::string, std::less<>>& visiting,
                                          int depth);
  std::map<std::string, std::shared_ptr<const ParsedCmap>, std::less<>> parsed_;
  std::size_t built_ = 0;
};

inline constexpr int max_cmap_depth = 16;

// The program with its usecmap parent merged in; nothing on a cycle or a
// chain deeper than max_cmap_depth. A parent name that is not predefined
// leaves the child alone.
std::optional<ParsedCmap> parse_cmap_with_bases(std::string_view program, PredefinedCmapLibrary& library);

// What the scan knows about a Type 0 font's CMap.
class CmapDecoder {
 public:
  enum class Kind : std::uint8_t { IdentityBytes, Parsed, Unavailable };

  static CmapDecoder identity_bytes() { return CmapDecoder(Kind::IdentityBytes, nullptr); }
  static CmapDecoder unavailable() { return CmapDecoder(Kind::Unavailable, nullptr); }
  static CmapDecoder parsed(std::shared_ptr<const ParsedCmap> cmap) {
    return CmapDecoder(Kind::Parsed, std::move(cmap));
  }

  Kind kind() const { return kind_; }
  const ParsedCmap* cmap() const { return cmap_.get(); }

  // The CIDs of the shown bytes; nothing when a code is outside every code
  // space or maps to no CID, or the CMap is unavailable.
  std::optional<std::vector<std::uint16_t>> decode(std::span<const std::uint8_t> bytes) const;
  // The character codes of the shown bytes.
  std::optional<std::vector<std::string>> codes(std::span<const std::uint8_t> bytes) const;

 private:
  CmapDecoder(Kind kind, std::shared_ptr<const ParsedCmap> cmap) : kind_(kind), cmap_(std::move(cmap)) {}
  Kind kind_;
  std::shared_ptr<const ParsedCmap> cmap_;
};

// Queries on CMap program text.
std::optional<std::string> cmap_usecmap_name(std::string_view program);
std::optional<std::int64_t> cmap_content_wmode(std::string_view program);
struct MaximalCid {
  bool found = false;
  std::uint32_t cid = 0;
};
// The largest CID any cidchar/cidrange/notdefchar/notdefrange entry
// reaches (the last code of a range counts), saturating at 2^32 - 1.
MaximalCid cmap_maximal_cid(std::string_view program);
std::optional<CidSystemInfo> cmap_bytes_system_info(std::string_view program);
// The program uses Identity-H or Identity-V through usecmap and maps
// nothing of its own.
bool cmap_is_identity_extension(std::string_view program);

}  // namespace vellox::font_embedding
