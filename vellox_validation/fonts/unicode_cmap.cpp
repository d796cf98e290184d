/*
 * Parses the bfchar and bfrange sections of a ToUnicode CMap into a compact lookup from character
 * code to UTF-16BE destination, and answers whether codes map to well-formed text or to
 * private-use values. Each destination string is stored once as an Entry; a range stores one Store
 * per source code, holding an offset that is added to the destination's last bytes on lookup.
 * Sources with at most four significant bytes are keyed by length and value in a sorted vector,
 * and longer ones in a map. parse checks every kept mapping up front, and find, destination,
 * maps_usable and maps_pua then read the result.
 */
#include "vellox_validation/fonts/unicode_cmap.hpp"

#include <algorithm>

#include "vellox_validation/fonts/cmap.hpp"

namespace vellox::font_embedding {

namespace {

// Any character outside 0-9, a-f and A-F gives -1, which makes hex_bytes reject the whole token.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `<` an even, non-zero number of hexadecimal digits `>`: the bytes.
std::optional<std::string> hex_bytes(std::string_view token) {
  // Four characters at least means two digits at least, so "<>" is rejected, as is any odd digit
  // count; the byte count is capped to fit the 32-bit Entry::length.
  if (token.size() < 4 || token.front() != '<' || token.back() != '>') return std::nullopt;
  const std::string_view digits = token.substr(1, token.size() - 2);
  if (digits.size() % 2 != 0 || digits.size() / 2 > UINT32_MAX) return std::nullopt;
  std::string bytes;
  bytes.reserve(digits.size() / 2);
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const int high = hex_digit(digits[i]);
    const int low = hex_digit(digits[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(high << 4 | low));
  }
  return bytes;
}

// The last four bytes (all of them when shorter) as a big-endian number.
std::uint32_t low_value(std::string_view bytes) {
  std::uint32_t value = 0;
  // Example: bytes 01 02 03 04 05 give 0x02030405, and the single byte 41 gives 0x41.
  for (std::size_t i = bytes.size() > 4 ? bytes.size() - 4 : 0; i < bytes.size(); ++i) {
    value = value << 8 | static_cast<std::uint8_t>(bytes[i]);
  }
  return value;
}

// Codes up to four bytes long, and longer ones whose leading bytes are
// zero, are keyed by their length and last four bytes.
std::optional<std::uint64_t> short_key(std::string_view code) {
  // Example: the five-byte code 00 00 00 01 02 has its first non-zero byte at index 3, not before
  // index 1, so it is keyed; 01 00 00 00 00 goes to the long-source map.
  if (code.size() > 4 && code.find_first_not_of('\0') < code.size() - 4) return std::nullopt;
  // The length in the high half keeps <41> and <0041> apart: their keys are 0x1_00000041 and
  // 0x2_00000041.
  return static_cast<std::uint64_t>(code.size()) << 32 | low_value(code);
}

bool is_high_surrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool is_reserved_unit(std::uint32_t unit) { return unit == 0x0000 || unit == 0xFEFF || unit == 0xFFFE; }

// UTF-16 read unit by unit.
struct Utf16Scan {
  // `valid` turns false on a lone low surrogate or a high surrogate not followed by a low one;
  // `pending_high` and `pending` carry a high surrogate to the next unit; `reserved` and `pua`
  // accumulate over every unit fed.
  bool valid = true;
  bool pending_high = false;
  std::uint32_t pending = 0;
  bool reserved = false;
  bool pua = false;

  void feed(std::uint32_t unit) {
    reserved = reserved || is_reserved_unit(unit);
    if (pending_high) {
      pending_high = false;
      if (!is_low_surrogate(unit)) {
        valid = false;
        return;
      }
      // Example: D83D then DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      const char32_t code_point = 0x10000 + ((pending - 0xD800) << 10) + (unit - 0xDC00);
      pua = pua || is_private_use(code_point);
      return;
    }
    if (is_high_surrogate(unit)) {
      pending_high = true;
      pending = unit;
    } else if (is_low_surrogate(unit)) {
      valid = false;
    } else {
      pua = pua || is_private_use(unit);
    }
  }
  // A scan that ends on an unpaired high surrogate stays `valid` but is not usable.
  bool usable() const { return valid && !pending_high; }
};

std::uint32_t unit_at(std::string_view bytes, std::size_t index) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[index]) << 8 |
                                    static_cast<std::uint8_t>(bytes[index + 1]));
}

}  // namespace

