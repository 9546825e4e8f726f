#pragma once
// SHA-256 (FIPS 180-4) of bytes, and the texts the deck makes from it.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace velmora::edit {

std::array<std::uint8_t, 32> sha256_digest(std::span<const std::uint8_t> bytes);
// The digest as 64 lower-case hexadecimal digits: the deck's fingerprint.
std::string sha256_hex(std::span<const std::uint8_t> bytes);
// The first 16 bytes of the SHA-256 of the text, upper-case hexadecimal in
// braces grouped 8-4-4-4-12: "{BA7816BF-8F01-CFEA-4141-40DE5DAE2223}" for
// "abc". No version or variant bits are set.
std::string comment_guid_from_text(std::string_view text);

}  // namespace velmora::edit
