// The raw scan index: keyword positions, indirect objects and streams, and
// the cross-reference revisions, all read from the input exactly as given.
//
// Cost: one pass for the keyword positions and one for objects and streams.
// The object pass jumps over each indexed object (stream data included, via
// the sorted endstream positions), so it touches only the bytes between
// objects. A value parse is limited to the bytes before the next endobj and
// retried on the whole input only when it ran into that window's end; the
// pass then continues where the parse stopped, so hostile unterminated
// constructs cannot make the pass quadratic.

#include <algorithm>
#include <array>
#include <bit>
#include <map>
#include <set>

#include "vellox_validation/syntax/lexer.hpp"

namespace vellox::syntax {

using namespace detail;

namespace {

// Parsed nodes the index keeps across all object values (about 12 MB of
// RawValue). Values parsed after that are re-parsed on demand by the syntax
// inspection, so memory stays bounded whatever the input holds.
constexpr std::size_t retained_node_budget = std::size_t{1} << 13;

std::uint64_t load_le64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

std::uint32_t load_le32(const std::uint8_t* p) {
  std::uint32_t v = 0;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

constexpr std::uint64_t prime_1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t prime_2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t prime_3 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t prime_4 = 0x85EBCA77C2B2AE63ULL;
constexpr std::uint64_t prime_5 = 0x27D4EB2F165667C5ULL;

std::uint64_t hash_round(std::uint64_t accumulator, std::uint64_t input) {
  accumulator += input * prime_2;
  return std::rotl(accumulator, 31) * prime_1;
}

std::uint64_t hash_merge(std::uint64_t hash, std::uint64_t lane) {
  hash ^= hash_round(0, lane);
  return hash * prime_1 + prime_4;
}

}  // namespace

// XXH64 with seed 0: several GB/s, so hashing every stream's raw bytes
// stays a small part of the scan.
std::uint64_t content_hash(Bytes bytes) {
  const std::uint8_t* p = bytes.data();
  const std::uint8_t* const end = p + bytes.size();
  std::uint64_t h;
  if (bytes.size() >= 32) {
    std::uint64_t v1 = prime_1 + prime_2, v2 = prime_2, v3 = 0, v4 = 0 - prime_1;
    for (; end - p >= 32; p += 32) {
      v1 = hash_round(v1, load_le64(p));
      v2 = hash_round(v2, load_le64(p + 8));
      v3 = hash_round(v3, load_le64(p + 16));
      v4 = hash_round(v4, load_le64(p + 24));
    }
    h = std::rotl(v1, 1) + std::rotl(v2, 7) + std::rotl(v3, 12) + std::rotl(v4, 18);
    h = hash_merge(hash_merge(hash_merge(hash_merge(h, v1), v2), v3), v4);
  } else {
    h = prime_5;
  }
  h += static_cast<std::uint64_t>(bytes.size());
  for (; end - p >= 8; p += 8) h = std::rotl(h ^ hash_round(0, load_le64(p)), 27) * prime_1 + prime_4;
  if (end - p >= 4) {
    h = std::rotl(h ^ (static_cast<std::uint64_t>(load_le32(p)) * prime_1), 23) * prime_2 + prime_3;
    p += 4;
  }
  for (; p < end; ++p) h = std::rotl(h ^ (*p * prime_5), 11) * prime_1;
  h ^= h >> 33;
  h *= prime_2;
  h ^= h >> 29;
  h *= prime_3;
  h ^= h >> 32;
  return h;
}

const std::map<std::uint64_t, std::vector<std::size_t>>& RawStreamIndex::by_content_hash(Bytes input) const {
  if (!by_content_hash_) {
    by_content_hash_.emplace();
    for (std::size_t slot = 0; slot < ranges.size(); ++slot) {
      const auto& range = ranges[slot];
      if (!range || range->second > input.size()) continue;
      (*by_content_hash_)[content_hash(input.subspan(range->first, range->second - range->first))].push_back(slot);
    }
  }
  return *by_content_hash_;
}

namespace {

RawKeywordPositions index_raw_keyword_positions(Bytes bytes) {
  RawKeywordPositions positions;
  const std::uint8_t* data = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t at = 0;
  while (at + 6 <= size) {
    const void* hit = std::memchr(data + at, 'e', size - at);
    if (!hit) break;
    at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - data);
    if (at + 6 > size) break;
    if (data[at + 1] == 'n' && data[at + 2] == 'd' && boundary_before(bytes, at)) {
      if (bytes_equal_at(bytes, at + 3, "obj") && is_pdf_boundary(bytes, at + 6)) {
        positions.endobj.push_back(at);
        at += 6;
        continue;
      }
      if (bytes_equal_at(bytes, at + 3, "stream") && is_pdf_boundary(bytes, at + 9)) {
        positions.endstream.push_back(at);
        at += 9;
        continue;
      }
    }
    ++at;
  }
  return positions;
}

class RawStreamIndexBuilder {
 public:
  RawStreamIndexBuilder(Bytes bytes, RawStreamIndex& index) : bytes_(bytes), index_(index) {}

