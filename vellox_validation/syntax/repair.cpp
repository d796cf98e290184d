// The repaired copy for the object reader. Each step mends one kind of
// defect that the file-structure rules report but that would make the
// reader reject the file, rebuild its cross-reference table or misread
// objects. Every step but the header and startxref ones rewrites bytes in
// place, so that offsets stay valid; those two only touch bytes before all
// objects or after the last cross-reference section.

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "vellox_validation/syntax/lexer.hpp"

namespace vellox::syntax {

using namespace detail;

namespace {

// The bytes being repaired: a view of the input until the first repair
// writes, then a copy. Most files need no repair at all, and then no copy
// of the input is ever made.
class Buffer {
 public:
  explicit Buffer(Bytes original) : view_(original) {}

  // Reads give the byte; assignments copy the input on the first write that
  // changes anything.
  class Byte {
   public:
    Byte(Buffer& buffer, std::size_t index) : buffer_(buffer), index_(index) {}
    operator std::uint8_t() const { return buffer_.view_[index_]; }  // NOLINT: reads like a byte
    Byte& operator=(std::uint8_t value) {
      if (buffer_.view_[index_] != value) buffer_.own()[index_] = value;
      return *this;
    }

   private:
    Buffer& buffer_;
    std::size_t index_;
  };

  std::size_t size() const { return view_.size(); }
  const std::uint8_t* data() const { return view_.data(); }
  Bytes bytes() const { return view_; }
  std::uint8_t operator[](std::size_t index) const { return view_[index]; }
  Byte operator[](std::size_t index) { return Byte(*this, index); }

  void erase(std::size_t begin, std::size_t end) {
    auto& v = own();
    v.erase(v.begin() + static_cast<std::ptrdiff_t>(begin), v.begin() + static_cast<std::ptrdiff_t>(end));
    view_ = Bytes(v.data(), v.size());
  }
  void insert(std::size_t at, Bytes bytes) {
    std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());  // `bytes` may point into this buffer
    auto& v = own();
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(at), copy.begin(), copy.end());
    view_ = Bytes(v.data(), v.size());
  }

  bool changed() const { return copy_.has_value(); }
  std::vector<std::uint8_t> take() { return copy_ ? std::move(*copy_) : std::vector<std::uint8_t>(view_.begin(), view_.end()); }

 private:
  std::vector<std::uint8_t>& own() {
    if (!copy_) {
      copy_.emplace(view_.begin(), view_.end());
      view_ = Bytes(copy_->data(), copy_->size());
    }
    return *copy_;
  }

  Bytes view_;
  std::optional<std::vector<std::uint8_t>> copy_;
};

// Bounds for reading a trailer's /Prev; a trailer is a small dictionary.
constexpr std::size_t trailer_parse_depth = 128;
constexpr std::size_t trailer_parse_nodes = 0x8000;

Bytes view(const Buffer& buffer) { return buffer.bytes(); }

// Writes `value` into the digit field [start, end) with leading zeros;
// false when it does not fit.
bool write_digits(Buffer& out, std::size_t start, std::size_t end, std::uint64_t value) {
  for (std::size_t i = end; i > start; --i) {
    out[i - 1] = static_cast<std::uint8_t>('0' + value % 10);
    value /= 10;
  }
  return value == 0;
}

// Bytes before the first "%PDF-" are dropped; a version whose major digit
// is missing reads as 1.x; a header line padded with blanks gets its EOL at
// offset 8. Returns the number of bytes removed.
std::size_t repair_header_syntax(Buffer& out) {
  auto header = find_first(view(out), "%PDF-", 0);
  if (!header) return 0;
  std::size_t removed = *header;
  if (removed > 0) out.erase(0, removed);
  if (out.size() >= 8 && out[6] == '.' && is_digit(out[7]) && !is_digit(out[5])) out[5] = '1';
  if (out.size() > 9 && (out[8] == ' ' || out[8] == '\t')) {
    std::size_t q = 8;
    while (q < out.size() && (out[q] == ' ' || out[q] == '\t' || out[q] == '\r')) ++q;
    if (q == out.size() || out[q] == '\n') out[8] = '\n';
  }
  return removed;
}

// Something a cross-reference offset can point at: a classic section or an
// indirect object (a cross-reference stream).
bool is_section_start(Bytes bytes, std::uint64_t offset) {
  if (offset >= bytes.size()) return false;
  auto at = static_cast<std::size_t>(offset);
  return bytes_equal_at(bytes, at, "xref") || object_header_at(bytes, at).has_value();
}

