// The adapter over qpdf. Every qpdf call is made here, inside try/catch:
// qpdf reports damage through exceptions and, for objects it parses lazily,
// may throw long after the document was opened.

#include "vellox_validation/reader/reader.hpp"

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/Constants.h>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <new>

#include "vellox_validation/core/pdf_text.hpp"

namespace vellox::reader {

static_assert(sizeof(QPDFObjectHandle) <= 16 && alignof(QPDFObjectHandle) <= 8,
              "Object's inline storage must hold a QPDFObjectHandle");

namespace {
// Documents with at most this many objects are kept whole by the reader
// (each kept object costs it about 2.5 KB, so this bounds that at ~20 MB).
constexpr std::size_t keep_everything_below = 8192;
}  // namespace

struct ObjectAccess {
  static QPDFObjectHandle& handle(Object& o) { return *std::launder(reinterpret_cast<QPDFObjectHandle*>(o.storage_)); }
  static const QPDFObjectHandle& handle(const Object& o) {
    return *std::launder(reinterpret_cast<const QPDFObjectHandle*>(o.storage_));
  }
  static Object make(QPDFObjectHandle h, bool dereferenced, std::optional<PdfObjectId> table_id = std::nullopt) {
    Object o;
    handle(o) = std::move(h);
    o.dereferenced_ = dereferenced;
    o.table_id_ = table_id;
    return o;
  }
};

namespace {

QPDFObjectHandle& H(Object& o) { return ObjectAccess::handle(o); }
QPDFObjectHandle& H(const Object& o) {
  // qpdf's accessors are non-const even when they only read.
  return const_cast<QPDFObjectHandle&>(ObjectAccess::handle(o));
}

// qpdf destroys documents with shared process-wide bookkeeping that is not
// safe to run on two threads at once; everything else is per document.
std::mutex& destruction_mutex() {
  static std::mutex m;
  return m;
}

std::string reader_message(const QPDFExc& e) {
  std::string message = e.getMessageDetail();
  if (!e.getObject().empty()) message += " (" + e.getObject() + ")";
  if (e.getFilePosition() > 0) message += " at offset " + std::to_string(e.getFilePosition());
  return message;
}

// Thrown by the counting pipeline. Deliberately not a std::exception: qpdf
// turns std::exception from a pipeline into a warning and a "corrupt data"
// result, while this one must come back to us as the limit it is.
struct DecodeLimitExceeded {};

class CountingPipeline final : public Pipeline {
 public:
  CountingPipeline(std::vector<std::uint8_t>& out, std::uint64_t limit)
      : Pipeline("vellox-bounded-decode", nullptr), out_(out), limit_(limit) {}

  void write(unsigned char const* data, size_t len) override {
    if (len > limit_ - out_.size()) {
      exceeded = true;
      throw DecodeLimitExceeded{};
    }
    out_.insert(out_.end(), data, data + len);
  }
  void finish() override {}

  bool exceeded = false;

