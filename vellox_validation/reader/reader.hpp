#pragma once
// The PDF object reader: the one room that talks to qpdf. Everything else
// sees documents, objects and errors of ours.
//
// Lifetimes: a Document borrows or owns the input bytes; every Object handed
// out by a Document must not outlive it.

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vellox_validation/core/error.hpp"
#include "vellox_validation/core/object_id.hpp"

namespace vellox::reader {

enum class ObjectKind : std::uint8_t {
  Null,
  Boolean,
  Integer,
  Real,
  Name,
  String,
  Array,
  Dictionary,
  Stream,
  Reference,
  Other,  // content-stream operators, inline images and reader placeholders
};

// Which filters a decode undoes. Generalized: Flate, LZW, ASCII85, ASCIIHex.
// Specialized adds RunLength; All adds DCT.
enum class DecodeLevel : std::uint8_t { Generalized, Specialized, All };

struct DecodedStream {
  std::vector<std::uint8_t> data;
  // False when some filter of the stream is one the reader cannot undo
  // (JBIG2, JPX, CCITTFax, an unknown name, or one above the level asked
  // for): `data` then holds the stored bytes unchanged.
  bool filtered = true;
};

struct DecodeError {
  // True when the decoded output went past the byte limit; otherwise the
  // data is corrupt and `message` says why.
  bool limit_exceeded = false;
  std::string message;
};

struct XrefEntry {
  enum class Type : std::uint8_t { Free, InUse, Compressed };
  PdfObjectId id;
  Type type = Type::InUse;
  std::uint64_t offset = 0;          // InUse: byte offset of "N G obj"
  std::uint32_t stream_number = 0;   // Compressed: the object stream
  std::uint32_t stream_index = 0;    // Compressed: index inside it
};

// What a walk over every object looks for, for `Document::may_match`. An
// object matches when it is a dictionary (or a stream's dictionary) whose
// /Type is one of `types`, or that has one of `keys` at its top level, or
// when it is a stream and `streams` is set. Names are given without the
// slash.
struct ObjectQuery {
  std::vector<std::string_view> types;
  std::vector<std::string_view> keys;
  bool streams = false;
};

struct EncryptionState {
  bool encrypted = false;
  // The reader decrypted strings and streams (with the empty user password).
  bool content_available = true;
  // The P entry as the reader's decryption state holds it, sign-extended.
  std::optional<std::int64_t> permissions;
};

// A small value handle to one object of a loaded document. Values taken out
// of a container keep indirect references as ObjectKind::Reference; objects
// taken from the document's table are the objects themselves. Accessors on
// the wrong kind return the zero value (false, 0, "", an empty container);
// they never throw.
class Object {
 public:
  Object();
  Object(const Object& other);
  Object(Object&& other) noexcept;
  Object& operator=(const Object& other);
  Object& operator=(Object&& other) noexcept;
  ~Object();

  // A name object of no document, for values written inside content
  // streams (a colour space named by an operator). `name` without slash.
  static Object make_name(std::string_view name);

  ObjectKind kind() const;
  bool is_null() const { return kind() == ObjectKind::Null; }
  bool is_boolean() const { return kind() == ObjectKind::Boolean; }
  bool is_integer() const { return kind() == ObjectKind::Integer; }
  bool is_real() const { return kind() == ObjectKind::Real; }
  bool is_number() const { return is_integer() || is_real(); }
  bool is_name() const { return kind() == ObjectKind::Name; }
  bool is_string() const { return kind() == ObjectKind::String; }
  bool is_array() const { return kind() == ObjectKind::Array; }
  bool is_dictionary() const { return kind() == ObjectKind::Dictionary; }
  bool is_stream() const { return kind() == ObjectKind::Stream; }
  // A dictionary, or a stream's dictionary.
  bool is_dictionary_based() const { return is_dictionary() || is_stream(); }
  bool is_reference() const { return kind() == ObjectKind::Reference; }

  bool boolean_value() const;
  std::int64_t integer_value() const;
  // Reals only; see number_value for either kind.
  double real_value() const;
  double number_value() const;
  // The name's bytes with number-sign escapes decoded, without the slash.
  std::string name() const;
  bool is_name(std::string_view expected) const;
  // The string's bytes (decrypted when the document is encrypted).
  std::string string_bytes() const;

  std::size_t array_size() const;
  Object array_item(std::size_t index) const;

  // Dictionary entries (of a dictionary or a stream's dictionary). `get`
  // answers every key written in the file, null values included.
  std::optional<Object> get(std::string_view key) const;
  // Every key in byte order, null-valued entries included.
  std::vector<std::string> keys() const;
  std::vector<std::pair<std::string, Object>> entries() const;
  std::size_t dictionary_size() const;

