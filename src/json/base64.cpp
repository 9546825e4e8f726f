#include "json/base64.hpp"

#include "json/number.hpp"

namespace velmora::json {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr auto make_decode_table() {
    struct Table {
        std::int8_t v[256];
    } t{};
    for (int i = 0; i < 256; ++i) t.v[i] = -1;
    for (int i = 0; i < 64; ++i) t.v[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return t;
}
constexpr auto decode_table = make_decode_table();

std::string symbol_message(const char* what, unsigned char byte, std::size_t offset) {
    std::string s = what;
    append_u64(s, byte);
    s += ", offset ";
    append_u64(s, offset);
    s += '.';
    return s;
}

}  // namespace

void append_base64(std::string& out, std::span<const std::uint8_t> bytes) {
    const std::size_t n = bytes.size();
    const std::size_t start = out.size();
    out.resize(start + base64_encoded_length(n));
    char* p = out.data() + start;
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        *p++ = alphabet[v >> 18];
        *p++ = alphabet[(v >> 12) & 63];
        *p++ = alphabet[(v >> 6) & 63];
        *p++ = alphabet[v & 63];
    }
    if (n - i == 1) {
        std::uint32_t v = std::uint32_t{bytes[i]} << 16;
        *p++ = alphabet[v >> 18];
        *p++ = alphabet[(v >> 12) & 63];
        *p++ = '=';
        *p++ = '=';
    } else if (n - i == 2) {
        std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8);
        *p++ = alphabet[v >> 18];
        *p++ = alphabet[(v >> 12) & 63];
        *p++ = alphabet[(v >> 6) & 63];
        *p++ = '=';
    }
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    std::string s;
    append_base64(s, bytes);
    return s;
}

std::expected<std::vector<std::uint8_t>, std::string> base64_decode(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t len = text.size();
    // Symbols end where the trailing "=" run begins.
    std::size_t symbols = len;
    while (symbols > 0 && s[symbols - 1] == '=') --symbols;
    const std::size_t padding = len - symbols;
    for (std::size_t i = 0; i < symbols; ++i) {
        if (decode_table.v[s[i]] < 0) return std::unexpected(symbol_message("Invalid symbol ", s[i], i));
    }
    const std::size_t rem = symbols % 4;
    if (rem == 1) {
        if (padding == 0) return std::unexpected("Invalid input length: " + std::to_string(len));
        // "=" where a data symbol must stand.
        return std::unexpected(symbol_message("Invalid symbol ", '=', symbols));
    }
    const std::size_t expected_padding = rem == 0 ? 0 : 4 - rem;
    if (padding != expected_padding) return std::unexpected(std::string("Invalid padding"));
    // Unused low bits of the last symbol must be zero.
    if (rem != 0) {
        unsigned last = static_cast<unsigned>(decode_table.v[s[symbols - 1]]);
        unsigned mask = rem == 2 ? 0x0F : 0x03;
        if (last & mask) return std::unexpected(symbol_message("Invalid last symbol ", s[symbols - 1], symbols - 1));
    }
    std::vector<std::uint8_t> out;
    out.reserve(symbols / 4 * 3 + 2);
    std::size_t i = 0;
    for (; i + 4 <= symbols; i += 4) {
        std::uint32_t v = (std::uint32_t(decode_table.v[s[i]]) << 18) | (std::uint32_t(decode_table.v[s[i + 1]]) << 12) |
                          (std::uint32_t(decode_table.v[s[i + 2]]) << 6) | std::uint32_t(decode_table.v[s[i + 3]]);
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
        out.push_back(static_cast<std::uint8_t>(v));
    }
    if (rem == 2) {
        std::uint32_t v = (std::uint32_t(decode_table.v[s[i]]) << 18) | (std::uint32_t(decode_table.v[s[i + 1]]) << 12);
        out.push_back(static_cast<std::uint8_t>(v >> 16));
    } else if (rem == 3) {
        std::uint32_t v = (std::uint32_t(decode_table.v[s[i]]) << 18) | (std::uint32_t(decode_table.v[s[i + 1]]) << 12) |
                          (std::uint32_t(decode_table.v[s[i + 2]]) << 6);
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return out;
}

}  // namespace velmora::json
