#include "raster/png/deflate.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

#include "raster/png/huffman.hpp"
#include "text/word_loads.hpp"

namespace velmora::raster {
namespace {

constexpr std::size_t kWindow = 32768;
constexpr std::size_t kMinMatch = 4;
constexpr std::size_t kMaxMatch = 258;
constexpr int kHashBits = 15;
constexpr std::size_t kBlockTokens = 1 << 15;
constexpr int kLitLenSymbols = 286;
constexpr int kDistSymbols = 30;
constexpr int kEndOfBlock = 256;

// How many leading bytes of a and b agree, at most limit.
inline std::size_t common_length(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
  std::size_t n = 0;
  while (n + 8 <= limit) {
    const std::uint64_t x = text::load_u64(a + n) ^ text::load_u64(b + n);
    if (x != 0) return n + static_cast<std::size_t>(std::countr_zero(x) >> 3);
    n += 8;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

// How many leading bytes of p equal `byte`, at most limit: one load per
// eight bytes, where matching the run against itself one byte back takes
// two.
inline std::size_t run_length(const std::uint8_t* p, std::uint8_t byte, std::size_t limit) {
  const std::uint64_t pattern = byte * 0x0101010101010101ull;
  std::size_t n = 0;
  while (n + 8 <= limit) {
    const std::uint64_t x = text::load_u64(p + n) ^ pattern;
    if (x != 0) return n + static_cast<std::size_t>(std::countr_zero(x) >> 3);
    n += 8;
  }
  while (n < limit && p[n] == byte) ++n;
  return n;
}

// A token is a literal byte (below 256) or length << 15 | (distance - 1).
using Token = std::uint32_t;
constexpr Token match_token(std::size_t length, std::size_t distance) {
  return static_cast<Token>(length << 15 | (distance - 1));
}

// Length symbol (257..285) of a match length 3..258, with its extra bits.
struct LengthCode {
  std::uint16_t symbol;
  std::uint8_t extra_bits;
  std::uint8_t extra;
};

constexpr std::array<LengthCode, kMaxMatch + 1> make_length_codes() {
  std::array<LengthCode, kMaxMatch + 1> codes{};
  for (std::size_t length = 3; length <= kMaxMatch; ++length) {
    const std::uint32_t m = static_cast<std::uint32_t>(length - 3);
    if (length == kMaxMatch) {
      codes[length] = {285, 0, 0};
    } else if (m < 8) {
      codes[length] = {static_cast<std::uint16_t>(257 + m), 0, 0};
    } else {
      const int top = std::bit_width(m) - 1;  // 3..7
      codes[length] = {static_cast<std::uint16_t>(257 + 4 * (top - 1) + ((m >> (top - 2)) & 3)),
                       static_cast<std::uint8_t>(top - 2), static_cast<std::uint8_t>(m & ((1u << (top - 2)) - 1))};
    }
  }
  return codes;
}
constexpr auto kLengthCodes = make_length_codes();

// Distance symbol (0..29) of distance - 1, with its extra bits.
struct DistCode {
  std::uint32_t symbol, extra_bits, extra;
};
inline DistCode dist_code(std::uint32_t d) {
  if (d < 4) return {d, 0, 0};
  const std::uint32_t top = static_cast<std::uint32_t>(std::bit_width(d)) - 1;
  return {2 * top + ((d >> (top - 1)) & 1), top - 1, d & ((1u << (top - 1)) - 1)};
}

constexpr std::uint32_t length_extra_bits(int symbol) {
  return symbol < 265 || symbol == 285 ? 0 : static_cast<std::uint32_t>((symbol - 261) / 4);
}
constexpr std::uint32_t dist_extra_bits(int symbol) {
  return symbol < 4 ? 0 : static_cast<std::uint32_t>(symbol / 2 - 1);
}

// Canonical codes for the lengths, bit-reversed for the LSB-first stream.
void canonical_codes(const std::uint8_t* lengths, int count, std::uint16_t* codes) {
  std::array<std::uint16_t, 16> per_length{};
  for (int s = 0; s < count; ++s) ++per_length[lengths[s]];
  per_length[0] = 0;
  std::array<std::uint16_t, 16> next{};
  std::uint32_t code = 0;
  for (int bits = 1; bits < 16; ++bits) {
    code = (code + per_length[bits - 1]) << 1;
    next[bits] = static_cast<std::uint16_t>(code);
  }
  for (int s = 0; s < count; ++s) {
    const int bits = lengths[s];
    if (bits == 0) continue;
    std::uint32_t c = next[bits]++, reversed = 0;
    for (int b = 0; b < bits; ++b) reversed |= ((c >> b) & 1) << (bits - 1 - b);
    codes[s] = static_cast<std::uint16_t>(reversed);
  }
}

class BitWriter {
 public:
  explicit BitWriter(std::uint8_t* out) : out_(out) {}
  // At most 56 bits between flushes.
  void put(std::uint64_t bits, std::uint32_t count) {
    buffer_ |= bits << count_;
    count_ += count;
  }
  void flush() {
    std::memcpy(out_, &buffer_, 8);
    out_ += count_ >> 3;
    buffer_ >>= count_ & ~7u;
    count_ &= 7;
  }
  void align() {
    flush();
    if (count_ != 0) put(0, 8 - count_);
    flush();
  }
  void bytes(const std::uint8_t* data, std::size_t n) {
    if (n == 0) return;  // data may be null then
    std::memcpy(out_, data, n);
    out_ += n;
  }
  std::uint8_t* end() const { return out_; }

 private:
  std::uint8_t* out_;
  std::uint64_t buffer_ = 0;
  std::uint32_t count_ = 0;
};

constexpr std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// One run-length item of the code-length sequence: symbol 0..18 and the
// value of its extra bits.
struct LengthItem {
  std::uint8_t symbol, extra;
};

class BlockWriter {
 public:
  explicit BlockWriter(std::uint8_t* out) : bits_(out) {}

  // Writes the tokens covering raw[0, raw_size) as one block: Huffman coded
  // with their own codes, or stored when that is smaller.
  void write(const Token* tokens, std::size_t count, std::array<std::uint32_t, kLitLenSymbols>& lit_freq,
             std::array<std::uint32_t, kDistSymbols>& dist_freq, const std::uint8_t* raw, std::size_t raw_size,
             bool last) {
    lit_freq[kEndOfBlock] = 1;
    // Two symbols at least in each code, so both codes are complete for
    // every decoder.
    at_least_two(lit_freq.data(), kLitLenSymbols);
    at_least_two(dist_freq.data(), kDistSymbols);
    huffman_lengths(lit_freq, 15, lit_len_);
    huffman_lengths(dist_freq, 15, dist_len_);
    int lit_count = kLitLenSymbols, dist_count = kDistSymbols;
    while (lit_len_[lit_count - 1] == 0) --lit_count;
    while (dist_len_[dist_count - 1] == 0) --dist_count;

    // The code lengths of both codes as one run-length coded sequence.
    std::array<std::uint8_t, kLitLenSymbols + kDistSymbols> all{};
    std::copy_n(lit_len_.begin(), lit_count, all.begin());
    std::copy_n(dist_len_.begin(), dist_count, all.begin() + lit_count);
    const int total = lit_count + dist_count;
    std::size_t items = 0;
    std::array<std::uint32_t, 19> cl_freq{};
    for (int i = 0; i < total;) {
      const std::uint8_t v = all[i];
      int run = 1;
      while (i + run < total && all[i + run] == v) ++run;
      i += run;
      if (v == 0) {
        while (run >= 11) {
          const int n = std::min(run, 138);
          items_[items++] = {18, static_cast<std::uint8_t>(n - 11)};
          run -= n;
        }
        if (run >= 3) {
          items_[items++] = {17, static_cast<std::uint8_t>(run - 3)};
          run = 0;
        }
      } else {
        items_[items++] = {v, 0};
        --run;
        while (run >= 3) {
          const int n = std::min(run, 6);
          items_[items++] = {16, static_cast<std::uint8_t>(n - 3)};
          run -= n;
        }
      }
      while (run-- > 0) items_[items++] = {v, 0};
    }
    for (std::size_t k = 0; k < items; ++k) ++cl_freq[items_[k].symbol];
    std::array<std::uint8_t, 19> cl_len{};
    std::array<std::uint16_t, 19> cl_code{};
    huffman_lengths(cl_freq, 7, cl_len);
    // A lone code-length symbol still gets a complete code of two.
    if (std::count_if(cl_len.begin(), cl_len.end(), [](std::uint8_t l) { return l != 0; }) == 1) {
      cl_len[cl_len[0] == 0 ? 0 : 1] = 1;
    }
    canonical_codes(cl_len.data(), 19, cl_code.data());
    int cl_count = 19;
    while (cl_count > 4 && cl_len[kCodeLengthOrder[cl_count - 1]] == 0) --cl_count;

    // Sizes in bits of the coded block and of the stored one.
    std::uint64_t coded = 3 + 5 + 5 + 4 + 3 * static_cast<std::uint64_t>(cl_count);
    for (std::size_t k = 0; k < items; ++k) coded += cl_len[items_[k].symbol] + extra_of(items_[k].symbol);
    for (int s = 0; s < kLitLenSymbols; ++s) {
      coded += static_cast<std::uint64_t>(lit_freq[s]) * (lit_len_[s] + (s > 256 ? length_extra_bits(s) : 0));
    }
    for (int s = 0; s < kDistSymbols; ++s) {
      coded += static_cast<std::uint64_t>(dist_freq[s]) * (dist_len_[s] + dist_extra_bits(s));
    }
    const std::uint64_t stored = 8 * (raw_size + 5 * std::max<std::size_t>(1, (raw_size + 65534) / 65535)) + 7;
    if (stored < coded) {
      write_stored(raw, raw_size, last);
      return;
    }

    bits_.put(last ? 1 : 0, 1);
    bits_.put(2, 2);
    bits_.put(static_cast<std::uint32_t>(lit_count - 257), 5);
    bits_.put(static_cast<std::uint32_t>(dist_count - 1), 5);
    bits_.put(static_cast<std::uint32_t>(cl_count - 4), 4);
    bits_.flush();
    for (int k = 0; k < cl_count; ++k) {
      bits_.put(cl_len[kCodeLengthOrder[k]], 3);
      bits_.flush();
    }
    for (std::size_t k = 0; k < items; ++k) {
      const LengthItem item = items_[k];
      bits_.put(cl_code[item.symbol], cl_len[item.symbol]);
      bits_.put(item.extra, extra_of(item.symbol));
      bits_.flush();
    }

    canonical_codes(lit_len_.data(), kLitLenSymbols, lit_code_.data());
    canonical_codes(dist_len_.data(), kDistSymbols, dist_code_.data());
    // Length symbol code and extra bits joined, per match length.
    for (std::size_t length = 3; length <= kMaxMatch; ++length) {
      const LengthCode c = kLengthCodes[length];
      length_bits_[length] = lit_code_[c.symbol] | static_cast<std::uint32_t>(c.extra) << lit_len_[c.symbol];
      length_count_[length] = static_cast<std::uint8_t>(lit_len_[c.symbol] + c.extra_bits);
    }
    for (std::size_t k = 0; k < count; ++k) {
      const Token t = tokens[k];
      if (t < 256) {
        bits_.put(lit_code_[t], lit_len_[t]);
      } else {
        const std::uint32_t length = t >> 15;
        bits_.put(length_bits_[length], length_count_[length]);
        const DistCode d = dist_code(t & 0x7fff);
        bits_.put(dist_code_[d.symbol] | d.extra << dist_len_[d.symbol], dist_len_[d.symbol] + d.extra_bits);
      }
      bits_.flush();
    }
    bits_.put(lit_code_[kEndOfBlock], lit_len_[kEndOfBlock]);
    bits_.flush();
  }

  void write_stored(const std::uint8_t* raw, std::size_t raw_size, bool last) {
    do {
      const std::size_t n = std::min<std::size_t>(raw_size, 65535);
      raw_size -= n;
      bits_.put(last && raw_size == 0 ? 1 : 0, 1);
      bits_.put(0, 2);
      bits_.align();
      const std::uint8_t header[4] = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                      static_cast<std::uint8_t>(~n), static_cast<std::uint8_t>(~n >> 8)};
      bits_.bytes(header, 4);
      bits_.bytes(raw, n);
      raw += n;
    } while (raw_size > 0);
  }

  // Pads the last byte and returns the end of the deflate data.
  std::uint8_t* finish() {
    bits_.align();
    return bits_.end();
  }

 private:
  static void at_least_two(std::uint32_t* freq, int count) {
    int present = 0;
    for (int s = 0; s < count; ++s) present += freq[s] != 0;
    for (int s = 0; present < 2; ++s) {
      if (freq[s] == 0) {
        freq[s] = 1;
        ++present;
      }
    }
  }

  static std::uint32_t extra_of(std::uint8_t symbol) {
    return symbol == 16 ? 2 : symbol == 17 ? 3 : symbol == 18 ? 7 : 0;
  }

  BitWriter bits_;
  std::array<std::uint8_t, kLitLenSymbols> lit_len_{};
  std::array<std::uint8_t, kDistSymbols> dist_len_{};
  std::array<std::uint16_t, kLitLenSymbols> lit_code_{};
  std::array<std::uint16_t, kDistSymbols> dist_code_{};
  std::array<std::uint32_t, kMaxMatch + 1> length_bits_{};
  std::array<std::uint8_t, kMaxMatch + 1> length_count_{};
  std::array<LengthItem, kLitLenSymbols + kDistSymbols> items_{};
};

}  // namespace

std::vector<std::uint8_t> zlib_compress(std::span<const std::uint8_t> data, std::size_t stride) {
  const std::uint8_t* in = data.data();
  const std::size_t n = data.size();
  // Stored blocks bound every block; 8 bytes of slack for the bit writer.
  // Left uninitialised: only the pages written are ever touched.
  const auto out = std::make_unique_for_overwrite<std::uint8_t[]>(n + n / 1024 + 64);
  out[0] = 0x78;  // deflate, 32 KiB window
  out[1] = 0x01;  // fastest, no dictionary; 0x7801 is a multiple of 31
  BlockWriter writer(out.get() + 2);

  std::vector<std::uint32_t> table(std::size_t{1} << kHashBits, 0);
  std::vector<Token> tokens;
  tokens.reserve(kBlockTokens);
  std::array<std::uint32_t, kLitLenSymbols> lit_freq{};
  std::array<std::uint32_t, kDistSymbols> dist_freq{};
  const std::size_t row_distance = stride <= kWindow ? stride : 0;

  std::size_t i = 0, block_start = 0;
  for (;;) {
    if (tokens.size() == kBlockTokens || i == n) {
      writer.write(tokens.data(), tokens.size(), lit_freq, dist_freq, in + block_start, i - block_start, i == n);
      if (i == n) break;
      tokens.clear();
      lit_freq.fill(0);
      dist_freq.fill(0);
      block_start = i;
    }
    std::size_t best_length = 0, best_distance = 0;
    if (n - i >= kMinMatch) {
      const std::uint32_t current = text::load_u32(in + i);
      const std::size_t limit = std::min(kMaxMatch, n - i);
      auto consider = [&](std::size_t distance) {
        if (distance == 0 || distance > i || distance > kWindow || best_length == limit) return;
        if (text::load_u32(in + i - distance) != current) return;
        // One back, the match is a run of one byte value.
        const std::size_t length =
            kMinMatch + (distance == 1
                             ? run_length(in + i + kMinMatch, in[i], limit - kMinMatch)
                             : common_length(in + i + kMinMatch, in + i - distance + kMinMatch, limit - kMinMatch));
        if (length > best_length) {
          best_length = length;
          best_distance = distance;
        }
      };
      consider(1);
      consider(4);
      consider(row_distance);
      const std::uint32_t hash = (current * 0x9E3779B1u) >> (32 - kHashBits);
      consider(static_cast<std::uint32_t>(i) - table[hash]);
      table[hash] = static_cast<std::uint32_t>(i);
    }
    if (best_length >= kMinMatch) {
      tokens.push_back(match_token(best_length, best_distance));
      ++lit_freq[kLengthCodes[best_length].symbol];
      ++dist_freq[dist_code(static_cast<std::uint32_t>(best_distance - 1)).symbol];
      i += best_length;
    } else {
      tokens.push_back(in[i]);
      ++lit_freq[in[i]];
      ++i;
    }
  }
  std::uint8_t* end = writer.finish();
  const std::uint32_t adler = libdeflate_adler32(1, in, n);
  for (int k = 0; k < 4; ++k) *end++ = static_cast<std::uint8_t>(adler >> (24 - 8 * k));
  return std::vector<std::uint8_t>(out.get(), end);
}

}  // namespace velmora::raster