// An offset written for the input with its leading junk, when only the
// shifted value points at a section.
std::optional<std::uint64_t> shifted_section_offset(Bytes bytes, std::uint64_t value, std::size_t removed) {
  if (removed == 0 || is_section_start(bytes, value) || value < removed) return std::nullopt;
  if (!is_section_start(bytes, value - removed)) return std::nullopt;
  return value - removed;
}

void repair_offsets_for_header(Buffer& out, std::size_t removed) {
  if (removed == 0) return;
  auto startxref = final_startxref(view(out));
  if (!startxref) return;
  if (auto shifted = shifted_section_offset(view(out), startxref->value, removed)) {
    write_digits(out, startxref->digits_start, startxref->digits_end, *shifted);
  }
}

// "startxref", one EOL, the offset, one EOL, "%%EOF": readers look for the
// offset on the line after the keyword.
void repair_startxref_whitespace(Buffer& out) {
  auto startxref = final_startxref(view(out));
  if (!startxref) return;
  auto eof = find_last(view(out), "%%EOF", out.size());
  if (!eof || *eof < startxref->digits_end) return;
  for (std::size_t p = startxref->digits_end; p < *eof; ++p) {
    if (!is_white(out[p])) return;
  }
  std::size_t before = startxref->digits_start - (startxref->keyword + 9);
  std::size_t after = *eof - startxref->digits_end;
  bool regular = eol_length_at(view(out), startxref->keyword + 9) == before && before > 0 &&
                 eol_length_at(view(out), startxref->digits_end) == after && after > 0;
  if (regular) return;
  std::vector<std::uint8_t> tail;
  tail.push_back('\n');
  tail.insert(tail.end(), out.data() + startxref->digits_start, out.data() + startxref->digits_end);
  tail.push_back('\n');
  out.erase(startxref->keyword + 9, *eof);
  out.insert(startxref->keyword + 9, tail);
}

// Finds bounded keywords forward from positions that only grow, reusing the
// last answer, so that repeated look-ups over the file stay linear.
class ForwardFinder {
 public:
  ForwardFinder(Bytes bytes, std::string_view keyword) : bytes_(bytes), keyword_(keyword) {}

  std::optional<std::size_t> next(std::size_t from) {
    if (searched_ && searched_from_ <= from && (!found_ || *found_ >= from)) return found_;
    found_.reset();
    std::string_view text(reinterpret_cast<const char*>(bytes_.data()), bytes_.size());
    for (std::size_t at = from; at < bytes_.size();) {
      std::size_t hit = text.find(keyword_, at);
      if (hit == std::string_view::npos) break;
      if (bounded_keyword_at(bytes_, hit, keyword_)) {
        found_ = hit;
        break;
      }
      at = hit + 1;
    }
    searched_ = true;
    searched_from_ = from;
    return found_;
  }

 private:
  Bytes bytes_;
  std::string_view keyword_;
  bool searched_ = false;
  std::size_t searched_from_ = 0;
  std::optional<std::size_t> found_;
};

bool follows_dictionary(Bytes bytes, std::size_t keyword) {
  std::size_t p = keyword;
  while (p > 0 && is_white(bytes[p - 1])) --p;
  return p >= 2 && bytes[p - 1] == '>' && bytes[p - 2] == '>';
}

// Every indirect-object header of the file, stepping over stream data.
std::map<std::pair<std::uint32_t, std::uint16_t>, std::vector<std::size_t>> all_object_headers(Bytes bytes) {
  std::map<std::pair<std::uint32_t, std::uint16_t>, std::vector<std::size_t>> headers;
  ForwardFinder endobj(bytes, "endobj");
  ForwardFinder stream(bytes, "stream");
  ForwardFinder endstream(bytes, "endstream");
  std::size_t pos = 0;
  const std::size_t size = bytes.size();
  while (pos < size) {
    if (auto header = indirect_object_header(bytes, pos)) {
      headers[{header->number, header->generation}].push_back(pos);
      // stream_end_after_object: the object ends at endobj, or at the
      // endstream of its stream when "stream" comes first.
      auto end = endobj.next(header->end);
      auto data = stream.next(header->end);
      // Stream data follows the dictionary's ">>"; the word elsewhere (in a
      // string, say) does not start stream data.
      while (data && (!end || *data < *end) && !follows_dictionary(bytes, *data)) data = stream.next(*data + 1);
      std::size_t next = header->end;
      if (data && (!end || *data < *end)) {
        auto close = endstream.next(*data + 6);
        next = close ? *close + 9 : size;
      } else if (end) {
        next = *end + 6;
      }
      pos = std::max(next, pos + 1);
      if (!is_eol(bytes[pos - 1])) {
        while (pos < size && !is_eol(bytes[pos])) ++pos;
      }
      continue;
    }
    while (pos < size && !is_eol(bytes[pos])) ++pos;
    while (pos < size && is_eol(bytes[pos])) ++pos;
  }
  return headers;
}

