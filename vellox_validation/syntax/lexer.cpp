/*
 * Byte-level scanning helpers over Bytes: whitespace and delimiter tests, bounded keyword search,
 * skipping whitespace and comments, decimal digit runs with overflow tracking, parsing of "N G
 * obj" headers, and finding the last %%EOF and its startxref. All positions are byte offsets, and
 * a helper reports no match by returning nullopt rather than failing. object_header_at is built on
 * digit_run and skip_space_and_comments, and final_startxref is built on find_last and digit_run.
 */
#include "vellox_validation/syntax/lexer.hpp"

#include <algorithm>
#include <limits>

namespace vellox::syntax {

bool is_pdf_whitespace(std::uint8_t byte) { return detail::is_white(byte); }
bool is_pdf_delimiter(std::uint8_t byte) { return detail::is_delimiter(byte); }
// A position past the end counts as a boundary, so a keyword that ends the file is still bounded.
bool is_pdf_boundary(Bytes bytes, std::size_t position) {
  return position >= bytes.size() || detail::is_boundary_byte(bytes[position]);
}

bool bounded_keyword_at(Bytes bytes, std::size_t position, std::string_view keyword) {
  return detail::bytes_equal_at(bytes, position, keyword) && detail::boundary_before(bytes, position) &&
         is_pdf_boundary(bytes, position + keyword.size());
}

// Always looks for "endstream" in [start, end). A hit embedded in a longer token is skipped, and
// the search resumes one byte later.
std::optional<std::size_t> find_bounded_keyword(Bytes bytes, std::size_t start, std::size_t end) {
  static constexpr std::string_view keyword = "endstream";
  end = std::min(end, bytes.size());
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), end);
  for (std::size_t at = start; at < end;) {
    at = text.find(keyword, at);
    if (at == std::string_view::npos) return std::nullopt;
    if (bounded_keyword_at(bytes, at, keyword)) return at;
    ++at;
  }
  return std::nullopt;
}

namespace detail {

std::size_t skip_space_and_comments(Bytes bytes, std::size_t position) {
  const std::size_t size = bytes.size();
  while (position < size) {
    std::uint8_t b = bytes[position];
    if (is_white(b)) {
      ++position;
    } else if (b == '%') {
      while (position < size && !is_eol(bytes[position])) ++position;
    } else {
      break;
    }
  }
  return position;
}

std::optional<DigitRun> digit_run(Bytes bytes, std::size_t position) {
  DigitRun run;
  std::size_t p = position;
  constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  while (p < bytes.size() && is_digit(bytes[p])) {
    std::uint64_t digit = bytes[p] - '0';
    // Checks before multiplying. Once the value would pass UINT64_MAX, it stays frozen while the
    // remaining digits are still consumed, so end always lands after the whole run.
    if (run.value > (max - digit) / 10) run.overflow = true;
    if (!run.overflow) run.value = run.value * 10 + digit;
    ++p;
  }
  if (p == position) return std::nullopt;
  run.end = p;
  return run;
}

// The object number must fit in 32 bits and the generation in 16 bits. Each token must be
// separated from the next by at least one whitespace or comment, and "obj" must end at a boundary.
// "12 0 obj" parses with end at position+8 and single_spaced true, while "12  0 obj" gives
// single_spaced false.
std::optional<ObjectHeader> object_header_at(Bytes bytes, std::size_t position) {
  auto number = digit_run(bytes, position);
  if (!number || number->overflow || number->value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  std::size_t gen_start = skip_space_and_comments(bytes, number->end);
  if (gen_start == number->end) return std::nullopt;
  auto generation = digit_run(bytes, gen_start);
  if (!generation || generation->overflow || generation->value > std::numeric_limits<std::uint16_t>::max()) {
    return std::nullopt;
  }
  std::size_t obj = skip_space_and_comments(bytes, generation->end);
  if (obj == generation->end || !bytes_equal_at(bytes, obj, "obj") || !is_pdf_boundary(bytes, obj + 3)) {
    return std::nullopt;
  }
  ObjectHeader header;
  header.number = static_cast<std::uint32_t>(number->value);
  header.generation = static_cast<std::uint16_t>(generation->value);
  header.end = obj + 3;
  header.single_spaced = gen_start == number->end + 1 && is_white(bytes[number->end]) &&
                         obj == generation->end + 1 && is_white(bytes[generation->end]);
  return header;
}

std::optional<ObjectHeader> indirect_object_header(Bytes bytes, std::size_t position) {
  if (position >= bytes.size() || !is_digit(bytes[position])) return std::nullopt;
  auto header = object_header_at(bytes, position);
  if (!header) return std::nullopt;
  std::size_t p = header->end;
  while (p < bytes.size() && is_white(bytes[p]) && !is_eol(bytes[p])) ++p;
  if (p < bytes.size() && bytes[p] == '%') {
    while (p < bytes.size() && !is_eol(bytes[p])) ++p;
  }
  if (p < bytes.size() && !is_eol(bytes[p])) return std::nullopt;
  return header;
}

bool header_spacing_valid(Bytes bytes, std::size_t position, const ObjectHeader& header) {
  // The header must begin a line: either at offset 0 or right after an end-of-line byte.
  bool at_line_start = position == 0 || (position <= bytes.size() && is_eol(bytes[position - 1]));
  return at_line_start && header.single_spaced && eol_length_at(bytes, header.end) > 0;
}

// Skips spaces and tabs after the stream keyword, then one end-of-line, and returns where the data
// begins.
std::size_t stream_data_start_after_keyword(Bytes bytes, std::size_t position) {
  while (position < bytes.size() && (bytes[position] == ' ' || bytes[position] == '\t')) ++position;
  return position + eol_length_at(bytes, position);
}

std::optional<std::size_t> first_at_or_after(const std::vector<std::size_t>& positions, std::size_t position) {
  // positions must be sorted ascending for the binary search to be correct.
  auto it = std::lower_bound(positions.begin(), positions.end(), position);
  if (it == positions.end()) return std::nullopt;
  return *it;
}

std::optional<std::size_t> find_last(Bytes bytes, std::string_view needle, std::size_t end) {
  end = std::min(end, bytes.size());
  // Only matches that lie wholly before end are found, and the last of them is returned.
  if (end < needle.size()) return std::nullopt;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), end);
  std::size_t at = text.rfind(needle);
  if (at == std::string_view::npos) return std::nullopt;
  return at;
}

std::optional<std::size_t> find_first(Bytes bytes, std::string_view needle, std::size_t start) {
  if (start >= bytes.size()) return std::nullopt;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::size_t at = text.find(needle, start);
  if (at == std::string_view::npos) return std::nullopt;
  return at;
}

std::optional<StartXref> final_startxref(Bytes bytes) {
  auto eof = find_last(bytes, "%%EOF", bytes.size());
  if (!eof) return std::nullopt;
  // The search stops at the %%EOF, so startxref must come before it. The 9 added below is the
  // keyword's length.
  auto keyword = find_last(bytes, "startxref", *eof);
  if (!keyword) return std::nullopt;
  std::size_t p = *keyword + 9;
  while (p < bytes.size() && is_white(bytes[p])) ++p;
  auto digits = digit_run(bytes, p);
  if (!digits || digits->overflow) return std::nullopt;
  // Returns the keyword offset, the digit start and end, and the parsed offset value.
  return StartXref{*keyword, p, digits->end, digits->value};
}

}  // namespace detail
}  // namespace vellox::syntax
