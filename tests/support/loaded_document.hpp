#pragma once
// A built fixture loaded by the object reader, with its bytes kept alive for
// as long as the reader reads them.

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "tests/support/pdf_builder.hpp"
#include "vellox_validation/reader/reader.hpp"

namespace vellox::test {

struct LoadedDocument {
  std::vector<std::uint8_t> bytes;
  reader::Document document;
  reader::Object object(std::uint32_t n) const { return *document.object(PdfObjectId{n, 0}); }
};

inline LoadedDocument load_document(const PdfBuilder& builder) {
  auto bytes = builder.bytes();
  auto document = reader::Document::load(std::span<const std::uint8_t>(bytes));
  if (!document) ADD_FAILURE() << document.error().message;
  return LoadedDocument{std::move(bytes), std::move(*document)};
}

}  // namespace vellox::test
