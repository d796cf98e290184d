#include "vellox_validation/fonts/programs/cff.hpp"

#include <cmath>
#include <string>

namespace vellox::font_programs {

namespace {

constexpr int op_charstrings = 17;
constexpr int op_private = 18;
constexpr int op_default_width = 20;
constexpr int op_nominal_width = 21;
constexpr int op_font_matrix = 1207;
constexpr int op_ros = 1230;
constexpr int op_fd_array = 1236;
constexpr int op_fd_select = 1237;

// A real operand (byte 30): nibbles 0-9 digits, a '.', b 'E', c 'E-',
// e '-', f end.
std::optional<double> read_real(Bytes data, std::size_t& at) {
  std::string text;
  while (at < data.size()) {
    const std::uint8_t byte = data[at++];
    for (int nibble : {byte >> 4, byte & 0xF}) {
      if (nibble <= 9) {
        text.push_back(static_cast<char>('0' + nibble));
      } else if (nibble == 0xA) {
        text.push_back('.');
      } else if (nibble == 0xB) {
        text.push_back('E');
      } else if (nibble == 0xC) {
        text += "E-";
      } else if (nibble == 0xE) {
        text.push_back('-');
      } else if (nibble == 0xF) {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        if (text.empty() || end == text.c_str()) return 0.0;
        return std::isfinite(value) ? value : 0.0;
      }
      if (text.size() > 64) return std::nullopt;  // no real number needs more
    }
  }
  return std::nullopt;
}

// One operand at `at` (first byte b0 already known not to be an operator).
std::optional<double> read_operand(Bytes data, std::size_t& at, bool dict) {
  const std::uint8_t b0 = data[at++];
  auto need = [&](std::size_t count) { return data.size() - at >= count; };
  if (b0 >= 32 && b0 <= 246) return b0 - 139.0;
  if (b0 >= 247 && b0 <= 250) {
    if (!need(1)) return std::nullopt;
    return (b0 - 247) * 256.0 + data[at++] + 108;
  }
  if (b0 >= 251 && b0 <= 254) {
    if (!need(1)) return std::nullopt;
    return -(b0 - 251) * 256.0 - data[at++] - 108;
  }
  if (b0 == 28) {
    if (!need(2)) return std::nullopt;
    const auto value = static_cast<std::int16_t>(data[at] << 8 | data[at + 1]);
    at += 2;
    return value;
  }
  if (b0 == 29 && dict) {
    if (!need(4)) return std::nullopt;
    const auto value = static_cast<std::int32_t>(*read_u32(data, at));
    at += 4;
    return value;
  }
  if (b0 == 30 && dict) return read_real(data, at);
  if (b0 == 255) {
    if (!need(4)) return std::nullopt;
    const auto value = static_cast<std::int32_t>(*read_u32(data, at));
    at += 4;
    return value / 65536.0;
  }
  return std::nullopt;
}

bool is_dict_operator(std::uint8_t byte) { return byte <= 21; }

}  // namespace

std::optional<CffIndex> cff_index(Bytes data, std::size_t offset) {
  auto count = read_u16(data, offset);
  if (!count) return std::nullopt;
  CffIndex index;
  if (*count == 0) {
    index.end = offset + 2;
    return index;
  }
  auto offset_size = read_be(data, offset + 2, 1);
  if (!offset_size || *offset_size < 1 || *offset_size > 4) return std::nullopt;
  const std::size_t offsets = offset + 3;
  const std::uint64_t table_size = (std::uint64_t{*count} + 1) * *offset_size;
  if (!slice(data, offsets, table_size)) return std::nullopt;
  const std::size_t base = offsets + static_cast<std::size_t>(table_size) - 1;
  std::uint32_t previous = 0;
  index.elements.reserve(*count);
  for (std::size_t i = 0; i <= *count; ++i) {
    const std::uint32_t value = *read_be(data, offsets + i * *offset_size, *offset_size);
    if (value == 0 || value < previous || base + value > data.size()) return std::nullopt;
    if (i > 0) index.elements.push_back(data.subspan(base + previous, value - previous));
    previous = value;
  }
  index.end = base + previous;
  return index;
}

CffDict cff_dict(Bytes data) {
  CffDict dict;
  std::vector<double> operands;
  std::size_t at = 0;
  while (at < data.size()) {
    const std::uint8_t byte = data[at];
    if (is_dict_operator(byte)) {
      int op = byte;
      ++at;
      if (byte == 12) {
        if (at >= data.size()) break;
        op = 1200 + data[at++];
      }
      dict[op] = std::move(operands);
      operands.clear();
      continue;
    }
    auto value = read_operand(data, at, true);
    if (!value) break;  // a truncated or reserved operand ends the DICT
    if (operands.size() < 48) operands.push_back(*value);  // Type 2 stack limit
  }
  return dict;
}

std::optional<CffFont> CffFont::parse(Bytes data) {
  if (data.size() < 4 || data[0] != 1) return std::nullopt;
  const std::size_t header_size = data[2] < 4 ? 4 : data[2];
  auto names = cff_index(data, header_size);
  if (!names || names->elements.empty()) return std::nullopt;
  auto tops = cff_index(data, names->end);
  if (!tops || tops->elements.empty()) return std::nullopt;
  auto strings = cff_index(data, tops->end);
  if (!strings) return std::nullopt;
  auto global_subrs = cff_index(data, strings->end);
  if (!global_subrs) return std::nullopt;
  CffFont font;
  font.data = data;
  font.top = cff_dict(tops->elements[0]);
  font.strings = std::move(*strings);
  auto charstrings_offset = font.top.find(op_charstrings);
  if (charstrings_offset == font.top.end() || charstrings_offset->second.empty() ||
      charstrings_offset->second[0] < 0) {
    return std::nullopt;
  }
  auto charstrings = cff_index(data, static_cast<std::size_t>(charstrings_offset->second[0]));
  if (!charstrings || charstrings->elements.empty()) return std::nullopt;
  font.charstrings = std::move(*charstrings);
  font.cid_keyed = font.top.contains(op_ros);
  if (auto fd_array = font.top.find(op_fd_array); fd_array != font.top.end() && !fd_array->second.empty() &&
                                                  fd_array->second[0] >= 0) {
    if (auto dicts = cff_index(data, static_cast<std::size_t>(fd_array->second[0]))) {
      for (Bytes element : dicts->elements) font.font_dicts.push_back(cff_dict(element));
    }
  }
  if (auto fd_select = font.top.find(op_fd_select); fd_select != font.top.end() && !fd_select->second.empty() &&
                                                    fd_select->second[0] >= 0) {
    font.fd_select = static_cast<std::size_t>(fd_select->second[0]);
  }
  return font;
}

std::optional<std::size_t> CffFont::font_dict_of(std::size_t gid) const {
  if (!fd_select) return 0;
  auto format = read_be(data, *fd_select, 1);
  if (!format) return std::nullopt;
  if (*format == 0) {
    auto fd = read_be(data, *fd_select + 1 + gid, 1);
    if (!fd) return std::nullopt;
    return *fd;
  }
  if (*format == 3) {
    auto ranges = read_u16(data, *fd_select + 1);
    if (!ranges) return std::nullopt;
    for (std::size_t i = 0; i < *ranges; ++i) {
      const std::size_t at = *fd_select + 3 + 3 * i;
      auto first = read_u16(data, at);
      auto fd = read_be(data, at + 2, 1);
      auto next = read_u16(data, at + 3);  // the next range's first glyph or the sentinel
      if (!first || !fd || !next) return std::nullopt;
      if (gid >= *first && gid < *next) return *fd;
    }
  }
  return std::nullopt;
}

std::optional<CffDict> CffFont::private_dict(const CffDict& dict) const {
  auto entry = dict.find(op_private);
  if (entry == dict.end() || entry->second.size() < 2) return std::nullopt;
  const double size = entry->second[0];
  const double offset = entry->second[1];
  if (size < 0 || offset < 0) return std::nullopt;
  auto bytes = slice(data, static_cast<std::uint64_t>(offset), static_cast<std::uint64_t>(size));
  if (!bytes) return std::nullopt;
  return cff_dict(*bytes);
}

bool is_cff_font(Bytes data) { return CffFont::parse(data).has_value(); }

CharstringWidth cff_charstring_width(Bytes charstring) {
  CharstringWidth result;
  std::vector<double> operands;
  std::size_t at = 0;
  while (at < charstring.size()) {
    const std::uint8_t byte = charstring[at];
    if (byte <= 31 && byte != 28) {
      result.has_operator = true;
      std::size_t takes = 0;
      bool odd_rule = false;
      switch (byte) {
        case 1:   // hstem
        case 3:   // vstem
        case 18:  // hstemhm
        case 23:  // vstemhm
        case 19:  // hintmask
        case 20:  // cntrmask
          odd_rule = true;
          break;
        case 21:  // rmoveto
          takes = 2;
          break;
        case 4:   // vmoveto
        case 22:  // hmoveto
          takes = 1;
          break;
        case 14:  // endchar: 0 or 4 (seac-like) operands
          odd_rule = false;
          takes = operands.size() >= 4 ? 4 : 0;
          break;
        default:
          return result;
      }
      const bool width = odd_rule ? operands.size() % 2 == 1 : operands.size() > takes;
      if (width && !operands.empty()) result.width_operand = operands.front();
      return result;
    }
    auto value = read_operand(charstring, at, false);
    if (!value) return CharstringWidth{};
    if (operands.size() < 48) operands.push_back(*value);
  }
  return CharstringWidth{};
}

std::optional<double> cff_cid_glyph_width(Bytes data, std::size_t gid) {
  auto font = CffFont::parse(data);
  if (!font || gid >= font->glyph_count()) return std::nullopt;
  const CffDict* dict = &font->top;
  if (font->cid_keyed) {
    auto fd = font->font_dict_of(gid);
    if (!fd || *fd >= font->font_dicts.size()) return std::nullopt;
    dict = &font->font_dicts[*fd];
  }
  auto private_dict = font->private_dict(*dict);
  if (!private_dict) return std::nullopt;
  auto number = [&](int op) {
    auto entry = private_dict->find(op);
    return entry != private_dict->end() && !entry->second.empty() ? entry->second[0] : 0.0;
  };
  CharstringWidth charstring = cff_charstring_width(font->charstrings.elements[gid]);
  if (!charstring.has_operator) return std::nullopt;
  const double width =
      charstring.width_operand ? number(op_nominal_width) + *charstring.width_operand : number(op_default_width);
  // A CID-keyed font commonly writes an identity matrix at the top and the
  // 1/1000 scale in its font DICT; the glyph space is their product.
  double scale = 0.001;
  auto top_matrix = font->top.find(op_font_matrix);
  const bool top_has_matrix = top_matrix != font->top.end() && !top_matrix->second.empty();
  if (top_has_matrix) scale = top_matrix->second[0];
  if (font->cid_keyed) {
    auto fd_matrix = dict->find(op_font_matrix);
    if (fd_matrix != dict->end() && !fd_matrix->second.empty()) {
      scale = top_has_matrix ? scale * fd_matrix->second[0] : fd_matrix->second[0];
    }
  }
  return width * scale * 1000.0;
}

}  // namespace vellox::font_programs
