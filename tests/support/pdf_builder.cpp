/*
 * Writes PDF text from numbered object bodies. build emits the header, then each object with its
 * offset recorded, then either the caller's tail or a generated xref table and trailer.
 * minimal_document seeds a builder with a catalog, page tree and pages.
 */
#include "tests/support/pdf_builder.hpp"

#include <cstdio>

namespace vellox::test {

int PdfBuilder::add(std::string body) {
  bodies_.push_back(std::move(body));
  // Numbers start at 1: the body count after the push.
  return static_cast<int>(bodies_.size());
}

int PdfBuilder::add_stream(std::string dictionary_entries, std::string data) {
  std::string dictionary = "<< " + dictionary_entries;
  // Any "/Length" substring counts, so a /Length1 entry also suppresses the generated one.
  if (dictionary_entries.find("/Length") == std::string::npos) {
    dictionary += " /Length " + std::to_string(data.size());
  }
  dictionary += " >>\nstream\n" + data + "\nendstream";
  return add(std::move(dictionary));
}

// at throws std::out_of_range for a number add never returned.
void PdfBuilder::set(int number, std::string body) { bodies_.at(static_cast<std::size_t>(number - 1)) = std::move(body); }

std::string PdfBuilder::build() const {
  std::string out = header;
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < bodies_.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + bodies_[i] + "\nendobj\n";
  }
  if (tail) return out + *tail;
  std::size_t xref = out.size();
  // Entry 0 heads the free list; each in-use entry below is padded to ten digits.
  out += "xref\n0 " + std::to_string(bodies_.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(bodies_.size() + 1) + " /Root " + std::to_string(root) + " 0 R";
  if (!trailer_extra.empty()) out += " " + trailer_extra;
  out += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF" + after_eof;
  return out;
}

std::vector<std::uint8_t> PdfBuilder::bytes() const { return to_bytes(build()); }

PdfBuilder minimal_document(int pages) {
  PdfBuilder b;
  b.add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(3 + i) + " 0 R ";
  b.add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
  for (int i = 0; i < pages; ++i) b.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  b.trailer_extra = "/ID [<0123456789ABCDEF0123456789ABCDEF> <0123456789ABCDEF0123456789ABCDEF>]";
  return b;
}

}  // namespace vellox::test
