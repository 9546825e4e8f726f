#pragma once
// Standard Base64 (RFC 4648 alphabet A-Z a-z 0-9 + /, "=" padding) for the
// media bytes of the package JSON. Decoding is strict: canonical padding, no
// whitespace, and the unused low bits of the last symbol must be zero.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace velmora::pptx::model {

// Length of the encoded text: 4 * ceil(n / 3).
constexpr std::size_t base64_encoded_length(std::size_t byte_count) { return (byte_count + 2) / 3 * 4; }

// Appends the encoding of `bytes` to `out`.
void append_base64(std::string& out, std::span<const std::uint8_t> bytes);

// Decodes `text`. Failure messages: "Invalid symbol {byte}, offset {i}.",
// "Invalid input length: {n}", "Invalid last symbol {byte}, offset {i}." and
// "Invalid padding".
std::expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text);

}  // namespace velmora::pptx::model
