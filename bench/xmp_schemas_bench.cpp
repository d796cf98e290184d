// The cost of parsing an XMP packet with all its schema checks: for each
// PDF given, the packet's parse time next to one whole validation of the
// file; then, on generated packets, how the time grows with the number of
// declared extension properties (a ratio near 2 per doubling is linear).
//
//   xmp_schemas_bench [file.pdf ...]

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vellox_validation/metadata/xmp.hpp"
#include "vellox_validation/validation/inspection.hpp"
#include "vellox_validation/validation/pipeline.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// The span views the string's storage without copying, so it is valid only while the text lives.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Seconds per parse of `packet`, over enough runs to last about 0.2 s.
double seconds_per_parse(const std::string& packet) {
  int runs = 0;
  auto start = Clock::now();
  std::chrono::duration<double> elapsed{};
  // The do-while loop parses at least once, even if one parse takes longer than 0.2 s. The result
  // is the mean time over all runs.
  do {
    auto parsed = vellox::metadata::parse_xmp(bytes_of(packet));
    // A failing parse prints on every iteration. The time spent printing then counts toward the
    // measured time.
    if (!parsed) std::printf("  (packet unreadable: %s)\n", parsed.error().c_str());
    ++runs;
    elapsed = Clock::now() - start;
  } while (elapsed.count() < 0.2);
  return elapsed.count() / runs;
}

// An uncompressed packet in the file (PDF/A forbids filters on the
// metadata stream), found by its wrapper element.
std::string packet_in(const std::string& file) {
  std::size_t begin = file.find("<x:xmpmeta");
  // If begin is npos, searching from npos also returns npos, so the single check below covers both
  // failures. Only the first packet in the file is found, and a compressed packet is not found.
  std::size_t end = file.find("</x:xmpmeta>", begin);
  if (begin == std::string::npos || end == std::string::npos) return {};
  // Adding 12, the length of the closing tag, keeps "</x:xmpmeta>" in the result.
  return file.substr(begin, end + 12 - begin);
}

std::string concat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) out += part;
  return out;
}

// Each schema gets its own namespace URI and declares properties p0 to p(n-1) of type Integer.
// Each property also gets a value element that declares its own namespace, so the packet holds
// schemas times properties_per_schema declarations and values.
std::string generated_packet(int schemas, int properties_per_schema) {
  std::string declarations;
  std::string values;
  for (int s = 0; s < schemas; ++s) {
    std::string prefix = concat({"s", std::to_string(s)});
    std::string uri = concat({"http://example.com/", prefix, "/"});
    declarations += concat({"<rdf:li rdf:parseType='Resource'><pdfaSchema:schema>S</pdfaSchema:schema>",
                            "<pdfaSchema:namespaceURI>", uri, "</pdfaSchema:namespaceURI>",
                            "<pdfaSchema:prefix>s</pdfaSchema:prefix><pdfaSchema:property><rdf:Seq>"});
    for (int p = 0; p < properties_per_schema; ++p) {
      std::string name = concat({"p", std::to_string(p)});
      declarations += concat({"<rdf:li rdf:parseType='Resource'><pdfaProperty:name>", name,
                              "</pdfaProperty:name><pdfaProperty:valueType>Integer</pdfaProperty:valueType>",
                              "<pdfaProperty:category>internal</pdfaProperty:category>",
                              "<pdfaProperty:description>d</pdfaProperty:description></rdf:li>"});
      // Every value element carries its own xmlns declaration of the schema's prefix.
      values += concat({"<", prefix, ":", name, " xmlns:", prefix, "='", uri, "'>1</", prefix, ":", name, ">"});
    }
    declarations += "</rdf:Seq></pdfaSchema:property></rdf:li>";
  }
  return concat({"<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'",
                 " xmlns:pdfaExtension='http://www.aiim.org/pdfa/ns/extension/'",
                 " xmlns:pdfaSchema='http://www.aiim.org/pdfa/ns/schema#'",
                 " xmlns:pdfaProperty='http://www.aiim.org/pdfa/ns/property#'",
                 " xmlns:pdfaid='http://www.aiim.org/pdfa/ns/id/'><rdf:Description rdf:about=''>",
                 "<pdfaid:part>1</pdfaid:part><pdfaExtension:schemas><rdf:Bag>", declarations,
                 "</rdf:Bag></pdfaExtension:schemas>", values, "</rdf:Description></rdf:RDF></x:xmpmeta>"});
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string packet = packet_in(file);
    if (packet.empty()) {
      std::printf("%s: no uncompressed packet\n", argv[i]);
      continue;
    }
    double parse = seconds_per_parse(packet);
    auto start = Clock::now();
    // The whole file is validated once with no profile given, and that validation's time is the
    // denominator of the share.
    auto report = vellox::validate_bytes_with_mode(bytes_of(file), std::nullopt, vellox::ValidationOptions{},
                                                   vellox::ValidationMode::Exhaustive);
    std::chrono::duration<double> whole = Clock::now() - start;
    // The share is parse time over validation time, as a percentage; %% prints a literal percent
    // sign. A failed validation still prints its time, with a note added.
    std::printf("%s: packet %zu bytes, parse %.1f us, whole validation %.3f s, share %.6f%%%s\n", argv[i],
                packet.size(), parse * 1e6, whole.count(), 100.0 * parse / whole.count(),
                report ? "" : " (validation ended with an error)");
  }
  // While previous is 0, the first line ends right away; each later line adds its ratio to the
  // size before it.
  double previous = 0;
  // Doubling the schemas from 10 to 80 at 100 properties each gives 1,000, 2,000, 4,000 and 8,000
  // declared properties, so each ratio compares one doubling.
  for (int schemas : {10, 20, 40, 80}) {
    std::string packet = generated_packet(schemas, 100);
    double parse = seconds_per_parse(packet);
    std::printf("%d schemas x 100 declared properties: %.2f ms%s", schemas, parse * 1e3, previous > 0 ? "" : "\n");
    if (previous > 0) std::printf(", x%.2f for twice as many\n", parse / previous);
    previous = parse;
  }
}
