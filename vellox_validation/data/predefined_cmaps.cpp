/*
 * Serves the predefined CMaps compiled into detail::all_cmaps: lookup by name, unpacking of their
 * entry programs, and the Table 118 membership test. find and find_parent share the binary search
 * in lookup. find additionally hides CMaps that are reached only through usecmap. entries decodes
 * a CMap's packed byte string into Entry values. Nothing here modifies shared state.
 */
#include "vellox_validation/data/predefined_cmaps.hpp"

#include <algorithm>
#include <array>

namespace vellox::predefined_cmaps {

namespace {

// ISO 32000-1:2008 Table 118, sorted for binary search.
constexpr std::array<std::string_view, 61> table_118 = {
    "83pv-RKSJ-H",    "90ms-RKSJ-H",    "90ms-RKSJ-V",    "90msp-RKSJ-H",   "90msp-RKSJ-V",   "90pv-RKSJ-H",
    "Add-RKSJ-H",     "Add-RKSJ-V",     "B5pc-H",         "B5pc-V",         "CNS-EUC-H",      "CNS-EUC-V",
    "ETen-B5-H",      "ETen-B5-V",      "ETenms-B5-H",    "ETenms-B5-V",    "EUC-H",          "EUC-V",
    "Ext-RKSJ-H",     "Ext-RKSJ-V",     "GB-EUC-H",       "GB-EUC-V",       "GBK-EUC-H",      "GBK-EUC-V",
    "GBK2K-H",        "GBK2K-V",        "GBKp-EUC-H",     "GBKp-EUC-V",     "GBpc-EUC-H",     "GBpc-EUC-V",
    "H",              "HKscs-B5-H",     "HKscs-B5-V",     "Identity-H",     "Identity-V",     "KSC-EUC-H",
    "KSC-EUC-V",      "KSCms-UHC-H",    "KSCms-UHC-HW-H", "KSCms-UHC-HW-V", "KSCms-UHC-V",    "KSCpc-EUC-H",
    "UniCNS-UCS2-H",  "UniCNS-UCS2-V",  "UniCNS-UTF16-H", "UniCNS-UTF16-V", "UniGB-UCS2-H",   "UniGB-UCS2-V",
    "UniGB-UTF16-H",  "UniGB-UTF16-V",  "UniJIS-UCS2-H",  "UniJIS-UCS2-HW-H", "UniJIS-UCS2-HW-V", "UniJIS-UCS2-V",
    "UniJIS-UTF16-H", "UniJIS-UTF16-V", "UniKS-UCS2-H",   "UniKS-UCS2-V",   "UniKS-UTF16-H",  "UniKS-UTF16-V",
    "V",
};

// std::ranges::lower_bound needs all_cmaps to be sorted by name. An unsorted table makes existing
// names come back as null.
const PredefinedCmap* lookup(std::string_view name) {
  std::span<const PredefinedCmap> cmaps = all();
  auto found = std::ranges::lower_bound(cmaps, name, {}, &PredefinedCmap::name);
  return found != cmaps.end() && found->name == name ? &*found : nullptr;
}

}  // namespace

std::span<const PredefinedCmap> all() { return {detail::all_cmaps, detail::all_cmaps_count}; }

const PredefinedCmap* find(std::string_view name) {
  const PredefinedCmap* cmap = lookup(name);
  return cmap != nullptr && cmap->public_name ? cmap : nullptr;
}

const PredefinedCmap* find_parent(std::string_view name) { return lookup(name); }

// Each record is a head byte holding the kind in its top five bits and the code width of 1..4 in
// its low three bits. Then come the start code, an end code for ranged kinds, and a big-endian
// two-byte CID for every kind except CodeSpace. For example, head 0x12 is kind 2 (Range) with
// width 2.
std::vector<Entry> entries(const PredefinedCmap& cmap) {
  std::vector<Entry> out;
  std::string_view data = cmap.packed_entries;
  std::size_t at = 0;
  auto take = [&](std::size_t width, std::uint32_t& value) {
    // at never exceeds data.size(), so this subtraction cannot wrap around.
    if (data.size() - at < width) return false;
    value = 0;
    for (std::size_t i = 0; i < width; ++i) value = value << 8 | static_cast<std::uint8_t>(data[at + i]);
    at += width;
    return true;
  };
  while (at < data.size()) {
    const auto head = static_cast<std::uint8_t>(data[at++]);
    Entry entry;
    entry.kind = static_cast<EntryKind>(head >> 3);
    entry.bytes = head & 7;
    // Decoding stops at the first malformed or truncated record. The entries decoded before it are
    // still returned.
    if (entry.bytes < 1 || entry.bytes > 4 || head >> 3 > 4) break;
    if (!take(entry.bytes, entry.start)) break;
    const bool ranged = entry.kind == EntryKind::CodeSpace || entry.kind == EntryKind::Range ||
                        entry.kind == EntryKind::NotDefRange;
    entry.end = entry.start;
    if (ranged && !take(entry.bytes, entry.end)) break;
    if (entry.kind != EntryKind::CodeSpace) {
      std::uint32_t cid = 0;
      if (!take(2, cid)) break;
      entry.cid = static_cast<std::uint16_t>(cid);
    }
    out.push_back(entry);
  }
  return out;
}

// The binary search needs table_118 to stay sorted in byte order. For example, "H" sits between
// "GBpc-EUC-V" and "HKscs-B5-H".
bool is_pdfa_2_3_predefined_cmap(std::string_view name) {
  return std::ranges::binary_search(table_118, name);
}

}  // namespace vellox::predefined_cmaps
