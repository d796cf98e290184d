/*
 * Builds a string in one pass over the pattern. For each argument, next_placeholder copies literal
 * text up to the next "{}", and the append overload chosen by the argument's type writes the
 * value. Once no placeholder remains, later arguments are ignored, and after the last argument any
 * remaining literal text is copied.
 */
#pragma once
// A small "{}" formatter (the standard <format> is not available on every
// compiler we build with). Each "{}" takes the next argument; "{{" and "}}"
// write a single brace. Arguments: strings, characters, integers, bool
// ("true"/"false") and anything with a `to_string` found by lookup.

#include <charconv>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace vellox {
namespace format_detail {

inline void append(std::string& out, std::string_view text) { out.append(text); }
inline void append(std::string& out, const std::string& text) { out.append(text); }
inline void append(std::string& out, const char* text) { out.append(text); }
inline void append(std::string& out, char c) { out.push_back(c); }
inline void append(std::string& out, bool value) { out.append(value ? "true" : "false"); }

// bool and char are excluded so they reach their own overloads and print as "true"/"false" or one
// character rather than as digits.
template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>)
void append(std::string& out, T value) {
  char buffer[48];
  // to_chars writes the decimal digits and returns the end of what it wrote, which bounds the
  // append.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)ec;
  out.append(buffer, end);
}

// Fallback for any other type whose to_string is found by argument-dependent lookup.
template <class T>
  requires requires(const T& v) { to_string(v); }
void append(std::string& out, const T& value) {
  out.append(to_string(value));
}

// Returns the index of the next "{}" without consuming it, copying the text before it; "{{" and
// "}}" each emit one brace and a lone brace is copied as is. From position 0 of "x{{y{}" it writes
// "x{y" and returns 4.
inline std::size_t next_placeholder(std::string& out, std::string_view pattern, std::size_t position) {
  while (position < pattern.size()) {
    char c = pattern[position];
    if (c == '{' && position + 1 < pattern.size()) {
      if (pattern[position + 1] == '}') return position;
      if (pattern[position + 1] == '{') {
        out.push_back('{');
        position += 2;
        continue;
      }
    }
    if (c == '}' && position + 1 < pattern.size() && pattern[position + 1] == '}') {
      out.push_back('}');
      position += 2;
      continue;
    }
    out.push_back(c);
    ++position;
  }
  return std::string_view::npos;
}

}  // namespace format_detail

template <class... Args>
std::string format(std::string_view pattern, const Args&... args) {
  std::string out;
  // Reserves the pattern length plus a guess of 16 bytes per argument.
  out.reserve(pattern.size() + 16 * sizeof...(Args));
  std::size_t position = 0;
  auto one = [&](const auto& argument) {
    std::size_t at = format_detail::next_placeholder(out, pattern, position);
    if (at == std::string_view::npos) {
      position = pattern.size();
      return;
    }
    format_detail::append(out, argument);
    // Skips the two characters of the placeholder just filled.
    position = at + 2;
  };
  (one(args), ...);
  // Copies the literal text after the last filled placeholder.
  if (position < pattern.size()) format_detail::next_placeholder(out, pattern, position);
  return out;
}

}  // namespace vellox