 private:
  std::vector<std::uint8_t>& out_;
  std::uint64_t limit_;
};

qpdf_stream_decode_level_e to_qpdf(DecodeLevel level) {
  switch (level) {
    case DecodeLevel::Generalized: return qpdf_dl_generalized;
    case DecodeLevel::Specialized: return qpdf_dl_specialized;
    case DecodeLevel::All: return qpdf_dl_all;
  }
  return qpdf_dl_specialized;
}

ObjectKind kind_of(qpdf_object_type_e type) {
  switch (type) {
    case ::ot_null: return ObjectKind::Null;
    case ::ot_boolean: return ObjectKind::Boolean;
    case ::ot_integer: return ObjectKind::Integer;
    case ::ot_real: return ObjectKind::Real;
    case ::ot_string: return ObjectKind::String;
    case ::ot_name: return ObjectKind::Name;
    case ::ot_array: return ObjectKind::Array;
    case ::ot_dictionary: return ObjectKind::Dictionary;
    case ::ot_stream: return ObjectKind::Stream;
    default: return ObjectKind::Other;
  }
}

}  // namespace

// ---------------------------------------------------------------- Object

Object::Object() { new (storage_) QPDFObjectHandle(); }
Object::Object(const Object& other) : dereferenced_(other.dereferenced_), table_id_(other.table_id_) {
  new (storage_) QPDFObjectHandle(ObjectAccess::handle(other));
}
Object::Object(Object&& other) noexcept : dereferenced_(other.dereferenced_), table_id_(other.table_id_) {
  new (storage_) QPDFObjectHandle(std::move(H(other)));
}
Object& Object::operator=(const Object& other) {
  H(*this) = ObjectAccess::handle(other);
  dereferenced_ = other.dereferenced_;
  table_id_ = other.table_id_;
  return *this;
}
Object& Object::operator=(Object&& other) noexcept {
  H(*this) = std::move(H(other));
  dereferenced_ = other.dereferenced_;
  table_id_ = other.table_id_;
  return *this;
}
Object::~Object() { H(*this).~QPDFObjectHandle(); }

Object Object::make_name(std::string_view name) {
  std::string written;
  written.reserve(name.size() + 1);
  written.push_back('/');
  written.append(name);
  return ObjectAccess::make(QPDFObjectHandle::newName(written), false);
}

ObjectKind Object::kind() const {
  try {
    auto& h = H(*this);
    if (!h.isInitialized()) return ObjectKind::Null;
    if (!dereferenced_ && h.isIndirect()) return ObjectKind::Reference;
    return kind_of(h.getTypeCode());
  } catch (...) {
    // An object the reader could not parse reads as null, as a missing one.
    return ObjectKind::Null;
  }
}

bool Object::boolean_value() const {
  try {
    return kind() == ObjectKind::Boolean && H(*this).getBoolValue();
  } catch (...) {
    return false;
  }
}

std::int64_t Object::integer_value() const {
  try {
    return kind() == ObjectKind::Integer ? H(*this).getIntValue() : 0;
  } catch (...) {
    return 0;
  }
}

double Object::real_value() const {
  try {
    return kind() == ObjectKind::Real ? H(*this).getNumericValue() : 0.0;
  } catch (...) {
    return 0.0;
  }
}

double Object::number_value() const {
  try {
    auto k = kind();
    if (k == ObjectKind::Integer) return static_cast<double>(H(*this).getIntValue());
    if (k == ObjectKind::Real) return H(*this).getNumericValue();
    return 0.0;
  } catch (...) {
    return 0.0;
  }
}

std::string Object::name() const {
  try {
    if (kind() != ObjectKind::Name) return {};
    std::string n = H(*this).getName();
    if (!n.empty() && n.front() == '/') n.erase(0, 1);
    return n;
  } catch (...) {
    return {};
  }
}

bool Object::is_name(std::string_view expected) const {
  try {
    if (kind() != ObjectKind::Name) return false;
    const std::string n = H(*this).getName();
    return n.size() == expected.size() + 1 && std::string_view(n).substr(1) == expected;
  } catch (...) {
    return false;
  }
}

std::string Object::string_bytes() const {
  try {
    return kind() == ObjectKind::String ? H(*this).getStringValue() : std::string();
  } catch (...) {
    return {};
  }
}

std::size_t Object::array_size() const {
  try {
    if (kind() != ObjectKind::Array) return 0;
    int n = H(*this).getArrayNItems();
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  } catch (...) {
    return 0;
  }
}

Object Object::array_item(std::size_t index) const {
  try {
    if (kind() != ObjectKind::Array || index >= array_size()) return Object();
    return ObjectAccess::make(H(*this).getArrayItem(static_cast<int>(index)), false);
  } catch (...) {
    return Object();
  }
}

namespace {
// The dictionary part of a dictionary or stream handle, or nothing.
std::optional<QPDFObjectHandle> dictionary_of(const Object& o) {
  auto k = o.kind();
  if (k == ObjectKind::Dictionary) return H(o);
  if (k == ObjectKind::Stream) return H(o).getDict();
  return std::nullopt;
}

// ISO 32000-1 7.3.7: an entry whose value is null is equivalent to an absent
// entry. A reference counts as a value even when its object is missing.
bool is_present_value(QPDFObjectHandle& v) { return v.isInitialized() && (v.isIndirect() || !v.isNull()); }
}  // namespace

std::optional<Object> Object::get(std::string_view key) const {
  try {
    auto dict = dictionary_of(*this);
    if (!dict) return std::nullopt;
    std::string qkey;
    qkey.reserve(key.size() + 1);
    qkey.push_back('/');
    qkey.append(key);
    QPDFObjectHandle v = dict->getKey(qkey);
    if (!is_present_value(v)) return std::nullopt;
    return ObjectAccess::make(std::move(v), false);
  } catch (...) {
    return std::nullopt;
  }
}

std::vector<std::pair<std::string, Object>> Object::entries() const {
  std::vector<std::pair<std::string, Object>> result;
  try {
    auto dict = dictionary_of(*this);
    if (!dict) return result;
    for (auto& [k, v] : dict->getDictAsMap()) {
      if (!is_present_value(v)) continue;
      result.emplace_back(k.size() > 0 && k.front() == '/' ? k.substr(1) : k, ObjectAccess::make(v, false));
    }
  } catch (...) {
    result.clear();
  }
  return result;
}

std::vector<std::string> Object::keys() const {
  std::vector<std::string> result;
  for (auto& [k, v] : entries()) result.push_back(k);
  return result;
}

std::size_t Object::dictionary_size() const { return entries().size(); }

PdfObjectId Object::reference_id() const {
  if (kind() != ObjectKind::Reference) return {};
  auto og = H(*this).getObjGen();
  return PdfObjectId{static_cast<std::uint32_t>(og.getObj()), static_cast<std::uint16_t>(og.getGen())};
}

std::optional<PdfObjectId> Object::object_id() const {
  if (table_id_) return table_id_;
  auto& h = H(*this);
  if (!h.isInitialized() || !h.isIndirect()) return std::nullopt;
  auto og = h.getObjGen();
  return PdfObjectId{static_cast<std::uint32_t>(og.getObj()), static_cast<std::uint16_t>(og.getGen())};
}

Object Object::stream_dictionary() const {
  try {
    if (kind() != ObjectKind::Stream) return Object();
    return ObjectAccess::make(H(*this).getDict(), true);
  } catch (...) {
    return Object();
  }
}

std::vector<std::uint8_t> Object::raw_data() const {
  try {
    if (kind() != ObjectKind::Stream) return {};
    auto buffer = H(*this).getRawStreamData();
    if (!buffer) return {};
    const unsigned char* data = buffer->getBuffer();
    return std::vector<std::uint8_t>(data, data + buffer->getSize());
  } catch (...) {
    return {};
  }
}

std::size_t Object::raw_data_length() const {
  try {
    if (kind() != ObjectKind::Stream) return 0;
    auto buffer = H(*this).getRawStreamData();
    return buffer ? buffer->getSize() : 0;
  } catch (...) {
    return 0;
  }
}

std::optional<std::uint64_t> Object::parsed_offset() const {
  try {
    auto offset = H(*this).getParsedOffset();
    if (offset < 0) return std::nullopt;
    return static_cast<std::uint64_t>(offset);
  } catch (...) {
    return std::nullopt;
  }
}

std::expected<DecodedStream, DecodeError> Object::decode(std::uint64_t limit, DecodeLevel level) const {
  if (kind() != ObjectKind::Stream) return std::unexpected(DecodeError{false, "object is not a stream"});
  auto& h = H(*this);
  QPDF* owner = nullptr;
  DecodedStream result;
  CountingPipeline pipeline(result.data, limit);
  try {
    owner = h.getOwningQPDF();
    if (owner) owner->getWarnings();  // start from a clean list
    bool filtering_attempted = false;
    bool ok = h.pipeStreamData(&pipeline, &filtering_attempted, 0, to_qpdf(level), true, false);
    if (!ok) {
      std::string message = "stream data could not be decoded";
      if (owner) {
        auto warnings = owner->getWarnings();
        if (!warnings.empty()) message = reader_message(warnings.back());
      }
      return std::unexpected(DecodeError{false, std::move(message)});
    }
    result.filtered = filtering_attempted;
    return result;
  } catch (const DecodeLimitExceeded&) {
    if (owner) owner->getWarnings();
    return std::unexpected(DecodeError{true, "decoded stream exceeds the limit of " + std::to_string(limit) + " bytes"});
  } catch (const QPDFExc& e) {
    return std::unexpected(DecodeError{false, reader_message(e)});
  } catch (const std::exception& e) {
    return std::unexpected(DecodeError{false, e.what()});
  }
}

std::string Object::debug_text() const {
  try {
    auto& h = H(*this);
    if (!dereferenced_ && h.isIndirect()) return h.unparse();
    return h.unparseResolved();
  } catch (...) {
    return "<unreadable>";
  }
}

// -------------------------------------------------------------- Document

namespace {

// Where the bytes of one object inside an object stream are: a slice of a
// kept decoded stream. `slot` is `missing_slot` for an object that cannot
// be read.
struct CompressedLocation {
  static constexpr std::uint32_t missing_slot = 0xFFFFFFFF;
  std::uint32_t slot = missing_slot;
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

// Parsed objects of object streams that were asked for last, so that a
// dictionary shared by many pages is not parsed again for each. Direct
// mapped: a bounded number of objects, whatever the access pattern.
constexpr std::size_t recent_slots = 4096;

}  // namespace

struct Document::Impl {
  std::vector<std::uint8_t> owned;
  std::span<const std::uint8_t> bytes;
  std::unique_ptr<QPDF> qpdf;
  std::vector<XrefEntry> xref;
  // Same order as `xref`; meaningful for compressed entries only.
  std::vector<CompressedLocation> locations;
  // The decoded object streams that passed the check.
  std::vector<std::vector<std::uint8_t>> object_streams;
  std::size_t missing = 0;
  std::vector<std::pair<PdfObjectId, QPDFObjectHandle>> recent;
  bool content_unavailable = false;
  // A view of `bytes` for transient parses (made on first use).
  std::unique_ptr<Buffer> transient_buffer;
  std::shared_ptr<InputSource> transient_input;
  // Offsets of the objects outside object streams, in ascending order (made
  // on first use).
  std::vector<std::uint64_t> sorted_offsets;
  // The most recently walked objects (`walked_object`), direct mapped.
  std::vector<std::pair<PdfObjectId, std::optional<Object>>> walked;
  // Whether strings and streams are encrypted (settled on first use).
  std::optional<bool> encrypted;