  void push(const RawStreamLocation& location) {
    if (index_.by_start.contains(location.data_start)) return;
    std::optional<std::pair<std::size_t, std::size_t>> range;
    const std::size_t start = location.data_start;
    if (location.declared_length) {
      std::uint64_t room = std::numeric_limits<std::size_t>::max() - start;
      range.emplace(start, start + static_cast<std::size_t>(std::min<std::uint64_t>(*location.declared_length, room)));
    } else if (location.endstream) {
      std::size_t end = *location.endstream - eol_length_before(bytes_, *location.endstream);
      range.emplace(start, std::max(start, end));
    }
    index_.locations.push_back(location);
    index_.ranges.push_back(range);
    index_.by_start.emplace(start, location);
  }

  std::size_t size() const { return index_.locations.size(); }

 private:
  Bytes bytes_;
  RawStreamIndex& index_;
};

class ObjectIndexer {
 public:
  ObjectIndexer(Bytes bytes, const SafetyLimits& limits, RawScanIndex& index)
      : bytes_(bytes),
        limits_(limits),
        parse_limits_(scan_parse_limits(limits)),
        index_(index),
        streams_(bytes, index.streams),
        stream_cap_(parse_limits_.nodes) {}

  Result<void> run() {
    // Bytes at which the pass has to stop and look: line ends (an object
    // header starts a line) and 's' (a "stream" keyword outside objects).
    static constexpr auto stops = [] {
      std::array<bool, 256> t{};
      t['\r'] = t['\n'] = t['s'] = true;
      return t;
    }();
    const std::uint8_t* data = bytes_.data();
    const std::size_t size = bytes_.size();
    std::size_t pos = 0;
    bool line_start = true;
    while (pos < size) {
      if (line_start) {
        line_start = false;
        if (is_digit(data[pos])) {
          if (auto header = indirect_object_header(bytes_, pos)) {
            ++index_.object_header_count;
            if (index_.object_header_count > limits_.max_object_count) {
              // Past the limit only the count goes on, so that the error can
              // report it, and nothing more is kept.
              counting_only_ = true;
            }
            std::size_t next = counting_only_ ? header->end : index_indirect_object(pos, *header);
            pos = std::max(next, pos + 1);
            line_start = is_eol(data[pos - 1]);
            continue;
          }
        }
      }
      while (pos < size && !stops[data[pos]]) ++pos;
      if (pos >= size) break;
      if (data[pos] != 's') {
        ++pos;
        line_start = true;
        continue;
      }
      if (!counting_only_ && bounded_keyword_at(bytes_, pos, "stream")) {
        std::size_t next = index_orphan_stream(pos);
        pos = std::max(next, pos + 1);
        line_start = is_eol(data[pos - 1]);
        continue;
      }
      ++pos;
    }
    if (index_.object_header_count > limits_.max_object_count) {
      return std::unexpected(PdfError::too_many_objects(index_.object_header_count, limits_.max_object_count));
    }
    return {};
  }

