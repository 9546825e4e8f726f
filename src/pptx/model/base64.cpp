#include "pptx/model/base64.hpp"

#include <array>
#include <cstring>

namespace velmora::pptx::model {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::uint8_t, 256> make_decode_table() {
    std::array<std::uint8_t, 256> table{};
    for (auto& v : table) v = 0xFF;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    return table;
}
constexpr auto kDecode = make_decode_table();

// Two symbols at once: index = 12 bits of input, value = 2 output chars.
struct PairTable {
    std::array<char, 2 * 4096> chars{};
    constexpr PairTable() {
        for (int i = 0; i < 4096; ++i) {
            chars[2 * i] = kAlphabet[i >> 6];
            chars[2 * i + 1] = kAlphabet[i & 63];
        }
    }
};
constexpr PairTable kPairs;

}  // namespace

void append_base64(std::string& out, std::span<const std::uint8_t> bytes) {
    const std::size_t n = bytes.size();
    const std::size_t start = out.size();
    out.resize(start + base64_encoded_length(n));
    char* dst = out.data() + start;
    const std::uint8_t* src = bytes.data();
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const std::uint32_t v = (std::uint32_t{src[i]} << 16) | (std::uint32_t{src[i + 1]} << 8) | src[i + 2];
        std::memcpy(dst, &kPairs.chars[2 * (v >> 12)], 2);
        std::memcpy(dst + 2, &kPairs.chars[2 * (v & 0xFFF)], 2);
        dst += 4;
    }
    if (n - i == 1) {
        const std::uint32_t v = std::uint32_t{src[i]} << 16;
        dst[0] = kAlphabet[v >> 18];
        dst[1] = kAlphabet[(v >> 12) & 63];
        dst[2] = '=';
        dst[3] = '=';
    } else if (n - i == 2) {
        const std::uint32_t v = (std::uint32_t{src[i]} << 16) | (std::uint32_t{src[i + 1]} << 8);
        dst[0] = kAlphabet[v >> 18];
        dst[1] = kAlphabet[(v >> 12) & 63];
        dst[2] = kAlphabet[(v >> 6) & 63];
        dst[3] = '=';
    }
}

std::expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text) {
    const std::size_t len = text.size();
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    // Symbols before the trailing padding.
    std::size_t symbols = len;
    while (symbols > 0 && in[symbols - 1] == '=') --symbols;
    const std::size_t padding = len - symbols;
    for (std::size_t i = 0; i < symbols; ++i) {
        if (kDecode[in[i]] == 0xFF) return std::unexpected("Invalid symbol " + std::to_string(in[i]) + ", offset " + std::to_string(i) + ".");
    }
    if (symbols % 4 == 1) return std::unexpected("Invalid input length: " + std::to_string(len));
    if (len % 4 != 0 || padding != (4 - symbols % 4) % 4) return std::unexpected(std::string("Invalid padding"));

    std::vector<std::uint8_t> out;
    out.resize(symbols / 4 * 3 + (symbols % 4 == 0 ? 0 : symbols % 4 - 1));
    std::uint8_t* dst = out.data();
    std::size_t i = 0;
    for (; i + 4 <= symbols; i += 4) {
        const std::uint32_t v = (std::uint32_t{kDecode[in[i]]} << 18) | (std::uint32_t{kDecode[in[i + 1]]} << 12) |
                                (std::uint32_t{kDecode[in[i + 2]]} << 6) | kDecode[in[i + 3]];
        dst[0] = static_cast<std::uint8_t>(v >> 16);
        dst[1] = static_cast<std::uint8_t>(v >> 8);
        dst[2] = static_cast<std::uint8_t>(v);
        dst += 3;
    }
    const std::size_t rest = symbols - i;
    if (rest == 2) {
        const std::uint8_t last = kDecode[in[i + 1]];
        if (last & 0x0F)
            return std::unexpected("Invalid last symbol " + std::to_string(in[i + 1]) + ", offset " + std::to_string(i + 1) + ".");
        dst[0] = static_cast<std::uint8_t>((kDecode[in[i]] << 2) | (last >> 4));
    } else if (rest == 3) {
        const std::uint8_t last = kDecode[in[i + 2]];
        if (last & 0x03)
            return std::unexpected("Invalid last symbol " + std::to_string(in[i + 2]) + ", offset " + std::to_string(i + 2) + ".");
        const std::uint32_t v = (std::uint32_t{kDecode[in[i]]} << 18) | (std::uint32_t{kDecode[in[i + 1]]} << 12) |
                                (std::uint32_t{last} << 6);
        dst[0] = static_cast<std::uint8_t>(v >> 16);
        dst[1] = static_cast<std::uint8_t>(v >> 8);
    }
    return out;
}

}  // namespace velmora::pptx::model
