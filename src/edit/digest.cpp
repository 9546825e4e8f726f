#include "edit/digest.hpp"

#include <openssl/evp.h>

namespace velmora::edit {

namespace {

// Fetched once for the process: EVP_sha256() makes the library look the
// algorithm up in its provider tables on every digest.
const EVP_MD* sha256() {
  static EVP_MD* const fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return fetched ? fetched : EVP_sha256();
}

}  // namespace

std::array<std::uint8_t, 32> sha256_digest(std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, 32> digest{};
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, sha256(), nullptr);
  return digest;
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : sha256_digest(bytes)) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

std::string comment_guid_from_text(std::string_view text) {
  static constexpr char digits[] = "0123456789ABCDEF";
  const auto digest = sha256_digest({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  std::string out = "{";
  for (std::size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(digits[digest[i] >> 4]);
    out.push_back(digits[digest[i] & 15]);
  }
  out.push_back('}');
  return out;
}

}  // namespace velmora::edit
