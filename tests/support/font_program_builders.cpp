/*
 * Builds byte strings for font-parsing tests. Big-endian integer writers underlie an sfnt
 * container with its table directory, a `cmap` table with its encoding records, and a format 4
 * subtable. CFF INDEX and DICT pieces feed cff_font, which computes every offset of a one-font CFF
 * set before joining the bytes. charstring passes its plain Type 1 bytes through encrypt.
 */
#include "tests/support/font_program_builders.hpp"

namespace vellox::test {

using namespace std::string_literals;

// Keeps only the low 16 bits, high byte first; `>>` binds tighter than `&`, so 0x1234 gives 0x12,
// 0x34 and 0x12345 gives 0x23, 0x45.
void u16(std::string& out, unsigned value) {
  out.push_back(static_cast<char>(value >> 8 & 0xFF));
  out.push_back(static_cast<char>(value & 0xFF));
}
// Two u16 calls, upper half first: 0x00010000 becomes 00 01 00 00.
void u32(std::string& out, std::uint32_t value) {
  u16(out, value >> 16);
  u16(out, value & 0xFFFF);
}


// An sfnt font with the given tables (tag, data), in order.
std::string sfnt(const std::vector<std::pair<std::string, std::string>>& tables) {
  std::string head;
  // Version and table count, then three u16 fields left at zero, giving the 12-byte head the
  // offset below counts on.
  u32(head, 0x00010000);
  u16(head, static_cast<unsigned>(tables.size()));
  u16(head, 0);
  u16(head, 0);
  u16(head, 0);
  std::string body;
  // Table data starts after the 12-byte head and one 16-byte record per table (tag, checksum,
  // offset, length); with two tables the first table's data is at 44. This holds only when each
  // tag is exactly four bytes.
  std::size_t offset = 12 + 16 * tables.size();
  for (const auto& [tag, data] : tables) {
    head += tag;
    // The checksum is always written as zero.
    u32(head, 0);
    u32(head, static_cast<std::uint32_t>(offset + body.size()));
    u32(head, static_cast<std::uint32_t>(data.size()));
    // Tables are appended back to back with no padding, so each offset is the data start plus the
    // bytes already written.
    body += data;
  }
  return head + body;
}

std::string cmap_table(const std::vector<std::tuple<int, int, std::string>>& subtables) {
  std::string table;
  u16(table, 0);
  u16(table, static_cast<unsigned>(subtables.size()));
  std::string data;
  // Subtable offsets count from the start of the cmap table: 4 bytes of version and count plus 8
  // per record, so with two subtables the first begins at 20 and the second at 20 plus the first
  // one's size.
  const std::size_t base = 4 + 8 * subtables.size();
  for (const auto& [platform, encoding, subtable] : subtables) {
    u16(table, static_cast<unsigned>(platform));
    u16(table, static_cast<unsigned>(encoding));
    u32(table, static_cast<std::uint32_t>(base + data.size()));
    data += subtable;
  }
  return table + data;
}


// Format 4: one segment [start, end] with a delta, plus the closing one.
std::string format_4(unsigned start, unsigned end, unsigned delta) {
  std::string out;
  for (unsigned value : {4u, 32u, 0u, 4u, 4u, 1u, 0u, end, 0xFFFFu, 0u, start, 0xFFFFu, delta, 1u, 0u, 0u}) u16(out, value);
  return out;
}


std::string index_of(const std::vector<std::string>& elements) {
  std::string out;
  u16(out, static_cast<unsigned>(elements.size()));
  // An empty INDEX is only its zero count, with no offset size or offsets.
  if (elements.empty()) return out;
  out.push_back(4);  // four-byte offsets
  // Offsets are 1-based: {"F"} gives count 1, offset size 4, offsets 1 and 2, then "F", 12 bytes
  // in all.
  std::uint32_t offset = 1;
  u32(out, offset);
  for (const std::string& element : elements) {
    offset += static_cast<std::uint32_t>(element.size());
    u32(out, offset);
  }
  for (const std::string& element : elements) out += element;
  return out;
}

// Always five bytes, so an operand's size never depends on its value; negative values go out as
// their two's-complement bit pattern.
std::string dict_int(std::int32_t value) {
  std::string out = "\x1d"s;
  u32(out, static_cast<std::uint32_t>(value));
  return out;
}


// A CFF font set of one font, laid out header, Name, Top DICT, String and
// Global Subr INDEXes, CharStrings, Private DICT, then FDArray/FDSelect,
// charset and encoding.
std::string cff_font(const CffParts& parts) {
  const std::string header = "\x01\x00\x04\x04"s;
  const std::string names = index_of({"F"});
  // A non-empty fd_matrix selects the CID-keyed layout with ROS, FDArray and FDSelect.
  const bool cid = !parts.fd_matrix.empty();
  // Offsets are written as five-byte integers, so the Top DICT has a fixed
  // size whatever they are.
  auto top_for = [&](std::size_t charstrings_at, std::size_t private_at, std::size_t fd_array_at,
                     std::size_t fd_select_at, std::size_t charset_at, std::size_t encoding_at) {
    auto offset = [](std::size_t value) { return dict_int(static_cast<std::int32_t>(value)); };
    std::string top = parts.top_extra;
    if (cid) top += dict_int(0) + dict_int(0) + dict_int(0) + "\x0c\x1e"s;  // ROS
    top += offset(charstrings_at) + "\x11"s;
    if (!parts.charset.empty()) top += offset(charset_at) + "\x0f"s;
    if (!parts.encoding.empty()) top += offset(encoding_at) + "\x10"s;
    if (cid) {
      top += offset(fd_array_at) + "\x0c\x24"s + offset(fd_select_at) + "\x0c\x25"s;
    } else {
      // Non-CID fonts point the Top DICT at the Private DICT by size then offset; CID fonts do so
      // from their font DICT in the FDArray instead.
      top += offset(parts.private_dict.size()) + offset(private_at) + "\x12"s;
    }
    return top;
  };
  // Measured with zero offsets: every offset is a five-byte dict_int and both calls read the same
  // parts, so the real Top DICT below has exactly this size.
  const std::size_t top_index_size = index_of({top_for(0, 0, 0, 0, 0, 0)}).size();
  const std::string strings = index_of(parts.strings);
  const std::string globals = index_of({});
  // Everything before CharStrings is fixed once the Top DICT size is known, so its offset is the
  // sum of the earlier pieces.
  const std::size_t charstrings_at = header.size() + names.size() + top_index_size + strings.size() + globals.size();
  const std::string charstring_index = index_of(parts.charstrings);
  const std::size_t private_at = charstrings_at + charstring_index.size();
  // The one font DICT holds the matrix and the Private DICT's size and offset, which is why
  // private_at is computed first.
  const std::string fd_array = index_of({parts.fd_matrix + dict_int(static_cast<std::int32_t>(parts.private_dict.size())) +
                                         dict_int(static_cast<std::int32_t>(private_at)) + "\x12"s});
  std::string fd_select = "\x03"s;  // format 3: one range, every glyph in FD 0
  u16(fd_select, 1);
  u16(fd_select, 0);
  fd_select.push_back(0);
  // The trailing value is the sentinel glyph count, so with 3 charstrings the single range covers
  // glyphs 0 to 2.
  u16(fd_select, static_cast<unsigned>(parts.charstrings.size()));
  // The Private DICT follows CharStrings; for non-CID fonts nothing but charset and encoding comes
  // after it, so tables_at falls back to this same position.
  const std::size_t fd_array_at = private_at + parts.private_dict.size();
  const std::size_t fd_select_at = fd_array_at + fd_array.size();
  const std::size_t tables_at = cid ? fd_select_at + fd_select.size() : fd_array_at;
  const std::size_t charset_offset = tables_at;
  // Encoding follows the charset directly, so an empty charset puts both at tables_at.
  const std::size_t encoding_offset = tables_at + parts.charset.size();
  std::string out = header + names +
                    index_of({top_for(charstrings_at, private_at, fd_array_at, fd_select_at, charset_offset,
                                      encoding_offset)}) +
                    strings + globals + charstring_index + parts.private_dict;
  // Pieces are joined in exactly the order the offsets above assumed; moving any of them
  // invalidates those offsets.
  if (cid) out += fd_array + fd_select;
  return out + parts.charset + parts.encoding;
}

std::string cff_font(const std::vector<std::string>& charstrings, const std::string& private_dict,
                     const std::string& top_extra, const std::string& fd_matrix) {
  // The short form has no strings, charset or encoding.
  return cff_font(CffParts{charstrings, private_dict, top_extra, fd_matrix, {}, {}, {}});
}


std::string encrypt(const std::string& plain, std::uint16_t key) {
  std::string out;
  std::uint16_t r = key;
  for (unsigned char p : plain) {
    const auto c = static_cast<std::uint8_t>(p ^ (r >> 8));
    // Each cipher byte is the plain byte XOR the high byte of r, and r then advances from the
    // cipher byte, so decryption must start from the same key.
    r = static_cast<std::uint16_t>((c + r) * 52845u + 22719u);
    out.push_back(static_cast<char>(c));
  }
  return out;
}

std::string charstring(int width) {
  // The four leading bytes are the lenIV bytes the header mentions.
  std::string plain = "\x00\x00\x00\x00"s;
  plain.push_back(static_cast<char>(139));  // sidebearing 0
  if (width >= -107 && width <= 107) {
    plain.push_back(static_cast<char>(width + 139));
  } else {  // 108 to 1131: two bytes
    // Example: width 500 gives 500 - 108 = 392, so bytes 248 and 136; width 0 gives the single
    // byte 139.
    plain.push_back(static_cast<char>(247 + (width - 108) / 256));
    plain.push_back(static_cast<char>((width - 108) % 256));
  }
  // The hsbw and endchar operators named in the header.
  plain += "\x0d\x0e"s;
  return encrypt(plain, 4330);
}

}  // namespace vellox::test
