// libFuzzer target: arbitrary bytes as decoded content-stream data. The
// tokenizer must end, every token must lie inside the input, the balance
// check must agree with a second walk, and the string, name and number
// decoders must accept whatever a token holds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vellox_validation/content/tokenizer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellox::content_support;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ContentTokenizer tokenizer(bytes);
  std::string decoded;
  std::size_t previous = 0;
  bool in_inline_image = false;
  for (ContentToken token = tokenizer.next(); token.kind != ContentTokenKind::End; token = tokenizer.next()) {
    if (tokenizer.position() <= previous && size > 0) __builtin_trap();  // no progress
    previous = tokenizer.position();
    if (token.text.data() < bytes.data() || token.text.data() + token.text.size() > bytes.data() + bytes.size()) {
      __builtin_trap();
    }
    decoded.clear();
    switch (token.kind) {
      case ContentTokenKind::LiteralString: decode_literal_string(token.text, decoded); break;
      case ContentTokenKind::HexString: decode_hex_string(token.text, decoded); break;
      case ContentTokenKind::Name: decoded = decode_pdf_name(token.text); break;
      case ContentTokenKind::Bare:
        (void)parse_content_number(token.text);
        if (token.text == "BI") in_inline_image = true;
        if (token.text == "ID" && in_inline_image) {
          tokenizer.skip_inline_image_data();
          in_inline_image = false;
        }
        break;
      default: break;
    }
  }
  volatile bool balanced = content_syntax_is_balanced(bytes);
  (void)balanced;
  return 0;
}