  ~Impl() {
    std::lock_guard<std::mutex> lock(destruction_mutex());
    qpdf.reset();
  }
};

namespace {

// An encrypted file whose user password is not empty cannot be decrypted.
// Renaming the trailer key to a same-length name lets the reader load the
// structure (strings and streams stay ciphertext) so that the document can
// still be reported on.
std::vector<std::uint8_t> with_encryption_hidden(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
  static constexpr std::string_view key = "/Encrypt";
  auto is_regular = [](std::uint8_t c) {
    return !(c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32 || c == '%' || c == '(' || c == ')' ||
             c == '/' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}');
  };
  auto it = copy.begin();
  while (true) {
    it = std::search(it, copy.end(), key.begin(), key.end());
    if (it == copy.end()) break;
    auto after = it + static_cast<std::ptrdiff_t>(key.size());
    if (after == copy.end() || !is_regular(*after)) *(after - 1) = 'x';
    it = after;
  }
  return copy;
}

void open(QPDF& q, std::span<const std::uint8_t> bytes, const LoadOptions& options) {
  q.setSuppressWarnings(true);
  q.setAttemptRecovery(options.attempt_recovery);
  static const char empty = 0;
  const char* data = bytes.empty() ? &empty : reinterpret_cast<const char*>(bytes.data());
  q.processMemoryFile("input", data, bytes.size());
  // Some damage only shows when the trailer is first looked at.
  q.getTrailer();
}

std::vector<XrefEntry> read_xref(QPDF& q) {
  std::vector<XrefEntry> entries;
  for (auto& [og, entry] : q.getXRefTable()) {
    if (og.getObj() <= 0 || og.getGen() < 0 || og.getGen() > 0xFFFF) continue;
    XrefEntry e;
    e.id = PdfObjectId{static_cast<std::uint32_t>(og.getObj()), static_cast<std::uint16_t>(og.getGen())};
    if (entry.getType() == 1) {
      e.type = XrefEntry::Type::InUse;
      e.offset = entry.getOffset() > 0 ? static_cast<std::uint64_t>(entry.getOffset()) : 0;
    } else if (entry.getType() == 2) {
      e.type = XrefEntry::Type::Compressed;
      e.stream_number = static_cast<std::uint32_t>(entry.getObjStreamNumber());
      e.stream_index = static_cast<std::uint32_t>(entry.getObjStreamIndex());
    } else {
      e.type = XrefEntry::Type::Free;
    }
    entries.push_back(e);
  }
  std::sort(entries.begin(), entries.end(), [](const XrefEntry& a, const XrefEntry& b) { return a.id < b.id; });
  return entries;
}

// The table position of an identity, or nothing.
std::optional<std::size_t> table_index(const std::vector<XrefEntry>& xref, PdfObjectId id) {
  auto it = std::lower_bound(xref.begin(), xref.end(), id,
                             [](const XrefEntry& e, PdfObjectId wanted) { return e.id < wanted; });
  if (it == xref.end() || it->id != id) return std::nullopt;
  return static_cast<std::size_t>(it - xref.begin());
}

// The dictionary of the stream written at an in-use entry's offset, parsed
// on its own: nothing is resolved and nothing is kept. Nothing when no
// stream object of that identity starts there.
std::optional<QPDFObjectHandle> peek_stream_dictionary(QPDF& q, std::span<const std::uint8_t> bytes,
                                                       const XrefEntry& entry) {
  if (entry.type != XrefEntry::Type::InUse || entry.offset >= bytes.size()) return std::nullopt;
  try {
    Buffer view(const_cast<unsigned char*>(bytes.data()), bytes.size());
    std::shared_ptr<InputSource> input = std::make_shared<BufferInputSource>("input", &view, false);
    input->seek(static_cast<qpdf_offset_t>(entry.offset), SEEK_SET);
    QPDFTokenizer tokenizer;
    auto number = tokenizer.readToken(input, "input", true);
    auto generation = tokenizer.readToken(input, "input", true);
    auto keyword = tokenizer.readToken(input, "input", true);
    if (number.getType() != QPDFTokenizer::tt_integer || generation.getType() != QPDFTokenizer::tt_integer ||
        keyword.getType() != QPDFTokenizer::tt_word || keyword.getValue() != "obj" ||
        number.getValue() != std::to_string(entry.id.object_number) ||
        generation.getValue() != std::to_string(entry.id.generation)) {
      return std::nullopt;
    }
    bool empty = false;
    QPDFObjectHandle value = QPDFObjectHandle::parse(input, "input", tokenizer, empty, nullptr, &q);
    auto next = tokenizer.readToken(input, "input", true);
    q.getWarnings();
    if (empty || !value.isDictionary() || next.getType() != QPDFTokenizer::tt_word || next.getValue() != "stream") {
      return std::nullopt;
    }
    return value;
  } catch (...) {
    q.getWarnings();
    return std::nullopt;
  }
}

// Table positions of the compressed objects that `value` refers to, itself
// or through array elements and dictionary values `depth` levels down.
void compressed_references(QPDFObjectHandle value, const std::vector<XrefEntry>& xref, int depth,
                           std::vector<std::size_t>& out) {
  if (!value.isInitialized()) return;
  if (value.isIndirect()) {
    auto og = value.getObjGen();
    if (og.getObj() <= 0 || og.getGen() < 0 || og.getGen() > 0xFFFF) return;
    auto index = table_index(xref, PdfObjectId{static_cast<std::uint32_t>(og.getObj()),
                                               static_cast<std::uint16_t>(og.getGen())});
    if (index && xref[*index].type == XrefEntry::Type::Compressed) out.push_back(*index);
    return;
  }
  if (depth == 0) return;
  // A handful of entries is all a filter chain or its parameters can hold.
  constexpr int most = 32;
  if (value.isArray()) {
    const int n = std::min(value.getArrayNItems(), most);
    for (int i = 0; i < n; ++i) compressed_references(value.getArrayItem(i), xref, depth - 1, out);
  } else if (value.isDictionary()) {
    int seen = 0;
    for (auto& [key, item] : value.getDictAsMap()) {
      if (++seen > most) break;
      compressed_references(item, xref, depth - 1, out);
    }
  }
}

// What the reader resolves by itself whenever it reads a stream: the length
// and the filters with their parameters (and, for an object stream, /N and
// /First, which the check below reads).
std::vector<std::size_t> stream_dictionary_references(QPDFObjectHandle dictionary,
                                                      const std::vector<XrefEntry>& xref) {
  std::vector<std::size_t> found;
  // The map form: looking a key up would resolve its value.
  for (auto& [key, value] : dictionary.getDictAsMap()) {
    if (key == "/Length" || key == "/Filter" || key == "/DecodeParms" || key == "/N" || key == "/First") {
      compressed_references(value, xref, 2, found);
    }
  }
  return found;
}

// ISO 32000-1 7.5.7: an object stream starts with /N pairs of integers,
// an object number and the offset of that object counted from /First, in
// increasing offset order; the objects follow from /First on. The reader
// would take a damaged stream's table at its word and parse whatever lies at
// the offsets, again for every object it is asked for, so every object
// stream is decoded and its table checked here, once, before any object is
// read from it.
struct ObjectStreamTable {
  std::vector<CompressedLocation> locations;
  std::vector<std::vector<std::uint8_t>> streams;
  std::size_t missing = 0;
};

struct HeaderPair {
  std::uint32_t number = 0;
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

std::optional<std::uint64_t> non_negative_integer(const QPDFTokenizer::Token& token) {
  if (token.getType() != QPDFTokenizer::tt_integer) return std::nullopt;
  std::string_view text = token.getValue();
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// The object table of a decoded object stream, or nothing when it is
// malformed: fewer than /N integer pairs before /First, an object number
// outside 1..2^31-1, or offsets that do not increase or leave the data.
std::optional<std::vector<HeaderPair>> read_stream_header(const std::vector<std::uint8_t>& data, std::uint64_t count,
                                                         std::uint64_t first) {
  if (first > data.size()) return std::nullopt;
  // Each pair takes at least four bytes ("1 0 "), so a count the header
  // cannot hold is refused before anything is reserved for it.
  if (count > first / 4 + 1) return std::nullopt;
  std::vector<HeaderPair> pairs;
  pairs.reserve(static_cast<std::size_t>(count));
  static const unsigned char nothing = 0;
  Buffer header(const_cast<unsigned char*>(data.empty() ? &nothing : data.data()), static_cast<std::size_t>(first));
  auto input = std::make_shared<BufferInputSource>("object stream header", &header, false);
  QPDFTokenizer tokenizer;
  tokenizer.allowEOF();
  const std::uint64_t size = data.size();
  for (std::uint64_t i = 0; i < count; ++i) {
    auto number = non_negative_integer(tokenizer.readToken(input, "object stream header", true));
    auto offset = non_negative_integer(tokenizer.readToken(input, "object stream header", true));
    if (!number || !offset || *number == 0 || *number > 0x7FFFFFFF) return std::nullopt;
    if (*offset >= size - first) return std::nullopt;
    const std::uint64_t begin = first + *offset;
    if (!pairs.empty()) {
      if (begin <= pairs.back().begin) return std::nullopt;
      pairs.back().end = begin;
    }
    pairs.push_back(HeaderPair{static_cast<std::uint32_t>(*number), begin, size});
  }
  return pairs;
}

// A decoded object stream, nothing when it cannot be read, or the load
// error when it decodes past the limits.
std::expected<std::optional<std::vector<std::uint8_t>>, ReaderError> decode_object_stream(
    QPDF& q, std::uint32_t number, std::uint64_t limit, std::uint64_t& total, const LoadOptions& options,
    std::uint64_t& count, std::uint64_t& first) {
  using Decoded = std::optional<std::vector<std::uint8_t>>;
  QPDFObjectHandle stream;
  try {
    stream = q.getObject(static_cast<int>(number), 0);
    if (!stream.isStream()) return Decoded();
    QPDFObjectHandle dictionary = stream.getDict();
    QPDFObjectHandle n = dictionary.getKey("/N");
    QPDFObjectHandle f = dictionary.getKey("/First");
    if (!n.isInteger() || !f.isInteger() || n.getIntValue() < 0 || f.getIntValue() < 0) return Decoded();
    count = static_cast<std::uint64_t>(n.getIntValue());
    first = static_cast<std::uint64_t>(f.getIntValue());
  } catch (const QPDFExc&) {
    return Decoded();
  } catch (const std::exception&) {
    return Decoded();
  }
  std::vector<std::uint8_t> data;
  CountingPipeline pipeline(data, limit);
  bool filtering_attempted = false;
  bool ok = false;
  try {
    ok = stream.pipeStreamData(&pipeline, &filtering_attempted, 0, qpdf_dl_specialized, true, false);
  } catch (const QPDFExc&) {
    ok = false;
  } catch (const std::exception&) {
    ok = false;
  } catch (const DecodeLimitExceeded&) {
    q.getWarnings();
    const bool own_limit = limit >= options.max_object_stream_size;
    return std::unexpected(ReaderError{
        own_limit ? "object stream " + std::to_string(number) + " decodes to more than " +
                        std::to_string(options.max_object_stream_size) + " bytes"
                  : "object streams decode to more than " + std::to_string(options.max_total_object_stream_size) +
                        " bytes together",
        true});
  }
  q.getWarnings();
  if (!ok || !filtering_attempted) return Decoded();
  total += data.size();
  data.shrink_to_fit();
  return Decoded(std::move(data));
}

std::expected<ObjectStreamTable, ReaderError> check_object_streams(QPDF& q, std::span<const std::uint8_t> bytes,
                                                                   const std::vector<XrefEntry>& xref,
                                                                   const LoadOptions& options) {
  ObjectStreamTable table;
  table.locations.resize(xref.size());
  // Compressed entries by the stream that holds them (table order within).
  std::vector<std::pair<std::uint32_t, std::size_t>> members;
  for (std::size_t i = 0; i < xref.size(); ++i) {
    if (xref[i].type == XrefEntry::Type::Compressed) members.emplace_back(xref[i].stream_number, i);
  }
  if (members.empty()) return table;
  std::sort(members.begin(), members.end());

  std::uint64_t total = 0;
  auto mark_missing = [&](std::size_t index) {
    ++table.missing;
    const PdfObjectId id = xref[index].id;
    // Settle the object as null inside the reader too, so that nothing it
    // resolves on its own (a stream /Length, say) goes back to the stream.
    q.replaceObject(QPDFObjGen(static_cast<int>(id.object_number), id.generation), QPDFObjectHandle::newNull());
  };
  for (std::size_t group = 0; group < members.size();) {
    const std::uint32_t number = members[group].first;
    std::size_t group_end = group;
    while (group_end < members.size() && members[group_end].first == number) ++group_end;

    std::optional<std::vector<HeaderPair>> pairs;
    std::optional<std::vector<std::uint8_t>> data;
    // An object stream is an in-use object of generation 0: one inside an
    // object stream, or a missing one, holds nothing.
    auto stream_entry = std::lower_bound(xref.begin(), xref.end(), PdfObjectId{number, 0},
                                         [](const XrefEntry& e, PdfObjectId wanted) { return e.id < wanted; });
    // An object stream whose own length, filters or table size sit in an
    // object stream cannot be read without first trusting that other
    // stream (ISO 32000-1 7.5.7 forbids it for the length): it holds
    // nothing.
    const bool self_contained =
        number != 0 && stream_entry != xref.end() && stream_entry->id == PdfObjectId{number, 0} &&
        stream_entry->type == XrefEntry::Type::InUse && [&] {
          auto dictionary = peek_stream_dictionary(q, bytes, *stream_entry);
          return dictionary && stream_dictionary_references(*dictionary, xref).empty();
        }();
    if (self_contained) {
      const std::uint64_t remaining = options.max_total_object_stream_size - std::min(total, options.max_total_object_stream_size);
      const std::uint64_t limit = std::min(options.max_object_stream_size, remaining);
      std::uint64_t count = 0;
      std::uint64_t first = 0;
      auto decoded = decode_object_stream(q, number, limit, total, options, count, first);
      if (!decoded) return std::unexpected(decoded.error());
      if (*decoded) {
        pairs = read_stream_header(**decoded, count, first);
        if (pairs) data = std::move(*decoded);
      }
    }
    if (!pairs) {
      for (std::size_t m = group; m < group_end; ++m) mark_missing(members[m].second);
      group = group_end;
      continue;
    }
    // When a number is listed twice, its last pair counts.
    std::stable_sort(pairs->begin(), pairs->end(),
                     [](const HeaderPair& a, const HeaderPair& b) { return a.number < b.number; });
    const auto slot = static_cast<std::uint32_t>(table.streams.size());
    for (std::size_t m = group; m < group_end; ++m) {
      const XrefEntry& entry = xref[members[m].second];
      auto listed = std::upper_bound(pairs->begin(), pairs->end(), entry.id.object_number,
                                     [](std::uint32_t wanted, const HeaderPair& p) { return wanted < p.number; });
      if (entry.id.generation != 0 || listed == pairs->begin() || std::prev(listed)->number != entry.id.object_number) {
        mark_missing(members[m].second);
        continue;
      }
      const HeaderPair& pair = *std::prev(listed);
      table.locations[members[m].second] = CompressedLocation{slot, pair.begin, pair.end};
    }
    table.streams.push_back(std::move(*data));
    group = group_end;
  }
  q.getWarnings();
  return table;
}

// One object of a checked object stream. Only the object's own slice is
// handed to the parser: a damaged object cannot run on into the objects
// after it, so reading every object costs one pass over the stream.
QPDFObjectHandle parse_slice(QPDF& q, std::vector<std::uint8_t>& data, const CompressedLocation& location) {
  QPDFObjectHandle value;
  try {
    Buffer slice(data.data() + location.begin, static_cast<std::size_t>(location.end - location.begin));
    std::shared_ptr<InputSource> input = std::make_shared<BufferInputSource>("object stream", &slice, false);
    QPDFTokenizer tokenizer;
    bool empty = false;
    value = QPDFObjectHandle::parse(input, "object stream", tokenizer, empty, nullptr, &q);
    if (empty) value = QPDFObjectHandle::newNull();
  } catch (...) {
    value = QPDFObjectHandle::newNull();
  }
  q.getWarnings();
  return value;
}

// Left to itself the reader reads the whole object stream of any object it
// resolves on its own account, its own way. It does so only for what it
// needs to read a stream (see stream_dictionary_references), so those
// objects are handed to it first, each read from its slice.
void settle_stream_parameters(QPDF& q, std::span<const std::uint8_t> bytes, const std::vector<XrefEntry>& xref,
                              ObjectStreamTable& table) {
  if (table.streams.empty()) return;
  std::vector<std::size_t> wanted;
  for (const XrefEntry& entry : xref) {
    if (entry.type != XrefEntry::Type::InUse) continue;
    auto dictionary = peek_stream_dictionary(q, bytes, entry);
    if (!dictionary) continue;
    auto found = stream_dictionary_references(*dictionary, xref);
    wanted.insert(wanted.end(), found.begin(), found.end());
  }
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  for (std::size_t index : wanted) {
    const CompressedLocation& location = table.locations[index];
    if (location.slot == CompressedLocation::missing_slot) continue;  // already settled as null
    QPDFObjectHandle value = parse_slice(q, table.streams[location.slot], location);
    const PdfObjectId id = xref[index].id;
    try {
      q.replaceObject(QPDFObjGen(static_cast<int>(id.object_number), id.generation), value);
    } catch (...) {
    }
  }
  q.getWarnings();
}

// ------------------------------------------------ cross-reference streams

bool is_pdf_whitespace(unsigned char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

bool is_pdf_delimiter_or_space(unsigned char c) {
  return is_pdf_whitespace(c) || c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' ||
         c == '{' || c == '}' || c == '/' || c == '%';
}

// A cross-reference stream is decoded by the reader itself while it opens
// the file, before any of our bounded decodes can run, and again for every
// one it meets on a /Prev chain or while rebuilding a damaged table. So
// every stream in the file whose dictionary says /Type /XRef is decoded
// here first, under the object-stream limits: one that inflates past them
// (a compression bomb where a table of a few bytes per object belongs)
// fails the load with the decompression-limit error instead of exhausting
// memory inside the reader.
//
// Candidates are found in one pass over the bytes: each `>> stream`
// keyword, with the dictionary that starts after the last `obj` keyword
// before it. Only dictionaries whose text shows "XRef" (or a number sign,
// which could spell it with escapes) are parsed. The raw data of each
// candidate and its decoded bytes are both charged to the total bound, so
// a file of many overlapping candidates cannot make this pass quadratic.
constexpr int max_header_tries = 64;

std::expected<void, ReaderError> check_cross_reference_streams(std::span<const std::uint8_t> bytes,
                                                               const LoadOptions& options) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.find("XRef") == std::string_view::npos && text.find('#') == std::string_view::npos) return {};
  std::unique_ptr<QPDF> scratch;
  std::unique_ptr<Buffer> view;
  std::shared_ptr<InputSource> input;
  auto release = [&] {
    input.reset();
    std::lock_guard<std::mutex> lock(destruction_mutex());
    scratch.reset();
  };
  std::uint64_t total = 0;
  std::size_t previous_keyword = 0;
  std::size_t next_endstream = 0;
  std::expected<void, ReaderError> result;
  for (std::size_t at = 0; (at = text.find("stream", at)) != std::string_view::npos; at += 6) {
    std::size_t before = at;
    while (before > 0 && is_pdf_whitespace(static_cast<unsigned char>(text[before - 1]))) --before;
    if (before < 2 || text.substr(before - 2, 2) != ">>") continue;
    const std::size_t segment_start = previous_keyword;
    previous_keyword = at + 6;
    const std::string_view segment = text.substr(segment_start, before - segment_start);
    if (segment.find("XRef") == std::string_view::npos && segment.find('#') == std::string_view::npos) continue;
    // The dictionary is the one that a parse from an `obj` keyword ends
    // exactly at the `>>` before the stream keyword; `obj` inside a string
    // of the dictionary is tried and refused on the way back.
    QPDFObjectHandle dictionary;
    std::size_t object_start = 0;
    int tries = 0;
    for (std::size_t obj = segment.rfind("obj"); obj != std::string_view::npos && tries < max_header_tries;
         obj = obj == 0 ? std::string_view::npos : segment.rfind("obj", obj - 1)) {
      const bool starts = obj == 0 || is_pdf_delimiter_or_space(static_cast<unsigned char>(segment[obj - 1]));
      const bool ends =
          obj + 3 == segment.size() || is_pdf_delimiter_or_space(static_cast<unsigned char>(segment[obj + 3]));
      if (!starts || !ends) continue;
      ++tries;
      try {
        if (!scratch) {
          scratch = std::make_unique<QPDF>();
          scratch->setSuppressWarnings(true);
          scratch->emptyPDF();
          view = std::make_unique<Buffer>(const_cast<unsigned char*>(bytes.data()), bytes.size());
          input = std::make_shared<BufferInputSource>("input", view.get(), false);
        }
        input->seek(static_cast<qpdf_offset_t>(segment_start + obj + 3), SEEK_SET);
        QPDFTokenizer tokenizer;
        bool empty = false;
        QPDFObjectHandle parsed =
            QPDFObjectHandle::parse(input, "cross-reference stream", tokenizer, empty, nullptr, scratch.get());
        scratch->getWarnings();
        if (parsed.isDictionary() && static_cast<std::size_t>(input->tell()) == before) {
          dictionary = parsed;
          object_start = segment_start + obj;
          break;
        }
      } catch (const QPDFExc&) {
      } catch (const std::exception&) {
      }
    }
    if (!dictionary.isInitialized()) continue;
    try {
      QPDFObjectHandle type = dictionary.getKey("/Type");
      if (!type.isName() || type.getName() != "/XRef") continue;
      // The data starts after the end-of-line that follows the keyword and
      // runs for /Length bytes, or to the next "endstream" when /Length is
      // no usable direct integer.
      std::size_t start = at + 6;
      if (start < text.size() && text[start] == '\r') ++start;
      if (start < text.size() && text[start] == '\n') ++start;
      std::size_t end = text.size();
      QPDFObjectHandle length = dictionary.getKey("/Length");
      if (length.isInteger() && length.getIntValue() >= 0 &&
          static_cast<std::uint64_t>(length.getIntValue()) <= text.size() - start) {
        end = start + static_cast<std::size_t>(length.getIntValue());
      } else {
        if (next_endstream < start) {
          next_endstream = text.find("endstream", start);
          if (next_endstream == std::string_view::npos) next_endstream = text.size();
        }
        end = next_endstream;
      }
      const std::uint64_t raw = end - start;
      if (raw > options.max_total_object_stream_size - std::min(total, options.max_total_object_stream_size)) {
        result = std::unexpected(ReaderError{"cross-reference streams take more than " +
                                                 std::to_string(options.max_total_object_stream_size) +
                                                 " bytes together",
                                             true});
        break;
      }
      total += raw;
      QPDFObjectHandle stream = QPDFObjectHandle::newStream(scratch.get(), std::string(text.substr(start, raw)));
      QPDFObjectHandle stream_dictionary = stream.getDict();
      for (const char* key : {"/Filter", "/DecodeParms"}) {
        if (dictionary.hasKey(key)) stream_dictionary.replaceKey(key, dictionary.getKey(key));
      }
      const std::uint64_t limit =
          std::min(options.max_object_stream_size, options.max_total_object_stream_size - total);
      std::vector<std::uint8_t> data;
      CountingPipeline pipeline(data, limit);
      bool filtering_attempted = false;
      try {
        stream.pipeStreamData(&pipeline, &filtering_attempted, 0, qpdf_dl_specialized, true, false);
      } catch (const DecodeLimitExceeded&) {
        result = std::unexpected(ReaderError{"cross-reference stream at offset " + std::to_string(object_start) +
                                                 " decodes to more than " + std::to_string(limit) + " bytes",
                                             true});
        break;
      }
      scratch->getWarnings();
      total += data.size();
    } catch (const QPDFExc&) {
      // Not parseable here; the reader will not make a table of it either.
    } catch (const std::exception&) {
    }
  }
  release();
  return result;
}

std::expected<std::unique_ptr<QPDF>, QPDFExc> try_open(std::span<const std::uint8_t> bytes,
                                                        const LoadOptions& options) {
  auto q = std::make_unique<QPDF>();
  try {
    open(*q, bytes, options);
    return q;
  } catch (const QPDFExc& e) {
    std::lock_guard<std::mutex> lock(destruction_mutex());
    q.reset();
    return std::unexpected(e);
  }
}

}  // namespace

Document::Document(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Document::Document(Document&& other) noexcept = default;
Document& Document::operator=(Document&& other) noexcept = default;
Document::~Document() = default;

std::expected<Document, ReaderError> Document::load(std::span<const std::uint8_t> bytes,
                                                    const LoadOptions& options) {
  auto impl = std::make_unique<Impl>();
  impl->bytes = bytes;
  try {
    if (auto checked = check_cross_reference_streams(impl->bytes, options); !checked) {
      return std::unexpected(std::move(checked.error()));
    }
    auto opened = try_open(impl->bytes, options);
    if (!opened) {
      auto code = opened.error().getErrorCode();
      if (code != qpdf_e_password && code != qpdf_e_unsupported) {
        return std::unexpected(ReaderError{reader_message(opened.error())});
      }
      impl->owned = with_encryption_hidden(impl->bytes);
      impl->bytes = impl->owned;
      auto retried = try_open(impl->bytes, options);
      if (!retried) return std::unexpected(ReaderError{reader_message(opened.error())});
      impl->content_unavailable = true;
      opened = std::move(retried);
    }
    impl->qpdf = std::move(*opened);
    impl->xref = read_xref(*impl->qpdf);
    auto streams = check_object_streams(*impl->qpdf, impl->bytes, impl->xref, options);
    if (!streams) return std::unexpected(std::move(streams.error()));
    settle_stream_parameters(*impl->qpdf, impl->bytes, impl->xref, *streams);
    impl->locations = std::move(streams->locations);
    impl->object_streams = std::move(streams->streams);
    impl->missing = streams->missing;
    impl->qpdf->getWarnings();
    return Document(std::move(impl));
  } catch (const QPDFExc& e) {
    return std::unexpected(ReaderError{reader_message(e)});
  } catch (const std::bad_alloc&) {
    return std::unexpected(ReaderError{"out of memory while loading the document"});
  } catch (const std::exception& e) {
    return std::unexpected(ReaderError{e.what()});
  }
}

std::expected<Document, ReaderError> Document::load(std::vector<std::uint8_t>&& bytes, const LoadOptions& options) {
  // Keep the owned buffer alive in the document: the reader does not copy it.
  auto holder = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
  auto loaded = load(std::span<const std::uint8_t>(*holder), options);
  if (!loaded) return loaded;
  if (loaded->impl_->owned.empty()) {
    loaded->impl_->owned = std::move(*holder);
    // The vector's heap block moved with it, so the borrowed span still
    // points at the same bytes.
  } else {
    // The encryption fallback made its own copy; the original is no longer
    // referenced by the reader.
  }
  return loaded;
}

std::string Document::pdf_version() const {
  try {
    return impl_->qpdf->getPDFVersion();
  } catch (...) {
    return "1.2";
  }
}

Object Document::trailer() const {
  try {
    return ObjectAccess::make(impl_->qpdf->getTrailer(), true);
  } catch (...) {
    return Object();
  }
}

std::vector<std::string> Document::trailer_keys() const {
  auto keys = trailer().keys();
  if (impl_->content_unavailable) {
    for (auto& k : keys) {
      if (k == "Encrypx") k = "Encrypt";
    }
    std::sort(keys.begin(), keys.end());
  }
  return keys;
}

std::optional<Object> Document::encrypt_entry() const {
  return trailer().get(impl_->content_unavailable ? "Encrypx" : "Encrypt");
}

namespace {

std::size_t recent_slot(PdfObjectId id) {
  return (id.object_number * 2654435761u + id.generation) % recent_slots;
}

}  // namespace

bool Document::contains(PdfObjectId id) const {
  auto index = table_index(impl_->xref, id);
  if (!index) return false;
  return impl_->xref[*index].type != XrefEntry::Type::Compressed ||
         impl_->locations[*index].slot != CompressedLocation::missing_slot;
}

std::optional<Object> Document::compressed_object(std::size_t index, bool keep) const {
  const PdfObjectId id = impl_->xref[index].id;
  const CompressedLocation& location = impl_->locations[index];
  if (location.slot == CompressedLocation::missing_slot) return std::nullopt;
  if (!impl_->recent.empty()) {
    auto& held = impl_->recent[recent_slot(id)];
    if (held.first == id && held.second.isInitialized()) {
      return ObjectAccess::make(held.second, !held.second.isIndirect(), id);
    }
  }
  QPDFObjectHandle value = parse_slice(*impl_->qpdf, impl_->object_streams[location.slot], location);
  if (keep) {
    if (impl_->recent.empty()) impl_->recent.resize(recent_slots);
    impl_->recent[recent_slot(id)] = {id, value};
  }
  // An object whose whole value is a reference is handed out as that
  // reference, for the caller to follow under its depth bound.
  const bool reference = value.isIndirect();
  return ObjectAccess::make(std::move(value), !reference, id);
}

namespace {

// A look at an object's stored bytes that tells, without building the
// object, whether it can be what a walk over every object looks for. It
// follows the lexical rules of ISO 32000-1 7.2 far enough to find the top
// level of a dictionary; whatever it cannot read with certainty answers
// "maybe", so that the reader's parser decides.
class Glance {
 public:
  explicit Glance(std::string_view text) : text_(text) {}

  // `header`: the text starts with "N G obj" for `id` (an object outside
  // object streams); otherwise it starts with the object itself.
  bool may_match(bool header, PdfObjectId id, const ObjectQuery& query) {
    if (header) {
      Token number = next(), generation = next(), keyword = next();
      if (number.kind != Kind::Word || generation.kind != Kind::Word || keyword.text != "obj" ||
          !is_number(number.text, id.object_number) || !is_number(generation.text, id.generation)) {
        return true;
      }
    }
    Token token = next();
    // Anything but a dictionary is neither a dictionary nor a stream (an
    // object whose value is a reference is handed out as the reference).
    if (token.kind == Kind::End || token.kind == Kind::Bad) return true;
    if (token.kind != Kind::DictOpen) return false;
    std::size_t depth = 1;
    token = next();
    // Every token moves on through the text, which bounds the loop.
    while (true) {
      switch (token.kind) {
        case Kind::End:
        case Kind::Bad:
          return true;
        case Kind::DictOpen:
        case Kind::ArrayOpen:
          ++depth;
          break;
        case Kind::DictClose:
        case Kind::ArrayClose:
          if (--depth == 0) {
            // Objects in object streams are never streams.
            if (!query.streams || !header) return false;
            // "stream" or anything unexpected after the dictionary.
            Token after = next();
            return !(after.kind == Kind::Word && after.text == "endobj");
          }
          break;
        case Kind::Name: {
          if (depth != 1) break;
          std::string storage;
          const std::string_view name = spelled(token.text, storage);
          if (contains(query.keys, name)) return true;
          if (!query.types.empty() && name == "Type") {
            Token value = next();
            std::string value_storage;
            if (value.kind == Kind::Name && contains(query.types, spelled(value.text, value_storage))) return true;
            // An integer may start a reference to a wanted name.
            if (value.kind == Kind::Word && !value.text.empty() &&
                (std::isdigit(static_cast<unsigned char>(value.text.front())) || value.text.front() == '+')) {
              return true;
            }
            token = value;  // it may itself be a key, or open a container
            continue;
          }
          break;
        }
        default:
          break;
      }
      token = next();
    }
  }

 private:
  enum class Kind : std::uint8_t { End, Bad, DictOpen, DictClose, ArrayOpen, ArrayClose, Name, String, Word, Other };
  struct Token {
    Kind kind;
    std::string_view text;  // a name without its slash, or a word
  };

  static bool is_white(char c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
  static bool is_delimiter(char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
  }
  static bool contains(const std::vector<std::string_view>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
  }
  // A name as spelled once its # escapes are decoded (most names have none
  // and are used as written); `storage` holds the decoded text.
  static std::string_view spelled(std::string_view name, std::string& storage) {
    if (name.find('#') == std::string_view::npos) return name;
    storage = decode_pdf_name(name);
    return storage;
  }
  static bool is_number(std::string_view text, std::uint64_t expected) {
    if (text.empty() || text.size() > 19) return false;
    std::uint64_t value = 0;
    for (char c : text) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value == expected;
  }

  Token next() {
    // White space and comments.
    while (position_ < text_.size()) {
      char c = text_[position_];
      if (is_white(c)) {
        ++position_;
      } else if (c == '%') {
        while (position_ < text_.size() && text_[position_] != '\n' && text_[position_] != '\r') ++position_;
      } else {
        break;
      }
    }
    if (position_ >= text_.size()) return {Kind::End, {}};
    const char c = text_[position_];
    const auto two = [&](char second) { return position_ + 1 < text_.size() && text_[position_ + 1] == second; };
    switch (c) {
      case '<':
        if (two('<')) {
          position_ += 2;
          return {Kind::DictOpen, {}};
        }
        // A hex string.
        {
          auto close = text_.find('>', position_ + 1);
          if (close == std::string_view::npos) return {Kind::Bad, {}};
          position_ = close + 1;
          return {Kind::String, {}};
        }
      case '>':
        if (two('>')) {
          position_ += 2;
          return {Kind::DictClose, {}};
        }
        ++position_;
        return {Kind::Other, {}};
      case '[':
        ++position_;
        return {Kind::ArrayOpen, {}};
      case ']':
        ++position_;
        return {Kind::ArrayClose, {}};
      case '(': {
        // A literal string: balanced parentheses, backslash escapes.
        std::size_t nesting = 0;
        while (position_ < text_.size()) {
          char d = text_[position_++];
          if (d == '\\') {
            ++position_;
          } else if (d == '(') {
            ++nesting;
          } else if (d == ')' && --nesting == 0) {
            return {Kind::String, {}};
          }
        }
        return {Kind::Bad, {}};
      }
      case '/': {
        std::size_t start = ++position_;
        while (position_ < text_.size() && !is_white(text_[position_]) && !is_delimiter(text_[position_])) {
          ++position_;
        }
        return {Kind::Name, text_.substr(start, position_ - start)};
      }
      case ')':
      case '{':
      case '}':
        ++position_;
        return {Kind::Other, {}};
      default: {
        std::size_t start = position_;
        while (position_ < text_.size() && !is_white(text_[position_]) && !is_delimiter(text_[position_])) {
          ++position_;
        }
        return {Kind::Word, text_.substr(start, position_ - start)};
      }
    }
  }

  std::string_view text_;
  std::size_t position_ = 0;
};

}  // namespace

bool Document::may_match(PdfObjectId id, const ObjectQuery& query) const {
  auto index = table_index(impl_->xref, id);
  if (!index) return true;
  const XrefEntry& entry = impl_->xref[*index];
  if (entry.type == XrefEntry::Type::Compressed) {
    const CompressedLocation& location = impl_->locations[*index];
    if (location.slot == CompressedLocation::missing_slot) return false;
    const auto& data = impl_->object_streams[location.slot];
    if (location.begin > location.end || location.end > data.size()) return true;
    std::string_view text(reinterpret_cast<const char*>(data.data()) + location.begin,
                          static_cast<std::size_t>(location.end - location.begin));
    return Glance(text).may_match(false, id, query);
  }
  if (entry.type != XrefEntry::Type::InUse || entry.offset >= impl_->bytes.size()) return true;
  // The object's bytes end where the next object starts (or with the file):
  // each look stays inside its own object, so one walk over every object
  // reads the file about once.
  if (impl_->sorted_offsets.empty()) {
    for (const XrefEntry& other : impl_->xref) {
      if (other.type == XrefEntry::Type::InUse) impl_->sorted_offsets.push_back(other.offset);
    }
    std::sort(impl_->sorted_offsets.begin(), impl_->sorted_offsets.end());
  }
  auto next = std::upper_bound(impl_->sorted_offsets.begin(), impl_->sorted_offsets.end(), entry.offset);
  const std::uint64_t end =
      next == impl_->sorted_offsets.end() ? impl_->bytes.size() : std::min<std::uint64_t>(*next, impl_->bytes.size());
  std::string_view text(reinterpret_cast<const char*>(impl_->bytes.data()) + entry.offset,
                        static_cast<std::size_t>(end - entry.offset));
  return Glance(text).may_match(true, id, query);
}

std::size_t Document::missing_object_count() const { return impl_->missing; }

std::optional<Object> Document::object(PdfObjectId id) const {
  auto index = table_index(impl_->xref, id);
  if (!index) return std::nullopt;
  if (impl_->xref[*index].type == XrefEntry::Type::Compressed) return compressed_object(*index, true);
  try {
    // Silenced warnings are still collected; a damaged file can produce one
    // per object, so do not let them pile up.
    if (impl_->qpdf->numWarnings() > 1000) impl_->qpdf->getWarnings();
    return ObjectAccess::make(impl_->qpdf->getObject(static_cast<int>(id.object_number), id.generation), true);
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<Object> Document::transient_object(PdfObjectId id) const {
  auto index = table_index(impl_->xref, id);
  if (!index) return std::nullopt;
  auto it = impl_->xref.begin() + static_cast<std::ptrdiff_t>(*index);
  // Parsing afresh only pays off for large documents: a small one is
  // cheaper to keep whole than to parse again on every walk.
  if (impl_->xref.size() <= keep_everything_below) return object(id);
  if (it->type == XrefEntry::Type::Compressed) return compressed_object(*index, false);
  if (it->type != XrefEntry::Type::InUse) return object(id);
  try {
    if (!impl_->transient_input) {
      // The buffer only points at the bytes; it neither copies nor frees them.
      impl_->transient_buffer = std::make_unique<Buffer>(const_cast<unsigned char*>(impl_->bytes.data()),
                                                         impl_->bytes.size());
      impl_->transient_input = std::make_shared<BufferInputSource>("input", impl_->transient_buffer.get(), false);
    }
    auto& input = *impl_->transient_input;
    if (it->offset >= impl_->bytes.size()) return object(id);
    input.seek(static_cast<qpdf_offset_t>(it->offset), SEEK_SET);
    QPDFTokenizer tokenizer;
    // "N G obj" for exactly this object, else let the reader decide.
    auto number = tokenizer.readToken(impl_->transient_input, "input", true);
    auto generation = tokenizer.readToken(impl_->transient_input, "input", true);
    auto keyword = tokenizer.readToken(impl_->transient_input, "input", true);
    if (number.getType() != QPDFTokenizer::tt_integer || generation.getType() != QPDFTokenizer::tt_integer ||
        keyword.getType() != QPDFTokenizer::tt_word || keyword.getValue() != "obj" ||
        number.getValue() != std::to_string(id.object_number) || generation.getValue() != std::to_string(id.generation)) {
      return object(id);
    }
    bool empty = false;
    QPDFObjectHandle value =
        QPDFObjectHandle::parse(impl_->transient_input, "input", tokenizer, empty, nullptr, impl_->qpdf.get());
    if (empty) {
      impl_->qpdf->getWarnings();
      return Object();
    }
    // A stream is taken from the reader: its data needs the reader's
    // bookkeeping (length, decryption), and streams are few next to the
    // dictionaries, arrays and numbers around them.
    auto next = tokenizer.readToken(impl_->transient_input, "input", true);
    impl_->qpdf->getWarnings();
    if (value.isDictionary() && next.getType() == QPDFTokenizer::tt_word && next.getValue() == "stream") {
      return object(id);
    }
    return ObjectAccess::make(std::move(value), true, id);
  } catch (...) {
    return object(id);
  }
}

std::optional<Object> Document::walked_object(PdfObjectId id) const {
  auto index = table_index(impl_->xref, id);
  if (!index) return std::nullopt;
  if (!impl_->encrypted) impl_->encrypted = encryption().encrypted;
  if (impl_->xref.size() <= keep_everything_below || *impl_->encrypted ||
      impl_->xref[*index].type != XrefEntry::Type::InUse) {
    return object(id);
  }
  if (impl_->walked.empty()) impl_->walked.resize(recent_slots);
  auto& held = impl_->walked[recent_slot(id)];
  if (held.first == id && held.second) return held.second;
  auto value = transient_object(id);
  held = {id, value};
  return value;
}

const std::vector<XrefEntry>& Document::xref_entries() const { return impl_->xref; }

EncryptionState Document::encryption() const {
  EncryptionState state;
  try {
    auto& q = *impl_->qpdf;
    if (impl_->content_unavailable) {
      state.encrypted = true;
      state.content_available = false;
      return state;
    }
    int r = 0, p = 0;
    if (q.isEncrypted(r, p)) {
      state.encrypted = true;
      state.content_available = true;
      // qpdf hands P over as a 32-bit int; widen it with its sign.
      state.permissions = static_cast<std::int64_t>(p);
    }
  } catch (...) {
  }
  return state;
}

bool Document::has_xref_stream() const {
  auto type = trailer().get("Type");
  return type && type->is_name("XRef");
}

std::span<const std::uint8_t> Document::bytes() const { return impl_->bytes; }

}  // namespace vellox::reader