 private:
  std::optional<std::size_t> next_endobj(std::size_t position) const {
    return first_at_or_after(index_.keyword_positions.endobj, position);
  }
  std::optional<std::size_t> next_endstream(std::size_t position) const {
    return first_at_or_after(index_.keyword_positions.endstream, position);
  }

  // Returns where the pass goes on: after the value, or after endstream for
  // a stream. Not after endobj: an object that lacks its endobj must not
  // hide the next object's header.
  std::size_t index_indirect_object(std::size_t header_offset, const ObjectHeader& header) {
    RawObjectLocation location;
    location.header_valid = header_spacing_valid(bytes_, header_offset, header);
    location.value_start = header.end;

    // Values are kept until the budget is spent; after that they are only
    // skimmed for their end and /Length.
    const bool build = retained_nodes_ < retained_node_budget;
    ObjectValue parsed = parse_object_value(bytes_, index_.keyword_positions, header.end, parse_limits_, build);
    std::size_t next = std::max(parsed.reached, header.end);
    if (!parsed.ok) {
      location.endobj = next_endobj(header.end);
      index_.objects.emplace_hint(index_.objects.end(), header_offset, std::move(location));
      return next;
    }

    ObjectExtent extent = object_extent(bytes_, index_.keyword_positions, parsed.declared_length, parsed.reached);
    if (extent.stream) {
      streams_.push(*extent.stream);
      location.stream = extent.stream;
      next = extent.end;
    }
    location.endobj = extent.endobj;

    if (parsed.value && retained_nodes_ + parsed.nodes <= retained_node_budget) {
      retained_nodes_ += parsed.nodes;
      location.value = std::make_unique<RawValue>(std::move(*parsed.value));
    } else {
      retained_nodes_ = retained_node_budget;
      location.value_dropped = true;
    }
    index_.objects.emplace_hint(index_.objects.end(), header_offset, std::move(location));
    return next;
  }

  // A "stream" keyword outside any indexed object.
  std::size_t index_orphan_stream(std::size_t keyword) {
    RawStreamLocation stream;
    stream.data_start = stream_data_start_after_keyword(bytes_, keyword + 6);
    stream.endstream = next_endstream(stream.data_start);
    if (!stream.endstream) return stream.data_start;
    // Hostile input can hold millions of tiny orphan streams; past the cap
    // they are stepped over without being indexed.
    if (streams_.size() < stream_cap_) streams_.push(stream);
    return *stream.endstream + 9;
  }

  Bytes bytes_;
  const SafetyLimits& limits_;
  ParseLimits parse_limits_;
  RawScanIndex& index_;
  RawStreamIndexBuilder streams_;
  std::size_t stream_cap_;
  std::size_t retained_nodes_ = 0;
  bool counting_only_ = false;
};

}  // namespace

namespace detail {

ParseLimits scan_parse_limits(const SafetyLimits& limits) {
  auto clamp = [](std::uint64_t v) {
    return static_cast<std::size_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::size_t>::max()));
  };
  return {clamp(limits.max_reference_depth), std::max<std::size_t>(clamp(limits.max_object_count), 1024)};
}

