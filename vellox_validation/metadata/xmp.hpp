#pragma once
// The XMP packet parser: bytes of the catalog's metadata stream -> XmpMetadata.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "vellox_validation/metadata/xmp_metadata.hpp"
#include "vellox_validation/xml/document.hpp"

namespace vellox::metadata {

// The parsed facts, or the message that says why the packet is unreadable.
// A packet without rdf:RDF is no error: it gives an empty record.
std::expected<XmpMetadata, std::string> parse_xmp(std::span<const std::uint8_t> bytes);

struct XmpRoot {
  xml::Node root;    // the rdf:RDF element; no node when there is none
  xml::Node header;  // the last xpacket instruction met before it
};

// The first rdf:RDF element in document order; inside an x:xmpmeta (or
// x:xapmeta) wrapper the search goes no further than the wrapper.
XmpRoot find_xmp_root(xml::Node document_root);

// Whether the packet header assigns a quoted value to `name`: the name
// (anywhere, even inside a longer word), optional whitespace, '=', optional
// whitespace, a quote, and the same quote again later.
bool has_quoted_assignment(std::string_view header, std::string_view name);

}  // namespace vellox::metadata
