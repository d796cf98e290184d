#pragma once
// The /Lang entry of a dictionary, checked against a language-tag grammar.

#include <cstdint>
#include <optional>
#include <string_view>

#include "vellox_validation/core/error.hpp"
#include "vellox_validation/core/findings.hpp"
#include "vellox_validation/core/object_id.hpp"
#include "vellox_validation/reader/reader.hpp"

namespace vellox::language {

// A language-tag grammar: accepts or rejects a decoded /Lang value.
using Grammar = bool (*)(std::string_view);

// The finding "{context} /Lang is not an RFC 1766 language identifier" when
// the dictionary's /Lang is a text string the grammar rejects.
Result<std::optional<RuleFailure>> inspect_dictionary_with(const reader::Document* document,
                                                            const reader::Object& dictionary,
                                                            std::optional<PdfObjectId> object_id,
                                                            std::string_view context, Grammar grammar,
                                                            std::uint64_t max_depth);

}  // namespace vellox::language
