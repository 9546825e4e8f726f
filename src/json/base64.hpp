#pragma once
// Standard Base64 (alphabet A-Z a-z 0-9 + /, "=" padding), strict on reading:
// the length must be a multiple of four with canonical padding, no whitespace
// or other characters, and the unused low bits of the last symbol must be zero.
//
// Decoding failures carry the decoder's own messages:
//   "Invalid symbol {byte}, offset {offset}."       a byte outside the alphabet
//                                                   (or "=" before the end)
//   "Invalid input length: {n}"                     n symbols cannot encode bytes
//   "Invalid last symbol {byte}, offset {offset}."  unused bits are not zero
//   "Invalid padding"                               missing, short or extra "="
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::json {

// Encoded length: 4 * ceil(n / 3).
constexpr std::size_t base64_encoded_length(std::size_t n) { return (n + 2) / 3 * 4; }

// Writes the encoded form of `bytes` at `out`, which must have room for
// base64_encoded_length(bytes.size()) bytes; returns the end.
char* write_base64(char* out, std::span<const std::uint8_t> bytes);
void append_base64(std::string& out, std::span<const std::uint8_t> bytes);
std::string base64_encode(std::span<const std::uint8_t> bytes);

// The decoded bytes, or the decoder's message.
std::expected<std::vector<std::uint8_t>, std::string> base64_decode(std::string_view text);

}  // namespace velmora::json
