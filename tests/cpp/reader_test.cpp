#include <gtest/gtest.h>

#include <zlib.h>

#include "tests/support/pdf_builder.hpp"
#include "vellox_validation/reader/reader.hpp"

namespace vellox {
namespace {

using reader::Document;
using reader::ObjectKind;

std::string deflate(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
           static_cast<uLong>(data.size()));
  out.resize(size);
  return out;
}

TEST(Reader, LoadsObjectsTrailerAndXref) {
  auto builder = test::minimal_document(2);
  builder.add("<< /I 7 /R -1.5 /N /A#42 /S (a\\)b) /B true /Z null /Ref 99 0 R /Arr [1 (x) /y] >>");
  auto bytes = builder.bytes();
  auto document = Document::load(std::span<const std::uint8_t>(bytes));
  ASSERT_TRUE(document) << document.error().message;
  EXPECT_EQ(document->pdf_version(), "1.7");
  ASSERT_EQ(document->xref_entries().size(), 5u);
  EXPECT_EQ(document->xref_entries()[0].id, (PdfObjectId{1, 0}));
  EXPECT_EQ(document->xref_entries()[0].type, reader::XrefEntry::Type::InUse);
  EXPECT_EQ(document->trailer_keys(), (std::vector<std::string>{"ID", "Root", "Size"}));

  auto root = document->trailer().get("Root");
  ASSERT_TRUE(root && root->is_reference());
  EXPECT_EQ(root->reference_id(), (PdfObjectId{1, 0}));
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
  EXPECT_EQ(object->keys(), (std::vector<std::string>{"Arr", "B", "I", "N", "R", "Ref", "S"}));
  auto array = object->get("Arr");
  ASSERT_EQ(array->array_size(), 3u);
  EXPECT_EQ(array->array_item(1).string_bytes(), "x");
  EXPECT_TRUE(array->array_item(7).is_null());
  // Wrong-kind accessors give zero values instead of failing.
  EXPECT_EQ(object->get("I")->name(), "");
  EXPECT_EQ(array->integer_value(), 0);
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
  EXPECT_EQ(document->transient_object(PdfObjectId{8205, 0})->get("Filler")->integer_value(), 8199);
  EXPECT_FALSE(document->transient_object(PdfObjectId{8206, 0}));
}

TEST(Reader, RejectsGarbageWithItsMessage) {
  for (std::string input : {std::string(), std::string("garbage bytes"), std::string("%PDF-")}) {
    auto document = Document::load(test::to_bytes(input));
    ASSERT_FALSE(document) << input;
    EXPECT_FALSE(document.error().message.empty());
    EXPECT_FALSE(document.error().decompression_limit);
  }
}

TEST(Reader, DecodeIsBoundedAndDistinguishesLimitFromCorruption) {
  auto builder = test::minimal_document();
  std::string plain(100000, 'A');
  int flate = builder.add_stream("/Filter /FlateDecode", deflate(plain));
  int corrupt = builder.add_stream("/Filter /FlateDecode", "this is not zlib data");
  int jpx = builder.add_stream("/Filter /JPXDecode", "raw-bytes");
  int hex = builder.add_stream("/Filter /ASCIIHexDecode", "48 49>");
  auto bytes = builder.bytes();
  auto document = Document::load(std::span<const std::uint8_t>(bytes));
  ASSERT_TRUE(document);
  auto stream = [&](int n) { return *document->object(PdfObjectId{static_cast<std::uint32_t>(n), 0}); };

  auto full = stream(flate).decode(plain.size());
  ASSERT_TRUE(full);
  EXPECT_TRUE(full->filtered);
  EXPECT_EQ(full->data.size(), plain.size());

  auto over = stream(flate).decode(plain.size() - 1);
  ASSERT_FALSE(over);
  EXPECT_TRUE(over.error().limit_exceeded);
  // The document stays usable after an overflow.
  EXPECT_TRUE(stream(flate).decode(plain.size()));

  auto broken = stream(corrupt).decode(1000);
  ASSERT_FALSE(broken);
  EXPECT_FALSE(broken.error().limit_exceeded);

  auto undecodable = stream(jpx).decode(1000);
  ASSERT_TRUE(undecodable);
  EXPECT_FALSE(undecodable->filtered);
  EXPECT_EQ(std::string(undecodable->data.begin(), undecodable->data.end()), "raw-bytes");

  auto ahx = stream(hex).decode(1000);
  ASSERT_TRUE(ahx);
  EXPECT_EQ(std::string(ahx->data.begin(), ahx->data.end()), "HI");
  EXPECT_EQ(stream(hex).raw_data_length(), 6u);
}

TEST(Reader, OwnedBytesOutliveTheCaller) {
  std::optional<Document> document;
  {
    auto bytes = test::minimal_document(3).bytes();
    auto loaded = Document::load(std::move(bytes));
    ASSERT_TRUE(loaded);
    document = std::move(*loaded);
  }
  auto pages = document->object(PdfObjectId{2, 0});
  ASSERT_TRUE(pages);
  EXPECT_EQ(pages->get("Count")->integer_value(), 3);
  EXPECT_FALSE(document->encryption().encrypted);
  EXPECT_FALSE(document->has_xref_stream());
}

}  // namespace
}  // namespace vellox