bool valid_unicode_bytes(std::string_view utf16be) {
  if (utf16be.empty() || utf16be.size() % 2 != 0) return false;
  Utf16Scan scan;
  for (std::size_t i = 0; i < utf16be.size() && scan.valid; i += 2) scan.feed(unit_at(utf16be, i));
  return scan.usable();
}

bool is_private_use(char32_t code_point) {
  return (code_point >= 0xE000 && code_point <= 0xF8FF) || (code_point >= 0xF0000 && code_point <= 0xFFFFD) ||
         (code_point >= 0x100000 && code_point <= 0x10FFFD);
}

// Only passing `limit` is an error; malformed sections and a CMap that maps nothing give an empty
// optional.
Result<std::optional<UnicodeCmap>> UnicodeCmap::parse(std::string_view program, std::uint64_t limit) {
  using Parsed = std::optional<UnicodeCmap>;
  const std::vector<std::string_view> tokens = cmap_tokens(program);
  UnicodeCmap cmap;
  std::uint64_t stored = 0;
  // `stored` counts every mapping written, duplicates included, and the saturating sum keeps a
  // huge range count from wrapping below the limit.
  auto admit = [&](std::uint64_t count) -> Result<void> {
    const std::uint64_t total = stored > UINT64_MAX - count ? UINT64_MAX : stored + count;
    if (total > limit) return std::unexpected(PdfError::unicode_cmap_mapping_limit(total, limit));
    return {};
  };
  auto add_entry = [&](std::string_view destination) {
    Entry entry;
    entry.start = cmap.destinations_.size();
    entry.length = static_cast<std::uint32_t>(destination.size());
    // The last two code units (the last one of a two-byte destination)
    // move along a range; the units before them are read once here.
    const std::size_t tail = destination.size() >= 4 ? 4 : destination.size();
    // An odd-length destination cannot be UTF-16, so its entry is marked unusable. Otherwise the
    // head units are scanned once and their state saved for facts_of. Example: a 6-byte
    // destination 0066 0066 0069 scans only 0066; a 4-byte D83D DE00 scans nothing.
    if (destination.size() % 2 != 0) {
      entry.usable_head = false;
    } else {
      Utf16Scan scan;
      for (std::size_t i = 0; i + tail < destination.size() && scan.valid; i += 2) scan.feed(unit_at(destination, i));
      entry.usable_head = scan.valid;
      entry.pending_high = scan.pending_high;
      entry.pending = static_cast<std::uint16_t>(scan.pending);
      entry.reserved_head = scan.reserved;
      entry.pua_head = scan.pua;
    }
    cmap.destinations_.append(destination);
    cmap.entries_.push_back(entry);
    return static_cast<std::uint32_t>(cmap.entries_.size() - 1);
  };
  auto store = [&](std::string_view source, std::uint32_t entry, std::uint32_t offset) {
    // insert_or_assign keeps the last mapping of a repeated long source, the same last-wins rule
    // applied to the stores below.
    if (auto key = short_key(source)) {
      cmap.stores_.push_back(Store{*key, entry, offset});
    } else {
      cmap.long_sources_.insert_or_assign(std::string(source), entry);
    }
    ++stored;
  };

  std::size_t at = 0;
  // A section starts where an integer token is followed by beginbfchar or beginbfrange; every
  // other token is stepped over one at a time.
  while (at + 1 < tokens.size()) {
    const auto count = parse_cmap_integer(tokens[at]);
    const bool chars = tokens[at + 1] == "beginbfchar";
    if (!count || (!chars && tokens[at + 1] != "beginbfrange")) {
      ++at;
      continue;
    }
    at += 2;
    // Every entry takes at least two tokens or ends the parse, so the
    // declared count cannot outrun the program.
    for (std::uint32_t read = 0; read < *count; ++read) {
      if (chars) {
        // Entries that run past the last token make the whole CMap malformed, not just the
        // section.
        if (tokens.size() - at < 2) return Parsed();
        auto source = hex_bytes(tokens[at]);
        auto destination = hex_bytes(tokens[at + 1]);
        if (!source || !destination) return Parsed();
        at += 2;
        if (auto admitted = admit(1); !admitted) return std::unexpected(admitted.error());
        store(*source, add_entry(*destination), 0);
        continue;
      }
      if (tokens.size() - at < 3) return Parsed();
      auto low = hex_bytes(tokens[at]);
      auto high = hex_bytes(tokens[at + 1]);
      if (!low || !high || low->size() != high->size() || *low > *high) return Parsed();
      const std::uint32_t first = low_value(*low);
      const std::uint32_t last = low_value(*high);
      // A range whose last four bytes wrap, or that spans more than 65,536
      // codes, is no range of a CMap.
      if (last < first || last - first > 0xFFFF) return Parsed();
      // Example: <0020> <007E> gives first 0x20, last 0x7E and a span of 95 codes.
      const std::uint32_t span = last - first + 1;
      // A source of the range is first + offset written in the length of
      // `low`, so its leading bytes are zero: it is keyed without being
      // written out.
      const std::uint64_t length = static_cast<std::uint64_t>(low->size()) << 32;
      auto store_range = [&](std::uint32_t offset, std::uint32_t entry, std::uint32_t entry_offset) {
        // first + offset cannot overflow because last fits in 32 bits and offset < span. Example:
        // for <0020> <007E>, offset 1 is keyed 0x2_00000021.
        cmap.stores_.push_back(Store{length | (first + offset), entry, entry_offset});
        ++stored;
      };
      if (tokens[at + 2] != "[") {
        auto destination = hex_bytes(tokens[at + 2]);
        if (!destination) return Parsed();
        at += 3;
        if (auto admitted = admit(span); !admitted) return std::unexpected(admitted.error());
        // One entry serves the whole range; each source keeps its offset, added on lookup.
        // Example: <0020> <0022> <0041> stores offsets 0, 1 and 2, so <0021> maps to 0042.
        const std::uint32_t entry = add_entry(*destination);
        for (std::uint32_t offset = 0; offset < span; ++offset) store_range(offset, entry, offset);
        continue;
      }
      // An array destination gives each code of the range its own string
      // (ISO 32000-1 9.10.3); codes beyond the strings given map nothing.
      std::vector<std::string> destinations;
      std::size_t element = at + 3;
      for (; element < tokens.size() && tokens[element] != "]"; ++element) {
        auto destination = hex_bytes(tokens[element]);
        if (!destination) return Parsed();
        destinations.push_back(std::move(*destination));
      }
      if (element == tokens.size()) return Parsed();
      at = element + 1;
      // Strings beyond the span are ignored; each used string gets its own entry at offset 0.
      const std::uint32_t mapped = static_cast<std::uint32_t>(std::min<std::size_t>(span, destinations.size()));
      if (auto admitted = admit(mapped); !admitted) return std::unexpected(admitted.error());
      for (std::uint32_t offset = 0; offset < mapped; ++offset) {
        store_range(offset, add_entry(destinations[offset]), 0);
      }
    }
  }
  if (stored == 0) return Parsed();

  // One store per source: the last one written.
  std::ranges::stable_sort(cmap.stores_, {}, &Store::key);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < cmap.stores_.size(); ++i) {
    if (i + 1 < cmap.stores_.size() && cmap.stores_[i + 1].key == cmap.stores_[i].key) continue;
    cmap.stores_[kept++] = cmap.stores_[i];
  }
  cmap.stores_.resize(kept);
  cmap.stores_.shrink_to_fit();
  cmap.entries_.shrink_to_fit();
  // One unusable destination rejects the whole CMap, and the reserved and private-use flags cover
  // only mappings that survived deduplication.
  auto check = [&](std::uint32_t entry, std::uint32_t offset) {
    const Facts facts = cmap.facts_of(entry, offset);
    cmap.has_reserved_values_ = cmap.has_reserved_values_ || facts.reserved;
    cmap.has_private_use_values_ = cmap.has_private_use_values_ || facts.pua;
    return facts.usable;
  };
  for (const Store& kept_store : cmap.stores_) {
    if (!check(kept_store.entry, kept_store.offset)) return Parsed();
  }
  for (const auto& [source, entry] : cmap.long_sources_) {
    if (!check(entry, 0)) return Parsed();
  }
  return Parsed(std::move(cmap));
}

