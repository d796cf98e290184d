#include "vellox_validation/fonts/programs/cff.hpp"

#include <cmath>
#include <string>

#include "vellox_validation/core/text.hpp"

namespace vellox::font_programs {

namespace {

constexpr int op_charset = 15;
constexpr int op_encoding = 16;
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
  if (!font) return std::nullopt;
  return cff_cid_glyph_width(*font, gid);
}

std::optional<double> cff_cid_glyph_width(const CffFont& parsed, std::size_t gid) {
  const CffFont* font = &parsed;
  if (gid >= font->glyph_count()) return std::nullopt;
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

namespace {

constexpr std::size_t max_cff_glyphs = 65536;

std::optional<std::size_t> dict_offset(const CffDict& dict, int op, std::size_t fallback) {
  auto entry = dict.find(op);
  if (entry == dict.end() || entry->second.empty()) return fallback;
  const double value = entry->second[0];
  if (value < 0 || value > 4294967295.0) return std::nullopt;
  return static_cast<std::size_t>(value);
}

// The charset value (string id, or CID) of every glyph; glyph 0 is .notdef.
// Nothing for the Expert charsets (not used by embedded fonts in practice)
// or an unreadable one.
std::optional<std::vector<std::uint16_t>> read_charset(const CffFont& font) {
  const std::size_t glyphs = font.glyph_count();
  auto offset = dict_offset(font.top, op_charset, 0);
  if (!offset) return std::nullopt;
  std::vector<std::uint16_t> values;
  values.reserve(glyphs);
  values.push_back(0);
  if (*offset == 0) {  // ISOAdobe: glyph i is string id i
    for (std::size_t gid = 1; gid < glyphs && gid <= 228; ++gid) values.push_back(static_cast<std::uint16_t>(gid));
    values.resize(glyphs, 0);
    return values;
  }
  if (*offset <= 2) return std::nullopt;
  auto format = read_be(font.data, *offset, 1);
  if (!format) return std::nullopt;
  std::size_t at = *offset + 1;
  if (*format == 0) {
    while (values.size() < glyphs) {
      auto value = read_u16(font.data, at);
      if (!value) return std::nullopt;
      values.push_back(*value);
      at += 2;
    }
    return values;
  }
  if (*format != 1 && *format != 2) return std::nullopt;
  const std::size_t left_size = *format == 1 ? 1 : 2;
  while (values.size() < glyphs) {
    auto first = read_u16(font.data, at);
    auto left = read_be(font.data, at + 2, left_size);
    if (!first || !left) return std::nullopt;
    at += 2 + left_size;
    for (std::uint32_t i = 0; i <= *left && values.size() < glyphs; ++i) {
      values.push_back(static_cast<std::uint16_t>(*first + i));
    }
  }
  return values;
}

std::optional<std::string> string_of(const CffFont& font, std::uint16_t sid) {
  if (sid < 391) return std::string(cff_standard_strings()[sid]);
  const std::size_t index = sid - 391;
  if (index >= font.strings.elements.size()) return std::nullopt;
  Bytes element = font.strings.elements[index];
  std::string name(reinterpret_cast<const char*>(element.data()), element.size());
  if (!is_valid_utf8(name)) return std::nullopt;
  return name;
}

}  // namespace

std::optional<ParsedCffProgram> ParsedCffProgram::parse(Bytes data) {
  auto font = CffFont::parse(data);
  if (!font || font->glyph_count() > max_cff_glyphs) return std::nullopt;
  ParsedCffProgram program;
  const std::size_t glyphs = font->glyph_count();
  program.glyph_names.resize(glyphs);
  auto charset = read_charset(*font);
  std::unordered_map<std::uint16_t, std::uint16_t> glyph_by_sid;
  if (charset) {
    for (std::size_t gid = 0; gid < glyphs; ++gid) {
      const std::uint16_t value = (*charset)[gid];
      if (font->cid_keyed) {
        program.glyph_by_cid.emplace(value, static_cast<std::uint16_t>(gid));
        continue;
      }
      glyph_by_sid.emplace(value, static_cast<std::uint16_t>(gid));
      if (auto name = string_of(*font, value)) {
        program.glyph_by_name.emplace(*name, static_cast<std::uint16_t>(gid));
        program.glyph_names[gid] = std::move(name);
      }
    }
  }
  if (font->cid_keyed) return program;

  auto through_charset = [&](std::uint16_t sid) -> std::optional<std::uint16_t> {
    if (sid == 0) return std::nullopt;
    auto found = glyph_by_sid.find(sid);
    if (found == glyph_by_sid.end()) return std::nullopt;
    return found->second;
  };
  auto offset = dict_offset(font->top, op_encoding, 0);
  if (offset && *offset > 1) {
    // A custom encoding: codes given for glyphs 1, 2, ... (format 0) or by
    // ranges (format 1), then supplements code -> string id (high bit).
    auto format = read_be(data, *offset, 1);
    std::size_t at = *offset + 1;
    if (format && (*format & 0x7F) <= 1) {
      auto count = read_be(data, at, 1);
      ++at;
      std::size_t gid = 1;
      if (count && (*format & 0x7F) == 0) {
        for (std::uint32_t i = 0; i < *count; ++i, ++gid) {
          auto code = read_be(data, at + i, 1);
          if (!code) break;
          if (gid < glyphs) program.glyph_by_byte[*code] = static_cast<std::uint16_t>(gid);
        }
        at += *count;
      } else if (count) {
        for (std::uint32_t i = 0; i < *count; ++i) {
          auto first = read_be(data, at + 2 * i, 1);
          auto left = read_be(data, at + 2 * i + 1, 1);
          if (!first || !left) break;
          for (std::uint32_t k = 0; k <= *left && *first + k < 256; ++k, ++gid) {
            if (gid < glyphs) program.glyph_by_byte[*first + k] = static_cast<std::uint16_t>(gid);
          }
        }
        at += 2 * static_cast<std::size_t>(*count);
      }
      if (*format & 0x80) {
        auto supplements = read_be(data, at, 1);
        for (std::uint32_t i = 0; supplements && i < *supplements; ++i) {
          auto code = read_be(data, at + 1 + 3 * i, 1);
          auto sid = read_u16(data, at + 2 + 3 * i);
          if (!code || !sid) break;
          if (auto gid_of = through_charset(*sid)) program.glyph_by_byte[*code] = *gid_of;
        }
      }
    }
  } else if (offset && *offset == 0) {
    for (std::size_t code = 0; code < 256; ++code) {
      program.glyph_by_byte[code] = through_charset(cff_standard_encoding()[code]);
    }
  }
  // Codes the encoding leaves open fall back to the Standard encoding.
  for (std::size_t code = 0; code < 256; ++code) {
    if (!program.glyph_by_byte[code]) program.glyph_by_byte[code] = through_charset(cff_standard_encoding()[code]);
  }
  return program;
}

}  // namespace vellox::font_programs
