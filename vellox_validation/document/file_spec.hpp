#pragma once
// File-spec dictionaries (ISO 32000-1, 7.11): the embedded-file check shared by
// the document-feature and action inspectors.

#include <cstdint>
#include <optional>
#include <string_view>

#include "vellox_validation/core/error.hpp"
#include "vellox_validation/reader/reader.hpp"
#include "vellox_validation/core/findings.hpp"

namespace vellox::file_spec {

// "{context} contains an EF entry" when `value` resolves to a dictionary (or
// a stream's dictionary) whose /EF entry is present and not null; the finding
// carries the file-spec dictionary's object when `value` is a reference. Only the
// depth bound of resolution is an error.
Result<std::optional<RuleFailure>> inspect(const reader::Document& document, const reader::Object& value,
                                           std::string_view context, std::uint64_t max_reference_depth);

// Both /F and /UF of a file-spec dictionary resolve to non-empty strings
// (read decrypted, since an encrypted empty string is not empty on disk).
// Only the depth bound of resolution is an error.
Result<bool> has_non_empty_f_and_uf(const reader::Document& document, const reader::Object& spec,
                                    std::uint64_t max_reference_depth);

}  // namespace vellox::file_spec