// The head state saved by add_entry is resumed and the last one or two units are fed after adding
// the offset; an empty destination or one with an unusable head gives default Facts.
UnicodeCmap::Facts UnicodeCmap::facts_of(std::uint32_t entry_index, std::uint32_t offset) const {
  const Entry& entry = entries_[entry_index];
  const std::string_view destination = destination_bytes(entry);
  Facts facts;
  if (!entry.usable_head || destination.empty()) return facts;
  Utf16Scan scan;
  scan.pending_high = entry.pending_high;
  scan.pending = entry.pending;
  if (destination.size() >= 4) {
    const std::uint32_t tail = low_value(destination) + offset;  // a carry stays within the four bytes
    scan.feed(tail >> 16);
    scan.feed(tail & 0xFFFF);
  } else {
    // Example: a two-byte 0x0041 with offset 2 feeds 0x0043, while 0xFFFF with offset 1 wraps to
    // 0x0000.
    scan.feed((low_value(destination) + offset) & 0xFFFF);
  }
  facts.usable = scan.usable();
  facts.reserved = entry.reserved_head || scan.reserved;
  facts.pua = entry.pua_head || scan.pua;
  return facts;
}

std::string UnicodeCmap::destination_of(std::uint32_t entry, std::uint32_t offset) const {
  std::string destination(destination_bytes(entries_[entry]));
  std::uint32_t value = low_value(destination) + offset;
  // Writes the value back into the last four bytes at most, lowest byte last, leaving earlier
  // bytes as stored. Example: entry 0041 with offset 2 gives 0043.
  for (std::size_t i = destination.size(); i > 0 && i + 4 > destination.size(); --i, value >>= 8) {
    destination[i - 1] = static_cast<char>(value & 0xFF);
  }
  return destination;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> UnicodeCmap::find(std::string_view code) const {
  // Short codes are binary-searched by the same key parse built, which relies on stores_ being
  // sorted; longer codes go to long_sources_ with offset 0.
  if (auto key = short_key(code)) {
    auto found = std::ranges::lower_bound(stores_, *key, {}, &Store::key);
    if (found == stores_.end() || found->key != *key) return std::nullopt;
    return std::pair(found->entry, found->offset);
  }
  auto found = long_sources_.find(code);
  if (found == long_sources_.end()) return std::nullopt;
  return std::pair(found->second, std::uint32_t{0});
}

std::optional<std::string> UnicodeCmap::destination(std::string_view code) const {
  auto found = find(code);
  if (!found) return std::nullopt;
  return destination_of(found->first, found->second);
}

bool UnicodeCmap::maps_usable(std::span<const std::string> codes) const {
  // Every code must be mapped to a usable destination; an empty list gives true.
  return std::ranges::all_of(codes, [&](const std::string& code) {
    auto found = find(code);
    return found && facts_of(found->first, found->second).usable;
  });
}

bool UnicodeCmap::maps_pua(std::span<const std::string> codes) const {
  // True when any mapped code's destination holds a private-use value; unmapped codes count as
  // not, and an empty list gives false.
  return std::ranges::any_of(codes, [&](const std::string& code) {
    auto found = find(code);
    return found && facts_of(found->first, found->second).pua;
  });
}

}  // namespace vellox::font_embedding
