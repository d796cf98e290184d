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
#include <cstring>
#include <mutex>
#include <new>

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
  static Object make(QPDFObjectHandle h, bool dereferenced) {
    Object o;
    handle(o) = std::move(h);
    o.dereferenced_ = dereferenced;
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
Object::Object(const Object& other) : dereferenced_(other.dereferenced_) {
  new (storage_) QPDFObjectHandle(ObjectAccess::handle(other));
}
Object::Object(Object&& other) noexcept : dereferenced_(other.dereferenced_) {
  new (storage_) QPDFObjectHandle(std::move(H(other)));
}
Object& Object::operator=(const Object& other) {
  H(*this) = ObjectAccess::handle(other);
  dereferenced_ = other.dereferenced_;
  return *this;
}
Object& Object::operator=(Object&& other) noexcept {
  H(*this) = std::move(H(other));
  dereferenced_ = other.dereferenced_;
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

struct Document::Impl {
  std::vector<std::uint8_t> owned;
  std::span<const std::uint8_t> bytes;
  std::unique_ptr<QPDF> qpdf;
  std::vector<XrefEntry> xref;
  bool content_unavailable = false;
  // A view of `bytes` for transient parses (made on first use).
  std::unique_ptr<Buffer> transient_buffer;
  std::shared_ptr<InputSource> transient_input;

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

bool Document::contains(PdfObjectId id) const {
  auto it = std::lower_bound(impl_->xref.begin(), impl_->xref.end(), id,
                             [](const XrefEntry& e, PdfObjectId wanted) { return e.id < wanted; });
  return it != impl_->xref.end() && it->id == id;
}

std::optional<Object> Document::object(PdfObjectId id) const {
  if (!contains(id)) return std::nullopt;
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
  auto it = std::lower_bound(impl_->xref.begin(), impl_->xref.end(), id,
                             [](const XrefEntry& e, PdfObjectId wanted) { return e.id < wanted; });
  if (it == impl_->xref.end() || it->id != id) return std::nullopt;
  // Parsing afresh only pays off for large documents: a small one is
  // cheaper to keep whole than to parse again on every walk.
  if (it->type != XrefEntry::Type::InUse || impl_->xref.size() <= keep_everything_below) return object(id);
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
    return ObjectAccess::make(std::move(value), true);
  } catch (...) {
    return object(id);
  }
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
