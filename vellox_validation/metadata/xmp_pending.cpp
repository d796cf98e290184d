// Placeholder until the XMP parser lands.
#include "vellox_validation/metadata/xmp.hpp"

namespace vellox::metadata {

std::expected<XmpMetadata, std::string> parse_xmp(std::span<const std::uint8_t>) { return XmpMetadata{}; }

}  // namespace vellox::metadata
