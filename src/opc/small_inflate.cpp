#include "opc/small_inflate.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "opc/bmi2_variant.hpp"

namespace velmora::opc {
namespace {

// A decoding table entry, one 32-bit word:
//   bits 0-4   codeword length in bits (for a link: the root bits)
//   bits 5-7   kind flags: literal, length, distance
//   bits 8-12  extra bits after the codeword (for a link: its subtable's bits)
//   bit 13     end of block
//   bit 14     link to a subtable
//   bits 16-31 value: literal byte, base length, base distance, code-length
//              symbol, or a link's subtable offset
// An entry without a kind (an unassigned codeword or an invalid symbol)
// makes the decoder decline. Each kind is one bit, tested on its own.
enum Kind : std::uint32_t {
  kNone = 0,
  kLiteral = 1u << 5,
  kLength = 1u << 6,
  kDistance = 1u << 7,
  kEnd = 1u << 13,
  kLink = 1u << 14,
};

constexpr std::uint32_t entry(Kind kind, std::uint32_t value, std::uint32_t extra = 0) {
  return (value << 16) | (extra << 8) | kind;
}
constexpr bool is(std::uint32_t e, Kind kind) { return (e & kind) != 0; }
constexpr unsigned bits_of(std::uint32_t e) { return e & 31; }
constexpr unsigned extra_of(std::uint32_t e) { return (e >> 8) & 31; }
constexpr unsigned value_of(std::uint32_t e) { return e >> 16; }

constexpr unsigned kMaxCodeBits = 15;
constexpr unsigned kLitlenSymbols = 288;
constexpr unsigned kDistanceSymbols = 32;
// Root table bits: codewords up to this long are decoded by one lookup,
// longer ones through a subtable.
constexpr unsigned kLitlenRoot = 9;
constexpr unsigned kDistanceRoot = 7;
constexpr unsigned kCodeLengthRoot = 7;

// Room for the subtables of a complete code of `symbols` symbols: a subtable
// of 2^d entries needs at least d + 1 codewords, and d is at most
// 15 - root bits, so the worst case is all subtables as deep as they can be.
constexpr std::size_t table_size(unsigned root, unsigned symbols) {
  const unsigned depth = kMaxCodeBits - root;
  return (std::size_t{1} << root) + std::max<std::size_t>(1, (symbols / (depth + 1)) * (std::size_t{1} << depth));
}

using LitlenTable = std::array<std::uint32_t, table_size(kLitlenRoot, kLitlenSymbols)>;
using DistanceTable = std::array<std::uint32_t, table_size(kDistanceRoot, kDistanceSymbols)>;
using CodeLengthTable = std::array<std::uint32_t, std::size_t{1} << kCodeLengthRoot>;

// What each symbol decodes to, without its codeword length.
constexpr std::array<std::uint32_t, kLitlenSymbols> kLitlenSymbolEntries = [] {
  std::array<std::uint32_t, kLitlenSymbols> e{};
  for (unsigned s = 0; s < 256; ++s) e[s] = entry(kLiteral, s);
  e[256] = entry(kEnd, 0);
  for (unsigned i = 0; i < 28; ++i) {
    const unsigned extra = i < 8 ? 0 : i / 4 - 1;
    const unsigned base = i < 8 ? 3 + i : ((4 + (i & 3)) << extra) + 3;
    e[257 + i] = entry(kLength, base, extra);
  }
  e[285] = entry(kLength, 258);
  // 286 and 287 are not valid symbols: kNone.
  return e;
}();

constexpr std::array<std::uint32_t, kDistanceSymbols> kDistanceSymbolEntries = [] {
  std::array<std::uint32_t, kDistanceSymbols> e{};
  for (unsigned d = 0; d < 4; ++d) e[d] = entry(kDistance, d + 1);
  for (unsigned d = 4; d < 30; ++d) {
    const unsigned extra = d / 2 - 1;
    e[d] = entry(kDistance, ((2 + (d & 1)) << extra) + 1, extra);
  }
  // 30 and 31 are not valid symbols: kNone.
  return e;
}();

constexpr std::array<std::uint32_t, 19> kCodeLengthSymbolEntries = [] {
  std::array<std::uint32_t, 19> e{};
  for (unsigned s = 0; s < 19; ++s) e[s] = entry(kLiteral, s);
  return e;
}();

constexpr std::array<std::uint8_t, 256> kReversedBytes = [] {
  std::array<std::uint8_t, 256> r{};
  for (unsigned b = 0; b < 256; ++b) {
    unsigned v = 0;
    for (unsigned i = 0; i < 8; ++i) v |= ((b >> i) & 1) << (7 - i);
    r[b] = static_cast<std::uint8_t>(v);
  }
  return r;
}();

// `code`'s low `bits` bits in reverse order: deflate sends a codeword's most
// significant bit first, and the tables are indexed by bits as they arrive.
unsigned reversed(unsigned code, unsigned bits) {
  return ((static_cast<unsigned>(kReversedBytes[code & 0xFF]) << 8) | kReversedBytes[code >> 8]) >> (16 - bits);
}

// A symbol that has a codeword: its number above bit 8, its codeword length
// below. Lists of them are in symbol order, as canonical codes are assigned,
// and leave out the symbols without a codeword, which cost nothing then.
using CodedSymbol = std::uint32_t;
constexpr CodedSymbol coded_symbol(unsigned symbol, unsigned length) { return (symbol << 8) | length; }
constexpr unsigned symbol_of(CodedSymbol c) { return c >> 8; }
constexpr unsigned length_of(CodedSymbol c) { return c & 0xFF; }

// How many codewords there are of each length (index 0 is not a length).
using LengthCounts = std::array<std::uint16_t, kMaxCodeBits + 1>;

enum class Completeness { kRequired, kOffsetForms };

// The doubling step of build_table: each empty slot of [2^k, 2^(k+1))
// takes the entry of the slot 2^k below it, for k = 0, 1, ... Four slots
// at a time once the halves are that long (a 16-byte vector, which the
// compiler maps onto whatever the target offers).
void fill_by_doubling(std::span<std::uint32_t> table) {
  using Lanes = std::uint32_t __attribute__((vector_size(16)));
  constexpr std::size_t kLanes = sizeof(Lanes) / sizeof(std::uint32_t);
  std::size_t half = 1;
  for (; half < table.size() && half < kLanes; half <<= 1)
    for (std::size_t i = 0; i < half; ++i) table[half + i] = table[half + i] != 0 ? table[half + i] : table[i];
  for (; half < table.size(); half <<= 1) {
    for (std::size_t i = 0; i < half; i += kLanes) {
      Lanes low, own;
      std::memcpy(&low, &table[i], sizeof low);
      std::memcpy(&own, &table[half + i], sizeof own);
      own |= low & reinterpret_cast<Lanes>(own == 0);
      std::memcpy(&table[half + i], &own, sizeof own);
    }
  }
}

// Builds the table of the canonical code of the symbols `coded` (numbered
// from `first_symbol`, lengths counted in `counts`) into `table`, whose
// first 2^root entries are the root table. Returns false when the lengths
// do not form an accepted code.
//
// Each codeword up to `root` bits long is written once, at the root slot
// its bits select when the slot index has no higher bits set. The slots
// that index with higher bits set are then filled by doubling: the slots
// [2^k, 2^(k+1)) left empty are those whose codeword is at most k bits
// long, the codeword of the slot 2^k lower. This avoids both sorting the
// symbols by length and a replication loop per symbol.
bool build_table(std::span<const CodedSymbol> coded, const LengthCounts& counts,
                 std::span<const std::uint32_t> symbol_entries, unsigned first_symbol, unsigned root,
                 Completeness completeness, std::span<std::uint32_t> table) {
  // Kraft sum: over-subscribed codes never decode; incomplete ones only in
  // the two forms an offset code may take.
  int left = 1;
  for (unsigned len = 1; len <= kMaxCodeBits; ++len) {
    left = (left << 1) - counts[len];
    if (left < 0) return false;
  }
  const unsigned root_size = 1u << root;
  if (left != 0) {
    if (completeness != Completeness::kOffsetForms) return false;
    unsigned used = 0;
    for (unsigned len = 1; len <= kMaxCodeBits; ++len) used += counts[len];
    if (used > 1 || (used == 1 && counts[1] != 1)) return false;
    // No codeword, or codeword 0 alone: every slot whose first bit is 1
    // stays unassigned.
    std::fill_n(table.begin(), root_size, 0u);
    if (used == 1) {
      const std::uint32_t e = symbol_entries[symbol_of(coded[0]) - first_symbol] | 1;
      for (unsigned i = 0; i < root_size; i += 2) table[i] = e;
    }
    return true;
  }
  // First canonical code of each length.
  std::array<unsigned, kMaxCodeBits + 1> next;
  unsigned code = 0;
  for (unsigned len = 1; len <= kMaxCodeBits; ++len) {
    code = (code + counts[len - 1]) << 1;
    next[len] = code;
  }
  // The root slots used by codewords up to `root` bits long come first in
  // code order; longer codewords share the remaining root slots as prefixes.
  unsigned short_slots = 0;
  for (unsigned len = 1; len <= root; ++len) short_slots += counts[len] << (root - len);
  struct Long {
    std::uint16_t symbol, code;
    std::uint8_t length;
  };
  std::array<Long, kLitlenSymbols> longs;
  unsigned long_count = 0;
  std::array<std::uint8_t, kLitlenSymbols> prefix_bits;  // per prefix above `short_slots`: deepest codeword
  const unsigned prefixes = root_size - short_slots;
  if (prefixes > kLitlenSymbols) return false;
  std::fill_n(prefix_bits.begin(), prefixes, std::uint8_t{0});

  std::fill_n(table.begin(), root_size, 0u);
  for (const CodedSymbol cs : coded) {
    const unsigned len = length_of(cs);
    const unsigned s = symbol_of(cs) - first_symbol;
    const unsigned c = next[len]++;
    if (len > root) [[unlikely]] {
      const unsigned prefix = (c >> (len - root)) - short_slots;
      prefix_bits[prefix] = std::max<std::uint8_t>(prefix_bits[prefix], static_cast<std::uint8_t>(len - root));
      longs[long_count++] = {static_cast<std::uint16_t>(s), static_cast<std::uint16_t>(c),
                             static_cast<std::uint8_t>(len)};
      continue;
    }
    table[reversed(c, len)] = symbol_entries[s] | len;
  }

  // Subtables in prefix order, each as deep as its deepest codeword; their
  // links take the prefixes' root slots before the doubling.
  std::size_t offset = root_size;
  for (unsigned p = 0; p < prefixes; ++p) {
    if (prefix_bits[p] == 0) return false;
    if (offset + (std::size_t{1} << prefix_bits[p]) > table.size()) return false;
    table[reversed(short_slots + p, root)] = entry(kLink, static_cast<std::uint32_t>(offset), prefix_bits[p]) | root;
    offset += std::size_t{1} << prefix_bits[p];
  }
  fill_by_doubling(table.first(root_size));
  for (unsigned i = 0; i < long_count; ++i) {
    const Long& l = longs[i];
    const unsigned prefix = (l.code >> (l.length - root)) - short_slots;
    const unsigned sub_bits = l.length - root;
    const std::uint32_t e = symbol_entries[l.symbol] | l.length;
    const std::uint32_t link = table[reversed(short_slots + prefix, root)];
    const unsigned end = 1u << extra_of(link);
    std::uint32_t* sub = table.data() + value_of(link);
    for (unsigned j = reversed(l.code & ((1u << sub_bits) - 1), sub_bits); j < end; j += 1u << sub_bits) sub[j] = e;
  }
  return true;
}

// The symbols of `lengths` that have a codeword, into `coded`, counted in
// `counts`; returns how many there are.
unsigned list_coded(std::span<const std::uint8_t> lengths, std::span<CodedSymbol> coded, LengthCounts& counts) {
  unsigned n = 0;
  for (unsigned s = 0; s < lengths.size(); ++s) {
    if (lengths[s] == 0) continue;
    coded[n++] = coded_symbol(s, lengths[s]);
    ++counts[lengths[s]];
  }
  return n;
}

struct FixedTables {
  LitlenTable litlen;
  DistanceTable distance;
};

const FixedTables& fixed_tables() {
  static const FixedTables tables = [] {
    FixedTables t{};
    std::array<std::uint8_t, kLitlenSymbols> lit{};
    std::fill(lit.begin(), lit.begin() + 144, std::uint8_t{8});
    std::fill(lit.begin() + 144, lit.begin() + 256, std::uint8_t{9});
    std::fill(lit.begin() + 256, lit.begin() + 280, std::uint8_t{7});
    std::fill(lit.begin() + 280, lit.end(), std::uint8_t{8});
    std::array<std::uint8_t, kDistanceSymbols> dist{};
    dist.fill(5);
    std::array<CodedSymbol, kLitlenSymbols> coded;
    LengthCounts lit_counts{}, dist_counts{};
    const unsigned lit_n = list_coded(lit, coded, lit_counts);
    build_table(std::span(coded).first(lit_n), lit_counts, kLitlenSymbolEntries, 0, kLitlenRoot,
                Completeness::kRequired, t.litlen);
    const unsigned dist_n = list_coded(dist, coded, dist_counts);
    build_table(std::span(coded).first(dist_n), dist_counts, kDistanceSymbolEntries, 0, kDistanceRoot,
                Completeness::kRequired, t.distance);
    return t;
  }();
  return tables;
}

// Reads the input least significant bit first. Past the end it reads zero
// bits and counts the bytes it made up; a stream whose decoding used any of
// them is declined at the end.
class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> in)
      : begin_(in.data()), at_(in.data()), end_(in.data() + in.size()) {}

