#pragma once
// The XMP packet parser: bytes of the catalog's metadata stream -> XmpMetadata.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "vellox_validation/metadata/xmp_metadata.hpp"

namespace vellox::metadata {

// The parsed facts, or the message that says why the packet is unreadable.
std::expected<XmpMetadata, std::string> parse_xmp(std::span<const std::uint8_t> bytes);

}  // namespace vellox::metadata
