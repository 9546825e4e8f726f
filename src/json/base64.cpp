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

// One table per position in a quad of symbols, holding the symbol's six bits
// already shifted into place, so a quad decodes with four lookups and three
// ORs. A byte outside the alphabet has bit 24 set: OR-ing every quad's value
// tells at the end whether all symbols were valid.
constexpr std::uint32_t not_a_symbol = 1u << 24;
constexpr auto make_quad_tables() {
    struct Tables {
        std::uint32_t at[4][256];
    } t{};
    for (int q = 0; q < 4; ++q) {
        for (int i = 0; i < 256; ++i) {
            const int v = decode_table.v[i];
            t.at[q][i] = v < 0 ? not_a_symbol : static_cast<std::uint32_t>(v) << (18 - 6 * q);
        }
    }
    return t;
}
constexpr auto quad_tables = make_quad_tables();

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
    const std::size_t rem = symbols % 4;
    const std::size_t whole = symbols - rem;

    // Decode first and check the symbols all at once; the checks below then
    // run in the order that decides which message a bad text gets.
    std::vector<std::uint8_t> out(whole / 4 * 3 + (rem > 1 ? rem - 1 : 0));
    std::uint8_t* o = out.data();
    std::uint32_t seen = 0;
    const auto& t = quad_tables.at;
    for (std::size_t i = 0; i < whole; i += 4, o += 3) {
        const std::uint32_t v = t[0][s[i]] | t[1][s[i + 1]] | t[2][s[i + 2]] | t[3][s[i + 3]];
        seen |= v;
        o[0] = static_cast<std::uint8_t>(v >> 16);
        o[1] = static_cast<std::uint8_t>(v >> 8);
        o[2] = static_cast<std::uint8_t>(v);
    }
    std::uint32_t last_quad = 0;
    for (std::size_t k = 0; k < rem; ++k) last_quad |= t[k][s[whole + k]];
    seen |= last_quad;

    if (seen & not_a_symbol) {
        for (std::size_t i = 0; i < symbols; ++i) {
            if (decode_table.v[s[i]] < 0) return std::unexpected(symbol_message("Invalid symbol ", s[i], i));
        }
    }
    if (rem == 1) {
        if (padding == 0) return std::unexpected("Invalid input length: " + std::to_string(len));
        // "=" where a data symbol must stand.
        return std::unexpected(symbol_message("Invalid symbol ", '=', symbols));
    }
    const std::size_t expected_padding = rem == 0 ? 0 : 4 - rem;
    if (padding != expected_padding) return std::unexpected(std::string("Invalid padding"));
    if (rem != 0) {
        // Unused low bits of the last symbol must be zero.
        const unsigned last = static_cast<unsigned>(decode_table.v[s[symbols - 1]]);
        const unsigned mask = rem == 2 ? 0x0F : 0x03;
        if (last & mask) return std::unexpected(symbol_message("Invalid last symbol ", s[symbols - 1], symbols - 1));
        o[0] = static_cast<std::uint8_t>(last_quad >> 16);
        if (rem == 3) o[1] = static_cast<std::uint8_t>(last_quad >> 8);
    }
    return out;
}

}  // namespace velmora::json
