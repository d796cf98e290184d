/*
 * Tests the PDF reader through Document::load. Each test builds a file in memory, either with the
 * shared builder or by hand-writing objects, cross-reference sections and streams while recording
 * each object's byte offset, and then checks what the loaded document reports. The cases cover
 * plain value parsing, freshly parsed and cached copies agreeing with kept objects, bounded stream
 * decoding, objects packed into compressed object streams, cheap may_match pre-checks that must
 * never rule out a real match, and decompression limits on cross-reference and object streams. A
 * failed load carries a message and a flag that separates limit overruns from other failures.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>

#include "tests/support/pdf_builder.hpp"
#include "vellox_validation/reader/reader.hpp"

namespace vellox {
namespace {

using reader::Document;
using reader::ObjectKind;

// Sizes the buffer with compressBound, then shrinks it to the length that compress writes back
// into size. The result is a zlib stream of the kind a /FlateDecode stream holds.
std::string deflate(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
           static_cast<uLong>(data.size()));
  out.resize(size);
  return out;
}

TEST(Reader, LoadsObjectsTrailerAndXref) {
  // The dictionary added here is read back as object 5. The table lists five entries starting at
  // object 1, because free entry 0 is not reported.
  auto builder = test::minimal_document(2);
  // Holds one entry per value kind. /A#42 is a name with a # hex escape, (a\)b) is a string with
  // an escaped parenthesis, and 99 0 R refers to an object that does not exist.
  builder.add("<< /I 7 /R -1.5 /N /A#42 /S (a\\)b) /B true /Z null /Ref 99 0 R /Arr [1 (x) /y] >>");
  auto bytes = builder.bytes();
  auto document = Document::load(std::span<const std::uint8_t>(bytes));
  ASSERT_TRUE(document) << document.error().message;
  EXPECT_EQ(document->pdf_version(), "1.7");
  ASSERT_EQ(document->xref_entries().size(), 5u);
  EXPECT_EQ(document->xref_entries()[0].id, (PdfObjectId{1, 0}));
  EXPECT_EQ(document->xref_entries()[0].type, reader::XrefEntry::Type::InUse);
  // Trailer keys come back sorted by name, as dictionary keys do below.
  EXPECT_EQ(document->trailer_keys(), (std::vector<std::string>{"ID", "Root", "Size"}));

  auto root = document->trailer().get("Root");
  ASSERT_TRUE(root && root->is_reference());
  EXPECT_EQ(root->reference_id(), (PdfObjectId{1, 0}));
  // Lookups must match both number and generation: object 1 exists only with generation 0, so {1,
  // 1} finds nothing.
  EXPECT_FALSE(document->contains(PdfObjectId{9, 0}));
  EXPECT_FALSE(document->object(PdfObjectId{1, 1}));

  auto object = document->object(PdfObjectId{5, 0});
  ASSERT_TRUE(object && object->is_dictionary());
  EXPECT_EQ(object->get("I")->integer_value(), 7);
  EXPECT_DOUBLE_EQ(object->get("R")->real_value(), -1.5);
  EXPECT_EQ(object->get("N")->name(), "AB");
  EXPECT_TRUE(object->get("N")->is_name("AB"));
  EXPECT_EQ(object->get("S")->string_bytes(), "a)b");
  EXPECT_TRUE(object->get("B")->boolean_value());
  // A null value reads as an absent entry; a dangling reference stays a reference.
  EXPECT_FALSE(object->get("Z"));
  EXPECT_FALSE(object->get("Missing"));
  EXPECT_EQ(object->get("Ref")->reference_id(), (PdfObjectId{99, 0}));
  // Keys come back sorted, not in file order (I, R, N, S, ... in the source). Z is absent because
  // its null value counts as no entry.
  EXPECT_EQ(object->keys(), (std::vector<std::string>{"Arr", "B", "I", "N", "R", "Ref", "S"}));
  auto array = object->get("Arr");
  ASSERT_EQ(array->array_size(), 3u);
  EXPECT_EQ(array->array_item(1).string_bytes(), "x");
  // An index past the end gives a null object rather than an error.
  EXPECT_TRUE(array->array_item(7).is_null());
  // Wrong-kind accessors give zero values instead of failing.
  EXPECT_EQ(object->get("I")->name(), "");
  EXPECT_EQ(array->integer_value(), 0);
  // decode on a dictionary, which has no stream data, yields nothing.
  EXPECT_FALSE(object->decode(100));
}

TEST(Reader, TransientObjectsMatchKeptOnes) {
  auto builder = test::minimal_document();
  builder.add("<< /A [1 2 3 0 R] /B (s) >>");
  builder.add_stream("/Type /XObject", "data");
  // Only a large document is parsed afresh; a small one is kept whole.
  for (int i = 0; i < 8200; ++i) builder.add("<< /Filler " + std::to_string(i) + " >>");
  auto bytes = builder.bytes();
  auto document = Document::load(std::span<const std::uint8_t>(bytes));
  ASSERT_TRUE(document);
  // Objects 1 to 3 come from the builder, 4 is the dictionary and 5 is the stream. For each one,
  // the freshly parsed copy must match the kept copy in kind and in printed text.
  for (std::uint32_t n = 1; n <= 5; ++n) {
    auto kept = document->object(PdfObjectId{n, 0});
    auto fresh = document->transient_object(PdfObjectId{n, 0});
    ASSERT_TRUE(kept && fresh);
    EXPECT_EQ(fresh->kind(), kept->kind()) << n;
    EXPECT_EQ(fresh->debug_text(), kept->debug_text()) << n;
  }
  auto fresh = document->transient_object(PdfObjectId{4, 0});
  EXPECT_EQ(fresh->get("A")->array_item(2).reference_id(), (PdfObjectId{3, 0}));
  EXPECT_EQ(document->transient_object(PdfObjectId{5, 0})->raw_data_length(), 4u);
  // The fillers start at object 6, so the last one (i = 8199) is object 6 + 8199 = 8205. Object
  // 8206 lies past the table.
  EXPECT_EQ(document->transient_object(PdfObjectId{8205, 0})->get("Filler")->integer_value(), 8199);
  EXPECT_FALSE(document->transient_object(PdfObjectId{8206, 0}));
}

TEST(Reader, RejectsGarbageWithItsMessage) {
  // The inputs are an empty buffer, non-PDF text and a bare header. Each must fail with a
  // non-empty message, and none may be flagged as a decompression-limit failure.
  for (std::string input : {std::string(), std::string("garbage bytes"), std::string("%PDF-")}) {
    auto document = Document::load(test::to_bytes(input));
    ASSERT_FALSE(document) << input;
    EXPECT_FALSE(document.error().message.empty());
    EXPECT_FALSE(document.error().decompression_limit);
  }
}

TEST(Reader, DecodeIsBoundedAndDistinguishesLimitFromCorruption) {
  auto builder = test::minimal_document();
  // 100000 identical bytes deflate to a small stream that inflates to exactly plain.size(). This
  // lets the limit be set exactly at, or one byte under, the real output size.
  std::string plain(100000, 'A');
  int flate = builder.add_stream("/Filter /FlateDecode", deflate(plain));
  int corrupt = builder.add_stream("/Filter /FlateDecode", "this is not zlib data");
  int jpx = builder.add_stream("/Filter /JPXDecode", "raw-bytes");
  int hex = builder.add_stream("/Filter /ASCIIHexDecode", "48 49>");
  auto bytes = builder.bytes();
  auto document = Document::load(std::span<const std::uint8_t>(bytes));
  ASSERT_TRUE(document);
  // Returns the object by value, so each decode call below works on a fresh copy of the stream
  // object.
  auto stream = [&](int n) { return *document->object(PdfObjectId{static_cast<std::uint32_t>(n), 0}); };

  // decode's argument is the largest output allowed. Output of exactly that size succeeds and is
  // marked filtered.
  auto full = stream(flate).decode(plain.size());
  ASSERT_TRUE(full);
  EXPECT_TRUE(full->filtered);
  EXPECT_EQ(full->data.size(), plain.size());

  // One byte under the inflated size fails with limit_exceeded set.
  auto over = stream(flate).decode(plain.size() - 1);
  ASSERT_FALSE(over);
  EXPECT_TRUE(over.error().limit_exceeded);
  // The document stays usable after an overflow.
  EXPECT_TRUE(stream(flate).decode(plain.size()));

  // Data that does not inflate fails without the limit flag, so callers can tell damaged data from
  // an overrun.
  auto broken = stream(corrupt).decode(1000);
  ASSERT_FALSE(broken);
  EXPECT_FALSE(broken.error().limit_exceeded);

  // An unsupported filter is not an error: the stored bytes come back unchanged, with filtered
  // false.
  auto undecodable = stream(jpx).decode(1000);
  ASSERT_TRUE(undecodable);
  EXPECT_FALSE(undecodable->filtered);
  EXPECT_EQ(std::string(undecodable->data.begin(), undecodable->data.end()), "raw-bytes");

  // The hex filter skips the space and stops at >. raw_data_length counts the six stored bytes,
  // not the two decoded ones.
  auto ahx = stream(hex).decode(1000);
  ASSERT_TRUE(ahx);
  EXPECT_EQ(std::string(ahx->data.begin(), ahx->data.end()), "HI");
  EXPECT_EQ(stream(hex).raw_data_length(), 6u);
}

TEST(Reader, OwnedBytesOutliveTheCaller) {
  // Declared outside the block, so the document is used after the byte buffer's scope has ended.
  std::optional<Document> document;
  {
    auto bytes = test::minimal_document(3).bytes();
    // Passes the vector as an rvalue. The reads after the block check that the document still
    // answers once the caller's buffer is gone.
    auto loaded = Document::load(std::move(bytes));
    ASSERT_TRUE(loaded);
    document = std::move(*loaded);
  }
  auto pages = document->object(PdfObjectId{2, 0});
  ASSERT_TRUE(pages);
  EXPECT_EQ(pages->get("Count")->integer_value(), 3);
  // The builder's file reports neither encryption nor a cross-reference stream.
  EXPECT_FALSE(document->encryption().encrypted);
  EXPECT_FALSE(document->has_xref_stream());
}

// A file whose objects 3 and 4 sit in object stream 5, found through a
// cross-reference stream (object 7). Object 6 is a stream whose /Length is
// object 4. `header` and `objects` are the object stream's table and body;
// `data` replaces the stored stream data when set.
struct ObjectStreamFile {
  // Holds pairs of object number and offset from /First. Object 3 starts at 0, and object 4 starts
  // at 11, the length of "<< /A 1 >> ", where 25 begins. /First is header.size(), which is 9.
  std::string header = "3 0 4 11 ";
  std::string objects = "<< /A 1 >> 25 ";
  // When unset, the stored data is the deflated header followed by the objects.
  std::optional<std::string> data;
  // Text placed in object 5's dictionary right after /First, used to add or repeat keys.
  std::string extra = "";
  // The object number written into the type-2 entries of objects 3 and 4. Changing it makes those
  // entries name a non-stream or an absent object.
  std::string stream_number = "5";

  std::vector<std::uint8_t> bytes() const {
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    // Offsets are indexed by object number from 0 to 7. Entries 0, 3 and 4 stay zero because those
    // objects have no byte offset of their own.
    std::vector<std::size_t> offsets(8, 0);
    auto object = [&](int n, const std::string& body) {
      offsets[static_cast<std::size_t>(n)] = out.size();
      out += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
    };
    object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    std::string decoded = header + objects;
    std::string stored = data ? *data : deflate(decoded);
    object(5, "<< /Type /ObjStm /N 2 /First " + std::to_string(header.size()) + extra +
                  " /Filter /FlateDecode /Length " + std::to_string(stored.size()) + " >>\nstream\n" + stored +
                  "\nendstream");
    // Object 6's /Length is object 4 (25), which lives in the object stream. Reading object 6's
    // data therefore depends on the object stream loading.
    object(6, "<< /Length 4 0 R >>\nstream\n" + std::string(25, 'x') + "\nendstream");
    // The cross-reference stream is object 7. Its offset is recorded first because both its own
    // entry and startxref need it.
    offsets[7] = out.size();
    // /W [1 4 2]: type, offset or object-stream number, generation or index.
    std::string table;
    // Writes one 7-byte entry: the type byte, then the 32-bit field most significant byte first,
    // then the 16-bit index in the same order. For example, index 0xFFFF gives two 0xFF bytes.
    auto entry = [&](int type, std::uint32_t field, int index) {
      table += static_cast<char>(type);
      for (int shift = 24; shift >= 0; shift -= 8) table += static_cast<char>((field >> shift) & 0xFF);
      table += static_cast<char>((index >> 8) & 0xFF);
      table += static_cast<char>(index & 0xFF);
    };
    const auto stream = static_cast<std::uint32_t>(std::stoul(stream_number));
    // Entry 0 is the free-list head with generation 0xFFFF. The type-2 entries for 3 and 4 give
    // the object stream number and the pair's index in its table.
    entry(0, 0, 0xFFFF);
    entry(1, static_cast<std::uint32_t>(offsets[1]), 0);
    entry(1, static_cast<std::uint32_t>(offsets[2]), 0);
    entry(2, stream, 0);
    entry(2, stream, 1);
    entry(1, static_cast<std::uint32_t>(offsets[5]), 0);
    entry(1, static_cast<std::uint32_t>(offsets[6]), 0);
    entry(1, static_cast<std::uint32_t>(offsets[7]), 0);
    // /Size 8 covers objects 0 to 7, matching the eight entries written.
    out += "7 0 obj\n<< /Type /XRef /Size 8 /W [1 4 2] /Root 1 0 R /Length " + std::to_string(table.size()) +
           " >>\nstream\n" + table + "\nendstream\nendobj\n";
    out += "startxref\n" + std::to_string(offsets[7]) + "\n%%EOF\n";
    return test::to_bytes(out);
  }
};

TEST(ReaderObjectStreams, ObjectsAreServedFromTheCheckedStream) {
  auto bytes = ObjectStreamFile{}.bytes();
  auto document = Document::load(std::span<const std::uint8_t>(bytes));
  ASSERT_TRUE(document) << document.error().message;
  // Counts table entries whose objects could not be produced. Here both packed objects resolve.
  EXPECT_EQ(document->missing_object_count(), 0u);
  EXPECT_TRUE(document->contains(PdfObjectId{3, 0}));
  for (int round = 0; round < 2; ++round) {  // parsed, then taken from the recent ones
    auto kept = document->object(PdfObjectId{3, 0});
    ASSERT_TRUE(kept && kept->is_dictionary());
    EXPECT_EQ(kept->get("A")->integer_value(), 1);
    EXPECT_EQ(kept->object_id(), (PdfObjectId{3, 0}));
  }
  auto fresh = document->transient_object(PdfObjectId{4, 0});
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->integer_value(), 25);
  EXPECT_EQ(fresh->object_id(), (PdfObjectId{4, 0}));
  // /Length 4 0 R resolves to 25 through the object stream, so exactly the 25 stored bytes are
  // counted.
  EXPECT_EQ(document->object(PdfObjectId{6, 0})->raw_data_length(), 25u);
}

TEST(ReaderObjectStreams, DamagedStreamsLeaveTheirObjectsMissing) {
  struct Case {
    const char* what;
    ObjectStreamFile file;
    std::size_t missing;
  };
  // Starts from the working file and applies one change, so each case differs from it in a single
  // field.
  auto with = [](auto change) {
    ObjectStreamFile file;
    change(file);
    return file;
  };
  // missing is how many of objects 3 and 4 end up absent. Every damage except the last loses the
  // whole stream, and with it both objects.
  const Case cases[] = {
      {"offsets not increasing", with([](auto& f) { f.header = "3 11 4 0 "; }), 2},
      {"offset past the data", with([](auto& f) { f.header = "3 0 4 99 "; }), 2},
      {"fewer pairs than /N", with([](auto& f) { f.header = "3 0 "; }), 2},
      {"non-integer in the table", with([](auto& f) { f.header = "3 0 4 x1 "; }), 2},
      {"object number zero", with([](auto& f) { f.header = "0 0 4 11 "; }), 2},
      {"/First past the data", with([](auto& f) { f.extra = " /First 9999"; }), 2},
      {"data that does not inflate", with([](auto& f) { f.data = "not zlib data at all"; }), 2},
      {"not a stream", with([](auto& f) { f.stream_number = "1"; }), 2},
      // Its table size would have to be read from an object stream first.
      {"/N inside an object stream", with([](auto& f) { f.extra = " /N 4 0 R"; }), 2},
      {"no such object", with([](auto& f) { f.stream_number = "40"; }), 2},
      // The table lists 3 twice and never 4: only 4 is missing.
      {"object not listed", with([](auto& f) { f.header = "3 0 3 11 "; }), 1},
  };
  for (const Case& c : cases) {
    auto bytes = c.file.bytes();
    auto document = Document::load(std::span<const std::uint8_t>(bytes));
    ASSERT_TRUE(document) << c.what << ": " << document.error().message;
    EXPECT_EQ(document->missing_object_count(), c.missing) << c.what;
    EXPECT_FALSE(document->object(PdfObjectId{4, 0})) << c.what;
    EXPECT_FALSE(document->transient_object(PdfObjectId{4, 0})) << c.what;
    EXPECT_FALSE(document->contains(PdfObjectId{4, 0})) << c.what;
    // Object 3 is absent exactly when the whole stream was rejected.
    EXPECT_EQ(c.missing == 2, !document->object(PdfObjectId{3, 0})) << c.what;
    // Missing objects stay in the table, and the reader's own use of one
    // (object 6's /Length) finds a null: the data is then found by its
    // endstream, end of line included.
    EXPECT_EQ(document->xref_entries().size(), 7u) << c.what;
    auto stream = document->object(PdfObjectId{6, 0});
    ASSERT_TRUE(stream && stream->is_stream()) << c.what;
    // 25 'x' bytes plus the newline before endstream make 26.
    EXPECT_EQ(stream->raw_data_length(), 26u) << c.what;
  }
}

TEST(ReaderObjectStreams, AnObjectIsReadOnlyInsideItsOwnSlice) {
  // Object 3 opens a string it never closes: it must not swallow object 4.
  ObjectStreamFile file;
  // Object 3's slice runs from offset 0 to 6 after /First, that is "(open ". Object 4's 25 begins
  // at offset 6.
  file.header = "3 0 4 6 ";
  file.objects = "(open 25 ";
  auto bytes = file.bytes();
  auto document = Document::load(std::span<const std::uint8_t>(bytes));
  ASSERT_TRUE(document);
  auto four = document->object(PdfObjectId{4, 0});
  ASSERT_TRUE(four);
  EXPECT_EQ(four->integer_value(), 25);
  EXPECT_TRUE(document->object(PdfObjectId{3, 0}));  // whatever the reader made of it
}

TEST(ReaderObjectStreams, TypeQuestionsAreAnsweredWithoutMissingAnyCandidate) {
  struct Case {
    std::string body;
    bool may_be_font;
  };
  const Case cases[] = {
      {"<< /Type /Font /Subtype /Type1 >>", true},
      {"<< /Type /Annot /Font /Type >>", false},
      {"<< /S /Type /Type /Font >>", true},  // the first /Type is a value
      {"<< /A << /Type /Font >> /B [/Type /Font] >>", false},
      {"[/Type /Font]", false},
      {"42", false},
      {"<< /Type 9 0 R >>", true},  // a reference may lead to /Font
      {"<< /T#79pe /Font >>", true},
      {"<< /Type (Font) /Font /Type >>", false},
      {"<< /Type /Font", true},  // unterminated: the parser decides
  };
  for (const Case& c : cases) {
    ObjectStreamFile file;
    file.objects = c.body + " 25 ";
    // Object 4's offset is the body length plus the separating space, so 25 always starts right
    // after the body.
    file.header = "3 0 4 " + std::to_string(c.body.size() + 1) + " ";
    auto bytes = file.bytes();
    auto document = Document::load(std::span<const std::uint8_t>(bytes));
    ASSERT_TRUE(document) << c.body;
    // Asks whether object 3 could have /Type /Sig or /Font. A false yes is allowed; the checks
    // below reject a false no.
    reader::ObjectQuery types;
    types.types = {"Sig", "Font"};
    EXPECT_EQ(document->may_match(PdfObjectId{3, 0}, types), c.may_be_font) << c.body;
    // Whatever is not a candidate really is not one.
    if (!c.may_be_font) {
      auto object = document->object(PdfObjectId{3, 0});
      ASSERT_TRUE(object);
      // Only a dictionary can hold /Type here, so anything else counts as having no type.
      auto type = object->is_dictionary() ? object->get("Type") : std::nullopt;
      EXPECT_FALSE(type && type->is_name("Font")) << c.body;
    }
  }
  // Objects of object streams are never streams.
  reader::ObjectQuery streams;
  streams.streams = true;
  // A query for streams alone rules out any object held in an object stream.
  EXPECT_FALSE(Document::load(ObjectStreamFile{}.bytes())->may_match(PdfObjectId{3, 0}, streams));
}

// The same questions for objects outside object streams, answered from the
// bytes between an object's offset and the next object's: whatever is not
// a candidate really is not one once parsed.
TEST(ReaderObjectQueries, ObjectsOutsideObjectStreamsAreAnsweredFromTheirBytes) {
  struct Case {
    std::string body;
    bool may_be_font;
    bool may_have_key;        // /AF or /EF at the top level
    // Means /Type /Sig at the top level, or a stream.
    bool may_be_sig_or_stream;
  };
  const Case cases[] = {
      {"<< /Type /Font /Subtype /Type1 >>", true, false, false},
      {"<< /Type /Annot /Font /Type >>", false, false, false},
      {"<< /S /Type /Type /Font >>", true, false, false},
      {"<< /A << /Type /Font /EF 1 >> /B [/Type /Font /AF] >>", false, false, false},
      {"[/Type /Font /AF]", false, false, false},
      {"42", false, false, false},
      {"<< /Type 9 0 R >>", true, false, true},  // a reference may lead to /Font or /Sig
      {"<< /T#79pe /F#6Fnt >>", true, false, false},
      {"<< /Type (Font) /X (/AF) /Font /Type >>", false, false, false},
      {"<< /Type /Font", true, true, true},  // unterminated: the parser decides
      {"<< /Type /Sig /Contents <00> >>", false, false, true},
      {"<< /Length 3 >>\nstream\nabc\nendstream", false, false, true},
      {"<< /Type /Filespec /E#46 << /F 4 0 R >> >>", false, true, false},
      {"<< /AF [] % /Type /Font\n>>", false, true, false},
  };
  for (const Case& c : cases) {
    std::string out = "%PDF-1.7\n";
    std::vector<std::size_t> offsets(4, 0);
    auto object = [&](int n, const std::string& body) {
      offsets[static_cast<std::size_t>(n)] = out.size();
      out += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
    };
    object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    // Object 3 is written between 1 and 2, so its bytes end where object 2 begins rather than at
    // the table.
    object(3, c.body);
    object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    const std::size_t xref = out.size();
    // Classic table of 20-byte lines: free entry 0 first, then objects 1 to 3 in number order,
    // even though 3 sits before 2 in the file.
    out += "xref\n0 4\n0000000000 65535 f \n";
    for (int n = 1; n <= 3; ++n) {
      char line[32];
      // %010zu pads the offset with zeros to ten digits, keeping each line at 20 bytes.
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[static_cast<std::size_t>(n)]);
      out += line;
    }
    out += "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    std::vector<std::uint8_t> bytes(out.begin(), out.end());
    auto document = Document::load(std::span<const std::uint8_t>(bytes));
    ASSERT_TRUE(document) << c.body;
    const PdfObjectId id{3, 0};
    reader::ObjectQuery font;
    font.types = {"Font"};
    reader::ObjectQuery keys;
    keys.keys = {"AF", "EF"};
    reader::ObjectQuery sig_or_stream;
    sig_or_stream.types = {"Sig"};
    sig_or_stream.streams = true;
    EXPECT_EQ(document->may_match(id, font), c.may_be_font) << c.body;
    EXPECT_EQ(document->may_match(id, keys), c.may_have_key) << c.body;
    EXPECT_EQ(document->may_match(id, sig_or_stream), c.may_be_sig_or_stream) << c.body;

    // The parsed object is the reference answer. Its dictionary, or a stream's dictionary, must
    // hold nothing that a no answer ruled out.
    auto parsed = document->object(id);
    ASSERT_TRUE(parsed) << c.body;
    std::optional<reader::Object> dictionary;
    if (parsed->is_dictionary()) dictionary = *parsed;
    if (parsed->is_stream()) dictionary = parsed->stream_dictionary();
    auto type = dictionary ? dictionary->get("Type") : std::nullopt;
    if (!c.may_be_font) {
      EXPECT_FALSE(type && type->is_name("Font")) << c.body;
    }
    if (!c.may_have_key) {
      EXPECT_FALSE(dictionary && (dictionary->get("AF") || dictionary->get("EF"))) << c.body;
    }
    if (!c.may_be_sig_or_stream) {
      EXPECT_FALSE(parsed->is_stream() || (type && type->is_name("Sig"))) << c.body;
    }
  }
}

// Walked objects of a large document are parsed afresh and held in a small
// cache: the same values as the kept objects, also after the cache has
// turned over, and a missing object stays missing.
TEST(ReaderWalkedObjects, AgreeWithKeptObjects) {
  test::PdfBuilder builder = test::minimal_document();
  std::vector<int> numbers;
  for (int i = 0; i < 9000; ++i) {
    numbers.push_back(builder.add("<< /N " + std::to_string(i) + " /S (s" + std::to_string(i) + ") /R 1 0 R >>"));
  }
  auto bytes = builder.bytes();
  auto document = Document::load(std::span<const std::uint8_t>(bytes));
  ASSERT_TRUE(document);
  // Runs two rounds, so the second pass is served after earlier entries have been pushed out of
  // the small cache.
  for (int round = 0; round < 2; ++round) {
    // Takes every 997th index (0, 997, ..., 8973), giving ten samples spread across the file.
    for (std::size_t i = 0; i < numbers.size(); i += 997) {
      const PdfObjectId id{static_cast<std::uint32_t>(numbers[i]), 0};
      auto walked = document->walked_object(id);
      auto kept = document->object(id);
      ASSERT_TRUE(walked && kept);
      EXPECT_EQ(walked->get("N")->integer_value(), static_cast<std::int64_t>(i));
      EXPECT_EQ(walked->get("S")->string_bytes(), kept->get("S")->string_bytes());
      EXPECT_TRUE(walked->get("R")->is_reference());
      EXPECT_EQ(walked->object_id(), id);
    }
  }
  // This number is far past the table, so the lookup must return nothing.
  EXPECT_FALSE(document->walked_object(PdfObjectId{999999, 0}));
}

// A file whose only cross-reference section is a compressed stream. `pad`
// zero bytes after the table make the stream a compression bomb; `type`
// spells its /Type; `before_length` is put into the dictionary before
// /Length; `length` overrides /Length.
std::vector<std::uint8_t> xref_stream_file(std::size_t pad, const std::string& type = "/XRef",
                                           const std::string& before_length = "",
                                           std::optional<std::string> length = std::nullopt) {
  std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets(4, 0);
  // Offsets are recorded before each object is written. Object 3 is the cross-reference stream
  // itself.
  offsets[1] = out.size();
  out += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  offsets[2] = out.size();
  out += "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
  offsets[3] = out.size();
  std::string table;
  auto entry = [&](int kind, std::uint32_t field, int index) {
    table += static_cast<char>(kind);
    for (int shift = 24; shift >= 0; shift -= 8) table += static_cast<char>((field >> shift) & 0xFF);
    table += static_cast<char>((index >> 8) & 0xFF);
    table += static_cast<char>(index & 0xFF);
  };
  entry(0, 0, 0xFFFF);
  for (int n = 1; n <= 3; ++n) entry(1, static_cast<std::uint32_t>(offsets[static_cast<std::size_t>(n)]), 0);
  // The table is 4 entries of 7 bytes, 28 in all. The pad zeros after it compress to very little
  // but inflate to pad extra bytes.
  const std::string stored = deflate(table + std::string(pad, '\0'));
  // before_length goes ahead of /Length, so a string containing "obj" sits inside the dictionary
  // the reader scans.
  out += "3 0 obj\n<< /Type " + type + " /Size 4 /W [1 4 2] /Root 1 0 R /Filter /FlateDecode " + before_length +
         " /Length " + length.value_or(std::to_string(stored.size())) + " >>\nstream\n" + stored +
         "\nendstream\nendobj\n";
  out += "startxref\n" + std::to_string(offsets[3]) + "\n%%EOF\n";
  return test::to_bytes(out);
}

TEST(ReaderCrossReferenceStreams, AreDecodedUnderTheObjectStreamLimitBeforeOpening) {
  reader::LoadOptions options;
  // Sets a 1 MiB ceiling (1 << 20) per object stream, which the cases below show also bounds the
  // cross-reference stream.
  options.max_object_stream_size = 1 << 20;
  {
    // Without padding, the table inflates well under the limit and the file opens.
    auto bytes = xref_stream_file(0);
    auto document = Document::load(std::span<const std::uint8_t>(bytes), options);
    ASSERT_TRUE(document) << document.error().message;
    EXPECT_TRUE(document->contains(PdfObjectId{2, 0}));
  }
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  // 4 MiB of zeros inflate past the 1 MiB limit. Each case disguises the type or the length
  // differently, and all must fail with the limit flag set.
  const std::size_t bomb = 4u << 20;
  const Case bombs[] = {
      {"plain", xref_stream_file(bomb)},
      {"type spelled with an escape", xref_stream_file(bomb, "/#58Ref")},
      {"obj inside a string of the dictionary", xref_stream_file(bomb, "/XRef", "/Note (1 0 obj)")},
      {"length past the end of the file", xref_stream_file(bomb, "/XRef", "", "999999999")},
      {"length given by reference", xref_stream_file(bomb, "/XRef", "", "9 0 R")},
  };
  for (const Case& c : bombs) {
    auto document = Document::load(std::span<const std::uint8_t>(c.bytes), options);
    ASSERT_FALSE(document) << c.what;
    EXPECT_TRUE(document.error().decompression_limit) << c.what;
  }
  // Within the limit, the same padded table opens (the reader ignores the
  // bytes after the table it needs).
  options.max_object_stream_size = 8u << 20;
  // The same 4 MiB bomb as above, now under an 8 MiB limit.
  auto bytes = xref_stream_file(bomb);
  EXPECT_TRUE(Document::load(std::span<const std::uint8_t>(bytes), options));
}

TEST(ReaderObjectStreams, DecodingIsBoundedPerStreamAndInTotal) {
  ObjectStreamFile file;
  file.objects = "<< /A 1 >> 25 " + std::string(5000, ' ');
  auto bytes = file.bytes();
  // size is the decoded length: the header plus the objects, including the 5000 padding spaces.
  const std::uint64_t size = file.header.size() + file.objects.size();
  struct Case {
    std::uint64_t per_stream, total;
    bool fails;
  };
  // Limits are inclusive. Equal to size passes; one byte under either the per-stream or the total
  // limit fails.
  for (const Case& c : {Case{size, size, false}, Case{size - 1, size * 2, true}, Case{size * 2, size - 1, true}}) {
    reader::LoadOptions options;
    options.max_object_stream_size = c.per_stream;
    options.max_total_object_stream_size = c.total;
    auto document = Document::load(std::span<const std::uint8_t>(bytes), options);
    ASSERT_EQ(!document, c.fails) << c.per_stream << " " << c.total;
    if (!document) {
      EXPECT_TRUE(document.error().decompression_limit);
    }
  }
}

}  // namespace
}  // namespace vellox