namespace {

std::optional<std::uint64_t> non_negative_length(__int128 value) {
  if (value < 0 || value > static_cast<__int128>(std::numeric_limits<std::uint64_t>::max())) return std::nullopt;
  return static_cast<std::uint64_t>(value);
}

std::optional<std::uint64_t> declared_length_of(const RawValue& value) {
  if (value.kind != RawValue::Kind::Dictionary) return std::nullopt;
  const RawValue* length = value.dictionary_value("Length");
  if (!length || length->kind != RawValue::Kind::Integer) return std::nullopt;
  return non_negative_length(length->integer);
}

ObjectValue parse_in(Bytes bytes, std::size_t start, const ParseLimits& limits, bool build) {
  RawParser parser(bytes, start, limits.depth, limits.nodes);
  ObjectValue result;
  if (build) {
    result.value = parser.parse_value(0);
    result.ok = result.value.has_value();
    if (result.value) result.declared_length = declared_length_of(*result.value);
  } else if (auto skimmed = parser.skim_value(0)) {
    result.ok = true;
    if (skimmed->kind == RawValue::Kind::Dictionary && skimmed->length) {
      result.declared_length = non_negative_length(*skimmed->length);
    }
  }
  result.reached = parser.position();
  result.nodes = parser.nodes();
  return result;
}

}  // namespace

ObjectValue parse_object_value(Bytes bytes, const RawKeywordPositions& keywords, std::size_t start,
                               const ParseLimits& limits, bool build) {
  std::size_t window_end = first_at_or_after(keywords.endobj, start).value_or(bytes.size());
  ObjectValue result = parse_in(bytes.first(window_end), start, limits, build);
  if (!result.ok && result.reached >= window_end && window_end < bytes.size()) {
    result = parse_in(bytes, start, limits, build);
  }
  return result;
}

ObjectExtent object_extent(Bytes bytes, const RawKeywordPositions& keywords,
                           std::optional<std::uint64_t> declared_length, std::size_t value_end) {
  ObjectExtent extent;
  extent.end = value_end;
  std::size_t after_value = skip_space_and_comments(bytes, value_end);
  if (bytes_equal_at(bytes, after_value, "stream") && is_pdf_boundary(bytes, after_value + 6)) {
    RawStreamLocation stream;
    stream.data_start = stream_data_start_after_keyword(bytes, after_value + 6);
    stream.endstream = first_at_or_after(keywords.endstream, stream.data_start);
    stream.declared_length = declared_length;
    // Data may itself hold the keyword (an embedded PDF file stored
    // unfiltered): an endstream right where the declared length ends, after
    // white space, is the stream's own.
    if (stream.declared_length && *stream.declared_length <= bytes.size() - stream.data_start) {
      std::size_t p = stream.data_start + static_cast<std::size_t>(*stream.declared_length);
      while (p < bytes.size() && is_white(bytes[p])) ++p;
      if (p != stream.endstream && bounded_keyword_at(bytes, p, "endstream")) stream.endstream = p;
    }
    extent.end = stream.endstream ? *stream.endstream + 9 : stream.data_start;
    extent.stream = stream;
  }
  extent.endobj = first_at_or_after(keywords.endobj, extent.end);
  return extent;
}

}  // namespace detail