  // Makes at least 56 bits available.
  void refill() {
    if (word_ahead())
      refill_word();
    else
      refill_near_end();
  }
  // Whether refill can load a whole word.
  bool word_ahead() const { return end_ - at_ >= 8; }
  // refill when word_ahead().
  void refill_word() {
    std::uint64_t word;
    std::memcpy(&word, at_, 8);
    bits_ |= word << count_;
    at_ += (63 - count_) >> 3;
    count_ |= 56;
  }
  std::uint64_t peek() const { return bits_; }
  void drop(unsigned n) {
    bits_ >>= n;
    count_ -= n;
  }
  // The value of a length or distance entry: its base plus the extra bits
  // after its codeword, all taken.
  unsigned take_with_extra(std::uint32_t e) {
    const unsigned code_bits = bits_of(e), extra = extra_of(e);
    const unsigned v = value_of(e) + static_cast<unsigned>((bits_ >> code_bits) & ((std::uint64_t{1} << extra) - 1));
    drop(code_bits + extra);
    return v;
  }
  unsigned take(unsigned n) {
    const unsigned v = static_cast<unsigned>(bits_ & ((std::uint64_t{1} << n) - 1));
    drop(n);
    return v;
  }
  // True while every bit taken so far lay inside the input.
  bool inside() const { return made_up_ * 8 <= count_; }
  bool far_outside() const { return made_up_ > 8; }