bool is_standard_entry_ending(std::uint8_t a, std::uint8_t b) {
  return (a == ' ' && (b == '\r' || b == '\n')) || (a == '\r' && b == '\n');
}

// "oooooooooo ggggg n": ten digits, five digits and the type byte.
bool entry_at(Bytes bytes, std::size_t p) {
  if (p + 18 > bytes.size()) return false;
  for (std::size_t i = 0; i < 10; ++i) {
    if (!is_digit(bytes[p + i])) return false;
  }
  if (bytes[p + 10] != ' ') return false;
  for (std::size_t i = 11; i < 16; ++i) {
    if (!is_digit(bytes[p + i])) return false;
  }
  return bytes[p + 16] == ' ' && (bytes[p + 17] == 'n' || bytes[p + 17] == 'f');
}

std::uint64_t digits_value(Bytes bytes, std::size_t start, std::size_t count) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < count; ++i) v = v * 10 + (bytes[start + i] - '0');
  return v;
}

struct XrefRepair {
  Buffer& out;
  std::size_t removed;
  std::optional<std::map<std::pair<std::uint32_t, std::uint16_t>, std::vector<std::size_t>>> headers;

  bool entry_points_at(std::uint64_t offset, std::uint64_t number, std::uint64_t generation) {
    if (offset >= out.size()) return false;
    auto header = object_header_at(view(out), static_cast<std::size_t>(offset));
    return header && header->number == number && header->generation == generation;
  }

  // repair_xref_offsets: an in-use entry that does not point at its object.
  void fix_entry_offset(std::size_t entry, std::uint64_t number, std::uint64_t generation, std::size_t section) {
    std::uint64_t offset = digits_value(view(out), entry, 10);
    if (entry_points_at(offset, number, generation)) return;
    if (removed > 0 && offset >= removed && entry_points_at(offset - removed, number, generation)) {
      write_digits(out, entry, entry + 10, offset - removed);
      return;
    }
    if (number > UINT32_MAX || generation > UINT16_MAX) return;
    if (!headers) headers = all_object_headers(view(out));
    auto it = headers->find({static_cast<std::uint32_t>(number), static_cast<std::uint16_t>(generation)});
    if (it == headers->end()) return;
    // The last definition before this section belongs to its revision.
    std::size_t chosen = it->second.back();
    for (std::size_t candidate : it->second) {
      if (candidate < section) chosen = candidate;
    }
    write_digits(out, entry, entry + 10, chosen);
  }

  // One classic section; returns its /Prev offset.
  std::optional<std::uint64_t> repair_section(std::size_t offset) {
    Bytes bytes = view(out);
    std::size_t p = offset + 4;
    while (p < out.size() && is_white(out[p])) ++p;
    while (p < out.size() && is_digit(out[p])) {
      // Subsection header: "first count". repair_xref_syntax: separators
      // that are not white space become spaces.
      auto first = digit_run(bytes, p);
      std::size_t q = first->end;
      while (q < out.size() && !is_digit(out[q]) && !is_eol(out[q])) ++q;
      auto count = digit_run(bytes, q);
      if (!count || first->overflow || count->overflow) return std::nullopt;
      for (std::size_t i = first->end; i < q; ++i) {
        if (!is_white(out[i])) out[i] = ' ';
      }
      p = count->end;
      while (p < out.size() && !is_eol(out[p])) ++p;
      while (p < out.size() && is_white(out[p])) ++p;
      for (std::uint64_t i = 0; i < count->value && entry_at(bytes, p); ++i) {
        // repair_xref_entry_eols: a 20-byte entry ends in two white-space
        // bytes; only SP CR, SP LF and CR LF are standard (ISO 32000-1
        // 7.5.4).
        if (p + 20 <= out.size() && is_white(out[p + 18]) && is_white(out[p + 19]) &&
            !is_standard_entry_ending(out[p + 18], out[p + 19])) {
          out[p + 18] = ' ';
          out[p + 19] = '\n';
        }
        if (out[p + 17] == 'n') {
          fix_entry_offset(p, first->value + i, digits_value(bytes, p + 11, 5), offset);
        }
        p += 18;
        while (p < out.size() && is_white(out[p])) ++p;
      }
    }
    if (!bytes_equal_at(bytes, p, "trailer")) return std::nullopt;
    RawParser parser(bytes, p + 7, trailer_parse_depth, trailer_parse_nodes);
    std::size_t start = p + 7;
    auto trailer = parser.parse_value(0);
    if (!trailer) return std::nullopt;
    const RawValue* prev = trailer->dictionary_value("Prev");
    if (!prev || !integer(*prev)) return std::nullopt;
    std::uint64_t value = *integer(*prev);
    if (auto shifted = shifted_section_offset(bytes, value, removed)) {
      // Rewrite the /Prev digits of this trailer in place.
      std::string_view text(reinterpret_cast<const char*>(out.data() + start), parser.position() - start);
      std::size_t key = text.rfind("/Prev");
      if (key != std::string_view::npos) {
        std::size_t d = start + key + 5;
        while (d < out.size() && is_white(out[d])) ++d;
        if (auto digits = digit_run(bytes, d)) write_digits(out, d, digits->end, *shifted);
      }
      return *shifted;
    }
    return value;
  }
};