namespace {

// ------------------------------------------------------------ revisions

bool is_xref_space(std::uint8_t b) { return b == 0 || b == '\t' || b == '\f' || b == ' '; }
// Separators inside a cross-reference entry line (NUL is not one).
bool is_entry_separator(std::uint8_t b) { return b == '\t' || b == '\f' || b == ' '; }

struct Line {
  std::size_t start;
  std::size_t end;   // before the EOL marker
  std::size_t next;  // after the EOL marker
};

Line line_at(Bytes bytes, std::size_t position) {
  const std::uint8_t* data = bytes.data();
  std::size_t end = position;
  while (end < bytes.size() && !is_eol(data[end])) ++end;
  return Line{position, end, end + eol_length_at(bytes, end)};
}

struct SubsectionHeader {
  std::uint64_t count = 0;
  bool compliant = false;
};

// "first count": two digit runs, the second ending exactly at the line end.
std::optional<SubsectionHeader> parse_subsection_header(Bytes bytes, const Line& line) {
  auto first = digit_run(bytes.first(line.end), line.start);
  if (!first) return std::nullopt;
  std::size_t p = first->end;
  while (p < line.end && !is_digit(bytes[p])) ++p;
  if (p == first->end) return std::nullopt;
  auto second = digit_run(bytes.first(line.end), p);
  if (!second || second->end != line.end) return std::nullopt;
  SubsectionHeader header;
  header.count = second->overflow ? std::numeric_limits<std::uint64_t>::max() : second->value;
  header.compliant = p == first->end + 1 && bytes[first->end] == ' ';
  return header;
}

bool xref_entry_is_normal(Bytes bytes, const Line& line) {
  std::size_t p = line.start;
  for (int field = 0; field < 3; ++field) {
    while (p < line.end && is_entry_separator(bytes[p])) ++p;
    std::size_t start = p;
    while (p < line.end && !is_entry_separator(bytes[p])) ++p;
    if (field == 2) return p - start == 1 && bytes[start] == 'n';
    if (p == start) return false;
  }
  return false;
}

std::optional<std::size_t> non_negative_entry(const RawValue& dictionary, std::string_view key) {
  const RawValue* value = dictionary.dictionary_value(key);
  return value ? integer(*value) : std::nullopt;
}

std::optional<Revision> parse_classic_section(Bytes bytes, std::size_t offset, const ParseLimits& limits) {
  Revision revision;
  revision.offset = offset;
  std::size_t p = offset + 4;
  int eols = 0;
  while (std::size_t length = eol_length_at(bytes, p)) {
    ++eols;
    p += length;
  }
  std::size_t spaces = p;
  while (p < bytes.size() && is_xref_space(bytes[p])) ++p;
  revision.eol_compliant = eols == 1 && p == spaces;

  std::optional<std::size_t> trailer_keyword;
  while (p < bytes.size()) {
    Line line = line_at(bytes, p);
    p = line.next;
    if (line.end == line.start) continue;
    if (bytes_equal_at(bytes, line.start, "trailer")) {
      trailer_keyword = line.start;
      break;
    }
    auto header = parse_subsection_header(bytes, line);
    if (!header) break;
    revision.spacing_compliant = revision.spacing_compliant && header->compliant;
    for (std::uint64_t read = 0; read < header->count && p < bytes.size();) {
      Line entry = line_at(bytes, p);
      if (entry.end == entry.start) {
        p = entry.next;
        continue;
      }
      if (bytes_equal_at(bytes, entry.start, "trailer")) break;
      p = entry.next;
      ++read;
      if (xref_entry_is_normal(bytes, entry)) ++revision.object_count;
    }
  }
  if (trailer_keyword) {
    RawParser parser(bytes, *trailer_keyword + 7, limits.depth, limits.nodes);
    parser.skip_space_and_comments();
    auto trailer = parser.parse_value(0);
    if (trailer && trailer->kind == RawValue::Kind::Dictionary) {
      revision.previous = non_negative_entry(*trailer, "Prev");
      revision.xref_stream = non_negative_entry(*trailer, "XRefStm");
      revision.trailer = std::move(trailer);
    }
  }
  return revision;
}

std::size_t xref_stream_object_count(const RawValue& dictionary) {
  const RawValue* index = dictionary.dictionary_value("Index");
  if (index && index->kind == RawValue::Kind::Array) {
    std::size_t total = 0;
    for (std::size_t i = 0; i + 1 < index->array.size(); i += 2) {
      auto first = integer(index->array[i]);
      auto count = integer(index->array[i + 1]);
      if (first && count) total = total > SIZE_MAX - *count ? SIZE_MAX : total + *count;
    }
    return total;
  }
  auto size = non_negative_entry(dictionary, "Size");
  return size && *size > 0 ? *size - 1 : 0;
}

std::optional<Revision> parse_xref_stream_dictionary(Bytes bytes, std::size_t offset, const ParseLimits& limits) {
  auto header = object_header_at(bytes, offset);
  if (!header) return std::nullopt;
  RawParser parser(bytes, header->end, limits.depth, limits.nodes);
  auto value = parser.parse_value(0);
  if (!value || value->kind != RawValue::Kind::Dictionary) return std::nullopt;
  const RawValue* type = value->dictionary_value("Type");
  if (!type || type->kind != RawValue::Kind::Name || type->name != "XRef") return std::nullopt;
  Revision revision;
  revision.offset = offset;
  revision.previous = non_negative_entry(*value, "Prev");
  revision.object_count = xref_stream_object_count(*value);
  revision.trailer = std::move(value);
  return revision;
}

std::optional<Revision> parse_revision(Bytes bytes, std::size_t offset, const ParseLimits& limits) {
  if (bytes_equal_at(bytes, offset, "xref")) return parse_classic_section(bytes, offset, limits);
  return parse_xref_stream_dictionary(bytes, offset, limits);
}

// Where the section that a startxref or /Prev offset points at begins. Many
// writers count the offset from the end of the previous line, so that it
// lands on the EOL (or other white space) just before `xref` or before the
// object header of a cross-reference stream; readers accept that, and so
// does the scan. The layout rules about the section itself (one EOL after
// `xref`, the subsection spacing) are judged from the section's keyword on.
class SectionStarts {
 public:
  explicit SectionStarts(Bytes bytes) : bytes_(bytes) {}