  // Skips to the next byte boundary and returns the input from there,
  // leaving the reader empty; `resume` continues reading at a later point.
  std::optional<std::span<const std::uint8_t>> byte_aligned_rest() {
    drop(count_ & 7);
    const std::size_t loaded = static_cast<std::size_t>(at_ - begin_) + made_up_;
    const std::size_t held = count_ / 8;
    const std::size_t total = static_cast<std::size_t>(end_ - begin_);
    if (loaded - held > total) return std::nullopt;
    return std::span<const std::uint8_t>(begin_ + (loaded - held), end_);
  }
  void resume(const std::uint8_t* at) {
    at_ = at;
    bits_ = 0;
    count_ = 0;
    made_up_ = 0;
  }

 private:
  void refill_near_end() {
    bits_ &= (std::uint64_t{1} << count_) - 1;
    while (count_ <= 56) {
      std::uint64_t byte = 0;
      if (at_ < end_)
        byte = *at_++;
      else
        ++made_up_;
      bits_ |= byte << count_;
      count_ += 8;
    }
  }

  const std::uint8_t* begin_;
  const std::uint8_t* at_;
  const std::uint8_t* end_;
  std::uint64_t bits_ = 0;
  unsigned count_ = 0;
  std::size_t made_up_ = 0;
};