  // Reference only: the identity it points to.
  PdfObjectId reference_id() const;
  // The identity of an indirect object taken from the document's table, or
  // of a reference.
  std::optional<PdfObjectId> object_id() const;

  // Streams: the dictionary as a Dictionary object, the stored length and
  // bytes (decrypted, not decoded), and where the stored bytes began in the
  // file when the reader recorded it.
  Object stream_dictionary() const;
  std::size_t raw_data_length() const;
  std::vector<std::uint8_t> raw_data() const;
  std::optional<std::uint64_t> parsed_offset() const;

  // Decodes the stream's filters, failing with limit_exceeded as soon as
  // more than `limit` bytes come out.
  std::expected<DecodedStream, DecodeError> decode(std::uint64_t limit,
                                                   DecodeLevel level = DecodeLevel::Specialized) const;

  // The reader's own textual form; for diagnostics and tests only.
  std::string debug_text() const;

 private:
  friend class Document;
  friend struct ObjectAccess;
  alignas(8) unsigned char storage_[16];
  bool dereferenced_ = false;
  // The table identity of an object the reader parsed on its own (those do
  // not carry one inside the reader).
  std::optional<PdfObjectId> table_id_;
};

struct LoadOptions {
  // Let the reader rebuild a damaged cross-reference table.
  bool attempt_recovery = true;
  // Object streams are decoded and checked while loading. A stream that
  // decodes to more than the first bound, or streams that together decode
  // to more than the second, fail the load with a decompression-limit
  // error.
  std::uint64_t max_object_stream_size = 33554432;
  std::uint64_t max_total_object_stream_size = 268435456;
};

class Document {
 public:
  // Borrows `bytes`, which must outlive the document.
  static std::expected<Document, ReaderError> load(std::span<const std::uint8_t> bytes,
                                                   const LoadOptions& options = {});
  // Takes ownership of `bytes`.
  static std::expected<Document, ReaderError> load(std::vector<std::uint8_t>&& bytes,
                                                   const LoadOptions& options = {});

  Document(Document&& other) noexcept;
  Document& operator=(Document&& other) noexcept;
  ~Document();

  // The header version as the reader reports it ("1.7"); the reader falls
  // back to "1.2" when there is no header.
  std::string pdf_version() const;
  // The trailer dictionary; for a file with a cross-reference stream, that
  // stream's dictionary.
  Object trailer() const;
  // Keys of the trailer in byte order (null-valued ones included).
  std::vector<std::string> trailer_keys() const;
  // The trailer's Encrypt entry, also when the reader had to load the file
  // without decrypting it.
  std::optional<Object> encrypt_entry() const;
  // The object with this identity when the cross-reference table has it.
  // The reader keeps every object outside object streams it has been asked
  // for; an object inside an object stream is parsed from the decoded
  // stream, which is kept, and only the most recently asked-for ones are
  // kept parsed. An object of a damaged object stream (one that does not
  // decode, or whose offset table is malformed) is missing, as is one the
  // table places in an object stream that does not list it.
  std::optional<Object> object(PdfObjectId id) const;
  // The same object parsed afresh and not kept by the reader: for walks
  // that visit every object once, so that memory does not grow with the
  // document. Strings of such transient objects are as stored (not
  // decrypted). Streams and every object of a small document are taken
  // from the reader as with `object`; an object inside an object stream is
  // parsed from the kept decoded stream without being kept.
  std::optional<Object> transient_object(PdfObjectId id) const;
  // For walks that meet each object a few times, close together, and need
  // not keep it (the structure tree): a transient object held in a small
  // cache of the most recently walked ones, so that memory does not grow
  // with the document. The kept object when the document's strings are
  // encrypted (transient strings are not decrypted) or the object lies in
  // an object stream.
  std::optional<Object> walked_object(PdfObjectId id) const;
  // The table has the object and it is not missing as described above.
  bool contains(PdfObjectId id) const;
  // False only when the object is surely none of what the query asks for.
  // Answered from the object's stored tokens, without building it; damaged
  // or unusual bytes answer true. For walks that look for a few kinds of
  // dictionary among every object.
  bool may_match(PdfObjectId id, const ObjectQuery& query) const;
  // In-use and compressed entries in ascending identity order. The reader
  // does not keep free entries. Entries of missing objects stay listed.
  const std::vector<XrefEntry>& xref_entries() const;
  // Objects listed in the table as compressed that are missing because
  // their object stream is damaged or does not list them.
  std::size_t missing_object_count() const;
  EncryptionState encryption() const;
  // The file's (last) cross-reference section is a stream.
  bool has_xref_stream() const;
  // The bytes the reader was loaded from.
  std::span<const std::uint8_t> bytes() const;

 private:
  struct Impl;
  explicit Document(std::unique_ptr<Impl> impl);
  std::optional<Object> compressed_object(std::size_t index, bool keep) const;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vellox::reader
