#pragma once
// The CMaps predefined by ISO 32000-1 (9.7.5.2) and the character
// collections' CID-to-CID CMaps, compiled into the library from Adobe's
// published CMap resources (see scripts/generate_predefined_cmaps.py).
// Nothing is read from disk at run time.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vellox::predefined_cmaps {

enum class EntryKind : std::uint8_t { CodeSpace = 0, Char = 1, Range = 2, NotDefChar = 3, NotDefRange = 4 };

// One code space range, cidchar, cidrange, notdefchar or notdefrange entry;
// a char entry has start == end, a code space no CID.
struct Entry {
  EntryKind kind = EntryKind::CodeSpace;
  std::uint8_t bytes = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint16_t cid = 0;

  friend bool operator==(const Entry&, const Entry&) = default;
};

struct PredefinedCmap {
  std::string_view name;
  // False for a CMap compiled only because another names it with usecmap.
  bool public_name = true;
  std::optional<std::string_view> registry;
  std::optional<std::string_view> ordering;
  std::optional<std::int64_t> supplement;
  std::optional<std::int64_t> wmode;
  std::optional<std::string_view> usecmap;
  // The entries in program order, packed (see entries()).
  std::string_view packed_entries;
};

// The CMap a PDF may name in /Encoding, by exact name.
const PredefinedCmap* find(std::string_view name);
// Any compiled CMap, parents reached only through usecmap included.
const PredefinedCmap* find_parent(std::string_view name);
std::span<const PredefinedCmap> all();

// The entries of the program, in program order.
std::vector<Entry> entries(const PredefinedCmap& cmap);

// The 61 CMaps of ISO 32000-1:2008 Table 118, the set that PDF/A-2 and
// PDF/A-3 let an embedded CMap refer to.
bool is_pdfa_2_3_predefined_cmap(std::string_view name);

namespace detail {
extern const PredefinedCmap all_cmaps[];
extern const std::size_t all_cmaps_count;
}  // namespace detail

}  // namespace vellox::predefined_cmaps