// The deepest lookup for a codeword, through a link when there is one.
template <unsigned Root, class Table>
std::uint32_t lookup(const Table& table, std::uint64_t bits) {
  std::uint32_t e = table[bits & ((1u << Root) - 1)];
  if (is(e, kLink)) e = table[value_of(e) + ((bits >> Root) & ((1u << extra_of(e)) - 1))];
  return e;
}

class Inflater {
 public:
  Inflater(std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
      : bits_(in), out_begin_(out.data()), out_(out.data()), out_end_(out.data() + out.size()) {}

  // Output room for three literals, or for the longest match copied in
  // whole words.
  static constexpr std::ptrdiff_t kRoomyOutput = 258 + 8;

  std::optional<std::size_t> run() {
    for (bool last = false; !last;) {
      bits_.refill();
      if (bits_.far_outside()) return std::nullopt;
      last = bits_.take(1) != 0;
      bool ok = false;
      switch (bits_.take(2)) {
        case 0:
          ok = stored_block();
          break;
        case 1: {
          const FixedTables& fixed = fixed_tables();
          ok = huffman_block(fixed.litlen, fixed.distance);
          break;
        }
        case 2:
          ok = read_dynamic_tables() && huffman_block(litlen_, distance_);
          break;
        default:
          break;
      }
      if (!ok) return std::nullopt;
    }
    if (!bits_.inside()) return std::nullopt;
    return static_cast<std::size_t>(out_ - out_begin_);
  }

 private:
  bool stored_block() {
    const auto rest = bits_.byte_aligned_rest();
    if (!rest || rest->size() < 4) return false;
    const std::uint8_t* p = rest->data();
    const unsigned len = p[0] | (p[1] << 8);
    const unsigned nlen = p[2] | (p[3] << 8);
    if ((len ^ nlen) != 0xFFFF) return false;
    if (rest->size() - 4 < len || static_cast<std::size_t>(out_end_ - out_) < len) return false;
    if (len != 0) std::memcpy(out_, p + 4, len);
    out_ += len;
    bits_.resume(p + 4 + len);
    return true;
  }

  bool read_dynamic_tables() {
    BitReader bits = bits_;  // in a local, as in huffman_block
    bits.refill();
    const unsigned litlen_count = bits.take(5) + 257;
    const unsigned distance_count = bits.take(5) + 1;
    const unsigned code_length_count = bits.take(4) + 4;
    if (litlen_count > 286 || distance_count > 30) return false;

    static constexpr std::array<std::uint8_t, 19> kOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                            11, 4,  12, 3, 13, 2, 14, 1, 15};
    std::array<std::uint8_t, 19> cl_lengths{};
    for (unsigned i = 0; i < code_length_count; ++i) {
      if (i == 14) bits.refill();
      cl_lengths[kOrder[i]] = static_cast<std::uint8_t>(bits.take(3));
    }
    std::array<CodedSymbol, 19> cl_coded;
    LengthCounts cl_counts{};
    const unsigned cl_n = list_coded(cl_lengths, cl_coded, cl_counts);
    CodeLengthTable cl_table;
    if (!build_table(std::span(cl_coded).first(cl_n), cl_counts, kCodeLengthSymbolEntries, 0, kCodeLengthRoot,
                     Completeness::kRequired, cl_table))
      return false;

    // Both codes' lengths form one sequence (a repeat may run from one into
    // the other). The symbols with a codeword are listed and counted
    // together as they come; runs of zeros cost nothing more. The few
    // offset symbols at the end are then counted apart.
    const unsigned total = litlen_count + distance_count;
    std::array<CodedSymbol, kLitlenSymbols + kDistanceSymbols> coded;
    unsigned n = 0;
    LengthCounts litlen_counts{};
    unsigned previous = 0;
    for (unsigned i = 0; i < total;) {
      bits.refill();
      const std::uint32_t e = cl_table[bits.peek() & ((1u << kCodeLengthRoot) - 1)];
      bits.drop(bits_of(e));
      const unsigned symbol = value_of(e);
      if (symbol < 16) {
        if (symbol != 0) {
          coded[n++] = coded_symbol(i, symbol);
          ++litlen_counts[symbol];
        }
        previous = symbol;
        ++i;
        continue;
      }
      if (symbol == 16 && i == 0) return false;
      const unsigned repeat = symbol == 16 ? 3 + bits.take(2) : symbol == 17 ? 3 + bits.take(3) : 11 + bits.take(7);
      if (repeat > total - i) return false;
      if (symbol != 16) {
        previous = 0;
      } else if (previous != 0) {
        for (unsigned j = 0; j < repeat; ++j) coded[n++] = coded_symbol(i + j, previous);
        litlen_counts[previous] = static_cast<std::uint16_t>(litlen_counts[previous] + repeat);
      }
      i += repeat;
    }
    unsigned litlen_n = n;
    LengthCounts distance_counts{};
    while (litlen_n > 0 && symbol_of(coded[litlen_n - 1]) >= litlen_count) {
      const unsigned len = length_of(coded[--litlen_n]);
      ++distance_counts[len];
      --litlen_counts[len];
    }
    bits_ = bits;
    const std::span<const CodedSymbol> all(coded.data(), n);
    return build_table(all.first(litlen_n), litlen_counts, kLitlenSymbolEntries, 0, kLitlenRoot,
                       Completeness::kRequired, litlen_) &&
           build_table(all.subspan(litlen_n), distance_counts, kDistanceSymbolEntries, litlen_count, kDistanceRoot,
                       Completeness::kOffsetForms, distance_);
  }

