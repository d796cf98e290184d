#pragma once
// Big-endian reads that never pass the end of the data.

#include <cstdint>
#include <optional>
#include <span>

namespace vellox::font_programs {

using Bytes = std::span<const std::uint8_t>;

inline std::optional<std::uint32_t> read_be(Bytes data, std::size_t offset, std::size_t width) {
  if (offset > data.size() || data.size() - offset < width) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value = value << 8 | data[offset + i];
  return value;
}
inline std::optional<std::uint16_t> read_u16(Bytes data, std::size_t offset) {
  auto value = read_be(data, offset, 2);
  if (!value) return std::nullopt;
  return static_cast<std::uint16_t>(*value);
}
inline std::optional<std::uint32_t> read_u32(Bytes data, std::size_t offset) { return read_be(data, offset, 4); }

// The bytes [offset, offset + length) when they lie inside the data.
inline std::optional<Bytes> slice(Bytes data, std::uint64_t offset, std::uint64_t length) {
  if (offset > data.size() || data.size() - offset < length) return std::nullopt;
  return data.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
}

}  // namespace vellox::font_programs
