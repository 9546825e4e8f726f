#include "json/base64.hpp"

#include "json/number.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__) || defined(__i386__)
// Twelve input bytes to sixteen symbols per step (SSSE3: one byte shuffle
// spreads each 3-byte group over a 32-bit lane, shifts and masks cut the four
// 6-bit indices, a second shuffle looks up each index's offset to its symbol).
// Runs while at least 16 input bytes remain, since it loads 16.
__attribute__((target("ssse3"))) std::size_t encode_blocks_ssse3(char* out, const std::uint8_t* in, std::size_t n) {
  // Group (a, b, c) becomes the lane b, a, c, b (little-endian word w).
  const __m128i spread = _mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
  // Offset of each index class: 0 for 26..51 ('a' - 26), 1..10 for 52..61
  // ('0' - 52), 11 for 62 ('+'), 12 for 63 ('/'), 13 for 0..25 ('A').
  const __m128i offsets = _mm_setr_epi8(71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 65, 0, 0);
  std::size_t i = 0;
  char* p = out;
  for (; i + 16 <= n; i += 12, p += 16) {
    __m128i w = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), spread);
    // byte 0: a >> 2; byte 1: (a & 3) << 4 | b >> 4; byte 2: (b & 15) << 2 | c >> 6; byte 3: c & 63.
    __m128i idx = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(w, 10), _mm_set1_epi32(0x0000003F)),
                                            _mm_and_si128(_mm_slli_epi32(w, 4), _mm_set1_epi32(0x00003F00))),
                               _mm_or_si128(_mm_and_si128(_mm_srli_epi32(w, 6), _mm_set1_epi32(0x003F0000)),
                                            _mm_and_si128(_mm_slli_epi32(w, 8), _mm_set1_epi32(0x3F000000))));
    __m128i cls = _mm_subs_epu8(idx, _mm_set1_epi8(51));
    cls = _mm_or_si128(cls, _mm_and_si128(_mm_cmplt_epi8(idx, _mm_set1_epi8(26)), _mm_set1_epi8(13)));
    __m128i symbols = _mm_add_epi8(idx, _mm_shuffle_epi8(offsets, cls));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), symbols);
  }
  return i;
}

bool has_ssse3() {
  static const bool yes = __builtin_cpu_supports("ssse3");
  return yes;
}
#endif

}  // namespace

char* write_base64(char* p, std::span<const std::uint8_t> bytes) {
  const std::size_t n = bytes.size();
  const std::uint8_t* in = bytes.data();
  std::size_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (n >= 16 && has_ssse3()) {
    i = encode_blocks_ssse3(p, in, n);
    p += i / 3 * 4;
  }
#endif
  for (; i + 3 <= n; i += 3) {
    std::uint32_t v = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
    *p++ = alphabet[v >> 18];
    *p++ = alphabet[(v >> 12) & 63];
    *p++ = alphabet[(v >> 6) & 63];
    *p++ = alphabet[v & 63];
  }
  if (n - i == 1) {
    std::uint32_t v = std::uint32_t{in[i]} << 16;
    *p++ = alphabet[v >> 18];
    *p++ = alphabet[(v >> 12) & 63];
    *p++ = '=';
    *p++ = '=';
  } else if (n - i == 2) {
    std::uint32_t v = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8);
    *p++ = alphabet[v >> 18];
    *p++ = alphabet[(v >> 12) & 63];
    *p++ = alphabet[(v >> 6) & 63];
    *p++ = '=';
  }
  return p;
}

void append_base64(std::string& out, std::span<const std::uint8_t> bytes) {
  const std::size_t start = out.size();
  const std::size_t size = start + base64_encoded_length(bytes.size());
  out.resize_and_overwrite(size, [&](char* data, std::size_t) {
    write_base64(data + start, bytes);
    return size;
  });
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