  bool huffman_block(const LitlenTable& litlen, const DistanceTable& distance) {
    // The reader and the output pointers are copied into locals for the
    // block: a byte stored through the output pointer could be one of the
    // members, which would then be loaded again after every store.
    BitReader bits = bits_;
    std::uint8_t* out = out_;
    const bool ok = decode_symbols(litlen, distance, bits, out);
    bits_ = bits;
    out_ = out;
    return ok;
  }

  // Decodes a block's symbols up to its end code.
  [[gnu::always_inline]] inline bool decode_symbols(const LitlenTable& litlen, const DistanceTable& distance,
                                                    BitReader& bits, std::uint8_t*& out) const {
    std::uint8_t* const out_begin = out_begin_;
    std::uint8_t* const out_end = out_end_;
    for (;;) {
      // Away from both ends a whole input word can be loaded and any match
      // or three literals fit in the output, so those checks are left out.
      // 56 bits cover the longest length codeword with its extra bits and
      // the longest distance codeword with its extra bits (48 in all), or
      // three literals.
      const auto roomy = [&] { return bits.word_ahead() && out_end - out >= kRoomyOutput; };
      while (roomy()) {
        bits.refill_word();
        // `e` is the entry of the next symbol, looked up while at least 15
        // bits were held; a refill only adds bits above them.
        std::uint32_t e = lookup<kLitlenRoot>(litlen, bits.peek());
        for (;;) {
          if (is(e, kLiteral)) {
            // Two literals take at most 30 bits, leaving 26 for the look-up.
            bits.drop(bits_of(e));
            *out++ = static_cast<std::uint8_t>(value_of(e));
            e = lookup<kLitlenRoot>(litlen, bits.peek());
            if (is(e, kLiteral)) {
              bits.drop(bits_of(e));
              *out++ = static_cast<std::uint8_t>(value_of(e));
              e = lookup<kLitlenRoot>(litlen, bits.peek());
            }
            if (!roomy()) break;
            bits.refill_word();
            continue;
          }
          if (!is(e, kLength)) {
            if (!is(e, kEnd)) return false;
            bits.drop(bits_of(e));
            return true;
          }
          const unsigned length = bits.take_with_extra(e);
          e = lookup<kDistanceRoot>(distance, bits.peek());
          if (!is(e, kDistance)) return false;
          const std::size_t dist = bits.take_with_extra(e);
          if (dist > static_cast<std::size_t>(out - out_begin)) return false;
          out = copy_match(out, out_end, dist, length);
          break;
        }
      }
      // Near an end: one symbol with every check.
      bits.refill();
      std::uint32_t e = lookup<kLitlenRoot>(litlen, bits.peek());
      if (is(e, kLiteral)) {
        if (out == out_end) return false;
        bits.drop(bits_of(e));
        *out++ = static_cast<std::uint8_t>(value_of(e));
        continue;
      }
      if (!is(e, kLength)) {
        if (!is(e, kEnd)) return false;
        bits.drop(bits_of(e));
        return !bits.far_outside();
      }
      const unsigned length = bits.take_with_extra(e);
      e = lookup<kDistanceRoot>(distance, bits.peek());
      if (!is(e, kDistance)) return false;
      const std::size_t dist = bits.take_with_extra(e);
      if (dist > static_cast<std::size_t>(out - out_begin)) return false;
      if (length > static_cast<std::size_t>(out_end - out)) return false;
      if (bits.far_outside()) return false;
      out = copy_match(out, out_end, dist, length);
    }
  }

