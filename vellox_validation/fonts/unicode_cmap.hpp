#pragma once
// ToUnicode CMaps (ISO 32000-1 9.10.3): character codes to UTF-16BE text.
// Bytes in, facts out.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vellox_validation/core/error.hpp"
#include "vellox_validation/core/object_id.hpp"

namespace vellox::font_embedding {

// A non-empty byte string of even length that decodes as UTF-16BE without
// an unpaired surrogate.
bool valid_unicode_bytes(std::string_view utf16be);

// U+E000-U+F8FF and the supplementary private use planes 15 and 16.
bool is_private_use(char32_t code_point);

// A parsed ToUnicode CMap. The mappings of one bfrange entry are kept as
// that entry and an offset, not as expanded strings: a range of 65,536
// codes over a long destination costs a few bytes per code.
class UnicodeCmap {
 public:
  // The CMap; nothing when it is malformed (an entry cut short or not
  // made of hexadecimal strings, an invalid range, no mapping at all, a
  // destination that is not UTF-16). More than `limit` stores, counted
  // store by store (a repeated source counts again), is the error
  // UnicodeCmapMappingLimit.
  static Result<std::optional<UnicodeCmap>> parse(std::string_view program, std::uint64_t limit);

  // Some destination holds the code unit 0x0000, 0xFEFF or 0xFFFE.
  bool has_reserved_values() const { return has_reserved_values_; }
  // Some destination holds a private-use code point.
  bool has_private_use_values() const { return has_private_use_values_; }
  // How many sources map to something (a repeated source once).
  std::size_t size() const { return stores_.size() + long_sources_.size(); }

  // The destination of a character code, as UTF-16BE bytes.
  std::optional<std::string> destination(std::string_view code) const;
  // Every code maps to a usable Unicode value.
  bool maps_usable(std::span<const std::string> codes) const;
  // Some code maps to text holding a private-use code point.
  bool maps_pua(std::span<const std::string> codes) const;

 private:
  // One bfchar or bfrange entry: its destination and what the code units
  // before the last two say (the last two units change along a range).
  struct Entry {
    std::uint64_t start = 0;  // the destination in destinations_
    std::uint32_t length = 0;
    std::uint16_t pending = 0;
    bool usable_head = true;
    bool pending_high = false;  // the head ends with a high surrogate
    bool reserved_head = false;
    bool pua_head = false;
  };
  struct Store {
    std::uint64_t key;     // source length << 32 | its last four bytes
    std::uint32_t entry;   // index into entries_
    std::uint32_t offset;  // position in the entry's range
  };
  struct Facts {
    bool usable = false;
    bool reserved = false;
    bool pua = false;
  };

  // The entry and offset that map a code.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> find(std::string_view code) const;
  std::string destination_of(std::uint32_t entry, std::uint32_t offset) const;
  Facts facts_of(std::uint32_t entry, std::uint32_t offset) const;

  std::string_view destination_bytes(const Entry& entry) const {
    return std::string_view(destinations_).substr(entry.start, entry.length);
  }

  std::vector<Entry> entries_;
  std::string destinations_;  // every entry's destination, one after another
  // Sorted by key, one store per source (the last written wins).
  std::vector<Store> stores_;
  // Sources whose bytes before the last four are not all zero (only bfchar
  // can write them; no shown code is that long).
  std::map<std::string, std::uint32_t, std::less<>> long_sources_;
  bool has_reserved_values_ = false;
  bool has_private_use_values_ = false;
};

// The ToUnicode CMaps of one run by stream object, each parsed once
// whatever the verdict (null: malformed).
struct UnicodeCmapCache {
  std::map<PdfObjectId, std::shared_ptr<const UnicodeCmap>> parsed;
  std::uint64_t parses = 0;
};

}  // namespace vellox::font_embedding
