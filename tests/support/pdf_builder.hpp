#pragma once
// Builds tiny PDF files byte by byte for tests: objects are written in order,
// the cross-reference table gets the right offsets, and every piece can be
// overridden to produce the defect a test needs.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vellox::test {

class PdfBuilder {
 public:
  // The header line(s), written verbatim.
  std::string header = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  // Added to the trailer dictionary after /Size and /Root.
  std::string trailer_extra;
  // Written verbatim after the last object instead of the generated
  // "xref ... %%EOF\n" section when set.
  std::optional<std::string> tail;
  // What follows "%%EOF" (a single LF by default).
  std::string after_eof = "\n";
  int root = 1;

  // Appends an object ("<< /Type /Catalog >>") and returns its number.
  int add(std::string body);
  // Appends a stream object; /Length is written from the data unless the
  // dictionary text already has one.
  int add_stream(std::string dictionary_entries, std::string data);
  // Replaces the body of object `number`.
  void set(int number, std::string body);

  std::string build() const;
  std::vector<std::uint8_t> bytes() const;

 private:
  std::vector<std::string> bodies_;
};

// Catalog (1), page tree (2) and `pages` empty pages (3...).
PdfBuilder minimal_document(int pages = 1);

inline std::vector<std::uint8_t> to_bytes(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace vellox::test