  // Appends `length` bytes from `dist` back, which may overlap what it writes.
  // Returns the end of the copy.
  static std::uint8_t* copy_match(std::uint8_t* dst, const std::uint8_t* out_end, std::size_t dist, unsigned length) {
    const std::uint8_t* src = dst - dist;
    std::uint8_t* const end = dst + length;
    const bool words_fit = static_cast<std::size_t>(out_end - dst) >= std::max(length + 8u, 24u);
    if (dist >= 8 && words_fit) {
      // Whole words: each reads bytes written before it, and the last may
      // write past the match, which later output overwrites. Most matches
      // are short: three words go without a loop test.
      copy_word(dst, src);
      copy_word(dst + 8, src + 8);
      copy_word(dst + 16, src + 16);
      for (std::size_t at = 24; at < length; at += 8) copy_word(dst + at, src + at);
    } else if (dist == 1 && words_fit) {
      const std::uint64_t word = *src * 0x0101010101010101ull;
      for (std::size_t at = 0; at < length; at += 8) std::memcpy(dst + at, &word, 8);
    } else {
      for (unsigned i = 0; i < length; ++i) dst[i] = src[i];
    }
    return end;
  }
  static void copy_word(std::uint8_t* dst, const std::uint8_t* src) {
    std::uint64_t word;
    std::memcpy(&word, src, 8);
    std::memcpy(dst, &word, 8);
  }

  BitReader bits_;
  std::uint8_t* out_begin_;
  std::uint8_t* out_;
  std::uint8_t* out_end_;
  LitlenTable litlen_;
  DistanceTable distance_;
};

// The whole decoder inlined into one function, built plain and, where the
// processor has them, with BMI2 shifts.
[[gnu::flatten]] std::optional<std::size_t> inflate_plain(std::span<const std::uint8_t> in,
                                                          std::span<std::uint8_t> out) {
  Inflater inflater(in, out);
  return inflater.run();
}
#if VELMORA_BMI2_VARIANT
[[gnu::flatten]] VELMORA_BMI2_TARGET std::optional<std::size_t> inflate_bmi2(std::span<const std::uint8_t> in,
                                                                             std::span<std::uint8_t> out) {
  Inflater inflater(in, out);
  return inflater.run();
}
#endif

}  // namespace

std::optional<std::size_t> small_inflate(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
#if VELMORA_BMI2_VARIANT
  if (cpu_has_bmi2()) return inflate_bmi2(in, out);
#endif
  return inflate_plain(in, out);
}

}  // namespace velmora::opc
