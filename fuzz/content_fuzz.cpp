// libFuzzer target: arbitrary bytes as decoded content-stream data. The
// tokenizer must end, every token must lie inside the input, the balance
// check must give the same answer whether or not it records the tokens, the
// record must be the tokens an executor reads, hex strings must decode to
// half their digits, reals must read as strtod reads them, and the string,
// name and number decoders must accept whatever a token holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "vellox_validation/content/tokenizer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellox::content_support;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ContentTokenizer tokenizer(bytes);
  std::string decoded;
  std::vector<ContentTokenSpan> read;
  std::size_t previous = 0;
  bool in_inline_image = false;
  for (ContentToken token = tokenizer.next(); token.kind != ContentTokenKind::End; token = tokenizer.next()) {
    if (tokenizer.position() <= previous && size > 0) __builtin_trap();  // no progress
    previous = tokenizer.position();
    if (token.text.data() < bytes.data() || token.text.data() + token.text.size() > bytes.data() + bytes.size()) {
      __builtin_trap();
    }
    read.push_back(ContentTokenSpan{static_cast<std::uint32_t>(token.text.data() - bytes.data()),
                                    static_cast<std::uint32_t>(token.text.size()), token.kind, token.terminated});
    decoded.clear();
    switch (token.kind) {
      case ContentTokenKind::LiteralString: decode_literal_string(token.text, decoded); break;
      case ContentTokenKind::HexString:
        decode_hex_string(token.text, decoded);
        if (decoded.size() != (hex_string_shape(token.text).digits + 1) / 2) __builtin_trap();
        break;
      case ContentTokenKind::Name: decoded = decode_pdf_name(token.text); break;
      case ContentTokenKind::Bare:
        if (auto number = parse_content_number(token.text); number && !number->is_integer) {
          const std::string text(token.text);
          const double expected = std::strtod(text.c_str(), nullptr);
          if (std::memcmp(&expected, &number->real, sizeof expected) != 0) __builtin_trap();
        }
        if (token.text == "BI") in_inline_image = true;
        if (token.text == "ID" && in_inline_image) {
          tokenizer.skip_inline_image_data();
          in_inline_image = false;
        }
        break;
      default: break;
    }
  }
  std::vector<ContentTokenSpan> recorded;
  const bool balanced = content_syntax_is_balanced(bytes);
  if (content_syntax_is_balanced(bytes, recorded) != balanced) __builtin_trap();
  if (balanced && size < (std::size_t{1} << 32)) {
    if (recorded.size() != read.size()) __builtin_trap();
    for (std::size_t i = 0; i < read.size(); ++i) {
      if (recorded[i].offset != read[i].offset || recorded[i].length != read[i].length ||
          recorded[i].kind != read[i].kind || recorded[i].terminated != read[i].terminated) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
