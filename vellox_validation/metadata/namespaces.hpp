#pragma once
// Namespace URIs of the XMP schemas the validator reads. XMP compares
// namespaces by URI, byte for byte, never by prefix.

#include <string_view>

namespace vellox::metadata::ns {

inline constexpr std::string_view rdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
inline constexpr std::string_view xml = "http://www.w3.org/XML/1998/namespace";
inline constexpr std::string_view x = "adobe:ns:meta/";
inline constexpr std::string_view dc = "http://purl.org/dc/elements/1.1/";
// The Dublin Core URI without its "elements/" segment, written by old XMP
// tools; read as `dc` wherever a property's namespace is read.
inline constexpr std::string_view dc_legacy = "http://purl.org/dc/1.1/";
inline constexpr std::string_view xmp = "http://ns.adobe.com/xap/1.0/";
inline constexpr std::string_view pdf = "http://ns.adobe.com/pdf/1.3/";
inline constexpr std::string_view pdfaid = "http://www.aiim.org/pdfa/ns/id/";
inline constexpr std::string_view pdfuaid = "http://www.aiim.org/pdfua/ns/id/";
inline constexpr std::string_view pdfa_extension = "http://www.aiim.org/pdfa/ns/extension/";

// The namespace as XMP reads it: the legacy Dublin Core URI becomes `dc`.
constexpr std::string_view aliased(std::string_view uri) { return uri == dc_legacy ? dc : uri; }

}  // namespace vellox::metadata::ns