void repair_xref_sections(Buffer& out, std::size_t removed) {
  auto startxref = final_startxref(view(out));
  if (!startxref) return;
  XrefRepair repair{out, removed, std::nullopt};
  std::set<std::uint64_t> visited;
  std::optional<std::uint64_t> offset = startxref->value;
  while (offset && *offset < out.size() && visited.insert(*offset).second) {
    if (!bytes_equal_at(view(out), static_cast<std::size_t>(*offset), "xref")) break;
    offset = repair.repair_section(static_cast<std::size_t>(*offset));
  }
}

// repair_hex_strings: a hexadecimal string with bytes that are not hex
// digits gets '0' for each of them, which is how the scan decodes them. The
// lexical walk skips comments, literal strings and stream data.
void repair_hex_strings(Buffer& out) {
  static constexpr auto stops = [] {
    std::array<bool, 256> t{};
    t['('] = t['%'] = t['<'] = t['s'] = true;
    return t;
  }();
  Bytes bytes = view(out);
  const std::size_t size = out.size();
  ForwardFinder endstream(bytes, "endstream");
  std::size_t p = 0;
  while (p < size) {
    while (p < size && !stops[out[p]]) ++p;
    if (p >= size) break;
    switch (out[p]) {
      case '%':
        while (p < size && !is_eol(out[p])) ++p;
        break;
      case '(': {
        std::size_t nesting = 0;
        while (p < size) {
          std::uint8_t b = out[p++];
          if (b == '\\') {
            ++p;
          } else if (b == '(') {
            ++nesting;
          } else if (b == ')' && --nesting == 0) {
            break;
          }
        }
        break;
      }
      case '<': {
        if (p + 1 < size && out[p + 1] == '<') {
          p += 2;
          break;
        }
        const void* close = std::memchr(out.data() + p + 1, '>', size - p - 1);
        if (!close) return;
        std::size_t end = static_cast<std::size_t>(static_cast<const std::uint8_t*>(close) - out.data());
        for (std::size_t i = p + 1; i < end; ++i) {
          if (!is_white(out[i]) && !is_hex(out[i])) out[i] = '0';
        }
        p = end + 1;
        break;
      }
      default:  // 's'
        if (bounded_keyword_at(bytes, p, "stream")) {
          auto close = endstream.next(p + 6);
          if (!close) return;
          p = *close + 9;
        } else {
          ++p;
        }
    }
  }
}

}  // namespace

bool header_is_offset(Bytes bytes) {
  auto header = find_first(bytes, "%PDF-", 0);
  return header && *header > 0;
}

namespace {
Buffer repaired(Bytes bytes) {
  Buffer out(bytes);
  std::size_t removed = repair_header_syntax(out);
  repair_offsets_for_header(out, removed);
  repair_startxref_whitespace(out);
  repair_xref_sections(out, removed);
  repair_hex_strings(out);
  return out;
}
}  // namespace

std::vector<std::uint8_t> repair_for_reader(Bytes bytes) { return repaired(bytes).take(); }

std::optional<std::vector<std::uint8_t>> repair_for_reader_if_needed(Bytes bytes) {
  Buffer out = repaired(bytes);
  if (!out.changed()) return std::nullopt;
  return out.take();
}

}  // namespace vellox::syntax