  std::size_t operator()(std::size_t offset) {
    // Runs already walked are remembered, so that many offsets into one long
    // run of white space cost one walk over it, not one each.
    auto next = runs_.upper_bound(offset);
    if (next != runs_.begin()) {
      auto run = std::prev(next);
      if (offset < run->second) return run->second;
    }
    std::size_t end = offset;
    while (end < bytes_.size() && is_white(bytes_[end])) {
      if (next != runs_.end() && end == next->first) {
        end = next->second;
        runs_.erase(next);
        break;
      }
      ++end;
    }
    if (end > offset) runs_.emplace(offset, end);
    return end;
  }

 private:
  Bytes bytes_;
  std::map<std::size_t, std::size_t> runs_;  // first offset of a walked run -> where the section starts
};

std::vector<Revision> inspect_revisions(Bytes bytes, const SafetyLimits& limits) {
  std::vector<Revision> revisions;
  auto start = final_startxref(bytes);
  if (!start || limits.max_xref_revisions == 0) return revisions;
  const ParseLimits parse_limits = scan_parse_limits(limits);
  std::vector<std::uint64_t> work{start->value};
  std::set<std::uint64_t> visited;
  SectionStarts section_start(bytes);
  while (!work.empty() && revisions.size() < limits.max_xref_revisions) {
    std::uint64_t offset = work.back();
    work.pop_back();
    // An offset past the input ("raw object offset is outside the input")
    // records nothing.
    if (offset >= bytes.size()) continue;
    std::size_t start = section_start(static_cast<std::size_t>(offset));
    if (!visited.insert(start).second) continue;
    auto revision = parse_revision(bytes, start, parse_limits);
    if (!revision) continue;
    if (revision->previous) work.push_back(*revision->previous);
    if (revision->xref_stream) work.push_back(*revision->xref_stream);
    revisions.push_back(std::move(*revision));
  }
  return revisions;
}

}  // namespace

Result<RawScanIndex> scan_raw_index(Bytes bytes, const SafetyLimits& limits) {
  if (bytes.size() > limits.max_input_size) {
    return std::unexpected(PdfError::input_too_large(bytes.size(), limits.max_input_size));
  }
  RawScanIndex index;
  index.keyword_positions = index_raw_keyword_positions(bytes);
  ObjectIndexer indexer(bytes, limits, index);
  if (auto indexed = indexer.run(); !indexed) return std::unexpected(indexed.error());
  index.revisions = inspect_revisions(bytes, limits);
  return index;
}

}  // namespace vellox::syntax
