#include "opc/small_inflate.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "opc/bmi2_variant.hpp"

namespace velmora::opc {
namespace {

// A decoding table entry, one 32-bit word:
//   bits 0-4   bits the symbol takes: its codeword's and the extra bits
//              after it (for a link: the root bits)
//   bits 5, 7  always clear, so that the low six or eight bits are that count
//   bit 6      kind flag: literal
//   bits 8-12  codeword length in bits (for a link: its subtable's bits)
//   bits 13-15 kind flags: end of block, link to a subtable, length or
//              distance (the two come from different tables)
//   bits 16-31 value: literal byte, base length, base distance, code-length
//              symbol, or a link's subtable offset
// An entry without a kind (an unassigned codeword or an invalid symbol)
// makes the decoder decline. Each kind is one bit, tested on its own.
//
// A 64-bit shift by a variable count uses only the count's low six bits,
// so the reader drops a symbol by shifting by the whole entry (see
// BitReader::drop_symbol).
enum Kind : std::uint32_t {
  kNone = 0,
  kLiteral = 1u << 6,
  kEnd = 1u << 13,
  kLink = 1u << 14,
  kLength = 1u << 15,
  kDistance = 1u << 15,
  // (code-length entries) the run repeats the previous length
  kRepeatPrevious = 1u << 14,
};

// The entry of a symbol, before its codeword length is known: `extra` bits
// follow the codeword.
constexpr std::uint32_t entry(Kind kind, std::uint32_t value, std::uint32_t extra = 0) {
  return (value << 16) | kind | extra;
}
// A symbol's entry completed with its codeword length.
constexpr std::uint32_t with_codeword(std::uint32_t e, unsigned length) { return e + length + (length << 8); }
constexpr std::uint32_t link_entry(std::uint32_t offset, unsigned subtable_bits, unsigned root) {
  return (offset << 16) | kLink | (subtable_bits << 8) | root;
}
constexpr bool is(std::uint32_t e, Kind kind) { return (e & kind) != 0; }
constexpr unsigned bits_of(std::uint32_t e) { return e & 31; }
// (For a length or distance entry, whose end-of-block flag above is clear,
// bits 8-13 are the same, which a shift needs no masking for.)
constexpr unsigned codeword_bits_of(std::uint32_t e) { return (e >> 8) & 63; }
constexpr unsigned subtable_bits_of(std::uint32_t link) { return (link >> 8) & 31; }
constexpr unsigned value_of(std::uint32_t e) { return e >> 16; }

constexpr unsigned kMaxCodeBits = 15;
constexpr unsigned kLitlenSymbols = 288;
constexpr unsigned kDistanceSymbols = 32;
// Root table bits: codewords up to this long are decoded by one lookup,
// longer ones through a subtable.
constexpr unsigned kLitlenRoot = 9;
constexpr unsigned kDistanceRoot = 7;
// Code-length codewords are at most 7 bits long; a root of a byte costs one
// more level to build and is indexed by the low byte of the bits held, a
// zero extension the processor may do for free, where a mask is an
// instruction on every code length's look-up.
constexpr unsigned kCodeLengthRoot = 8;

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

// A code-length symbol sets a run of symbols to one length: its value holds
// the length in its high byte and the run's base count in its low byte, and
// its extra bits add to the count. Symbol 16 repeats the previous length
// instead.
constexpr std::uint32_t run_value(unsigned length, unsigned count) { return (length << 8) | count; }
constexpr std::array<std::uint32_t, 19> kCodeLengthSymbolEntries = [] {
  std::array<std::uint32_t, 19> e{};
  for (unsigned s = 0; s < 16; ++s) e[s] = entry(kLiteral, run_value(s, 1));
  e[16] = entry(kRepeatPrevious, run_value(0, 3), 2);
  e[17] = entry(kLiteral, run_value(0, 3), 3);
  e[18] = entry(kLiteral, run_value(0, 11), 7);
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

// The longest codeword a root table holds, and each value of that many bits
// reversed: a shorter codeword shifted up to this length reverses in one
// look-up.
constexpr unsigned kShortCodeBits = 9;
constexpr std::array<std::uint16_t, 1u << kShortCodeBits> kReversedShortCodes = [] {
  std::array<std::uint16_t, 1u << kShortCodeBits> r{};
  for (unsigned v = 0; v < r.size(); ++v)
    for (unsigned i = 0; i < kShortCodeBits; ++i)
      r[v] |= static_cast<std::uint16_t>(((v >> i) & 1) << (kShortCodeBits - 1 - i));
  return r;
}();

// reversed(code, bits) for bits up to kShortCodeBits.
unsigned reversed_short(unsigned code, unsigned bits) { return kReversedShortCodes[code << (kShortCodeBits - bits)]; }

// How many codewords there are of each length (index 0 is not a length).
using LengthCounts = std::array<std::uint16_t, kMaxCodeBits + 1>;

// Up to N symbols listed by codeword length: each length's in symbol order,
// as canonical codes assign them. Row 0 takes the symbols without a
// codeword, so that adding one needs no test; it is no part of a Code.
//
// Each length keeps the end of its list, which adding a symbol stores
// through and moves on: no count to scale into a place first.
//
// A run of up to kRunLanes symbols is added by one store of that many
// numbers, of which only the run's are kept: each row has room for the
// store past its last symbol. (Row 0 is then not a true list: a run of
// zeros may be longer, and only its count is kept.)
constexpr unsigned kRunLanes = 8;
using RunLanes = std::uint16_t __attribute__((vector_size(2 * kRunLanes)));

template <std::size_t N>
struct SymbolsByLength {
  std::array<std::array<std::uint16_t, N + kRunLanes>, kMaxCodeBits + 1> symbols;
  std::array<std::uint16_t*, kMaxCodeBits + 1> ends;

  SymbolsByLength() {
    for (unsigned len = 0; len <= kMaxCodeBits; ++len) ends[len] = symbols[len].data();
  }
  // The ends point into the object itself.
  SymbolsByLength(const SymbolsByLength&) = delete;
  SymbolsByLength& operator=(const SymbolsByLength&) = delete;

  void add(unsigned symbol, unsigned length) { *ends[length]++ = static_cast<std::uint16_t>(symbol); }
  // Adds the `count` symbols from `first` on with `length`; `count` is at
  // most kRunLanes unless `length` is 0, and `first` at most N (a list
  // holds no more symbols than come before `first`).
  void add_run(unsigned first, unsigned count, unsigned length) {
    static constexpr RunLanes kSteps = {0, 1, 2, 3, 4, 5, 6, 7};
    const RunLanes run = kSteps + static_cast<std::uint16_t>(first);
    std::memcpy(ends[length], &run, sizeof run);
    ends[length] += count;
  }
  unsigned count(unsigned length) const { return static_cast<unsigned>(ends[length] - symbols[length].data()); }
};

// A code to build: per codeword length, how many symbols have it and where
// they are listed.
struct Code {
  LengthCounts counts{};
  // Entry 0 is left unset (no codeword is 0 bits long): clearing the whole
  // array first would cost a string store per code.
  std::array<const std::uint16_t*, kMaxCodeBits + 1> symbols;
};

// The code of every symbol listed in `by_length`.
template <std::size_t N>
Code whole_code(const SymbolsByLength<N>& by_length) {
  Code code;
  for (unsigned len = 1; len <= kMaxCodeBits; ++len) {
    code.counts[len] = static_cast<std::uint16_t>(by_length.count(len));
    code.symbols[len] = by_length.symbols[len].data();
  }
  return code;
}

enum class Completeness { kRequired, kOffsetForms };

// Copies the `count` slots at `from` to `to`, a whole number of `Lanes` at a
// time.
template <class Lanes>
inline void copy_lanes(const std::uint32_t* from, std::uint32_t* to, std::size_t count) {
  for (std::size_t i = 0; i < count; i += sizeof(Lanes) / sizeof(std::uint32_t)) {
    Lanes v;
    std::memcpy(&v, from + i, sizeof v);
    std::memcpy(to + i, &v, sizeof v);
  }
}
using Lanes16 = std::uint32_t __attribute__((vector_size(16)));
using Lanes32 = std::uint32_t __attribute__((vector_size(32)));

// Copies the `half` slots at `table` to the `half` slots after them, 32
// bytes at a time where there are that many (one instruction in the build
// with AVX2, two without): a memcpy of these few hundred bytes at most
// becomes a string instruction or a call, either costing more to start than
// this.
inline void copy_half(std::uint32_t* table, std::size_t half) {
  if (half < 4) {
    for (std::size_t i = 0; i < half; ++i) table[half + i] = table[i];
  } else if (half < 8) {
    copy_lanes<Lanes16>(table, table + half, half);
  } else {
    copy_lanes<Lanes32>(table, table + half, half);
  }
}

// Builds the table of `code` (symbols numbered from `first_symbol`) into
// `table`, whose first 2^Root entries are the root table. Returns false
// when the lengths do not form an accepted code.
//
// The root is built a codeword length at a time: once the slots [0, 2^k)
// hold every codeword of at most k bits, each at the slots its bits select,
// the slots [2^k, 2^(k+1)) are the same (a slot's bit k is not part of such
// a codeword), and the codewords of k + 1 bits are then written at their
// single slots. Slots no codeword selects hold anything until a longer
// codeword or a link is written there, which a complete code guarantees.
template <unsigned Root>
bool build_table(const Code& code, std::span<const std::uint32_t> symbol_entries, unsigned first_symbol,
                 Completeness completeness, std::span<std::uint32_t> table) {
  static_assert(Root <= kShortCodeBits);
  const LengthCounts& counts = code.counts;
  // In one pass: the first canonical code of each length, and the Kraft
  // sum (over-subscribed codes never decode; incomplete ones only in the two
  // forms an offset code may take).
  std::array<unsigned, kMaxCodeBits + 1> next;
  int left = 1;
  unsigned c = 0;
  for (unsigned len = 1; len <= kMaxCodeBits; ++len) {
    c = (c + counts[len - 1]) << 1;
    next[len] = c;
    left = (left << 1) - counts[len];
    if (left < 0) return false;
  }
  const unsigned root_size = 1u << Root;
  if (left != 0) {
    if (completeness != Completeness::kOffsetForms) return false;
    unsigned used = 0;
    for (unsigned len = 1; len <= kMaxCodeBits; ++len) used += counts[len];
    if (used > 1 || (used == 1 && counts[1] != 1)) return false;
    // No codeword, or codeword 0 alone: every slot whose first bit is 1
    // stays unassigned.
    std::fill_n(table.begin(), root_size, 0u);
    if (used == 1) {
      const std::uint32_t e = with_codeword(symbol_entries[code.symbols[1][0] - first_symbol], 1);
      for (unsigned i = 0; i < root_size; i += 2) table[i] = e;
    }
    return true;
  }
  table[0] = 0;  // unassigned until a codeword takes it
  // Unrolled whole, each level's copy is a fixed run of stores: the loops
  // copying a level would otherwise end at a different trip for each level,
  // which the branch predictor keeps guessing wrong.
#pragma GCC unroll 16
  for (unsigned len = 1; len <= Root; ++len) {
    const std::size_t half = std::size_t{1} << (len - 1);
    copy_half(table.data(), half);
    const std::uint16_t* symbols = code.symbols[len];
    unsigned codeword = next[len];
    for (unsigned i = 0; i < counts[len]; ++i)
      table[reversed_short(codeword++, len)] = with_codeword(symbol_entries[symbols[i] - first_symbol], len);
  }

  // The root slots used by codewords up to `Root` bits long come first in
  // code order; longer codewords share the remaining root slots as
  // prefixes, each with a subtable as deep as its deepest codeword, in
  // prefix order.
  // Those slots are the root-bit prefixes before the first longer codeword's.
  const unsigned short_slots = next[Root] + counts[Root];
  const unsigned prefixes = root_size - short_slots;
  if (prefixes == 0) return true;
  if (prefixes > kLitlenSymbols) return false;
  std::array<std::uint8_t, kLitlenSymbols> prefix_bits;
  std::fill_n(prefix_bits.begin(), prefixes, std::uint8_t{0});
  for (unsigned len = Root + 1; len <= kMaxCodeBits; ++len)
    for (unsigned i = 0; i < counts[len]; ++i) {
      const unsigned prefix = ((next[len] + i) >> (len - Root)) - short_slots;
      prefix_bits[prefix] = static_cast<std::uint8_t>(len - Root);
    }
  std::size_t offset = root_size;
  for (unsigned p = 0; p < prefixes; ++p) {
    if (prefix_bits[p] == 0) return false;
    if (offset + (std::size_t{1} << prefix_bits[p]) > table.size()) return false;
    table[reversed(short_slots + p, Root)] = link_entry(static_cast<std::uint32_t>(offset), prefix_bits[p], Root);
    offset += std::size_t{1} << prefix_bits[p];
  }
  for (unsigned len = Root + 1; len <= kMaxCodeBits; ++len) {
    const unsigned sub_bits = len - Root;
    for (unsigned i = 0; i < counts[len]; ++i) {
      const unsigned codeword = next[len] + i;
      const unsigned prefix = (codeword >> sub_bits) - short_slots;
      const std::uint32_t e = with_codeword(symbol_entries[code.symbols[len][i] - first_symbol], len);
      const std::uint32_t link = table[reversed(short_slots + prefix, Root)];
      const unsigned end = 1u << subtable_bits_of(link);
      std::uint32_t* sub = table.data() + value_of(link);
      for (unsigned j = reversed(codeword & ((1u << sub_bits) - 1), sub_bits); j < end; j += 1u << sub_bits) sub[j] = e;
    }
  }
  return true;
}

// Every symbol of `lengths` listed by its length.
template <std::size_t N>
void list_by_length(std::span<const std::uint8_t> lengths, SymbolsByLength<N>& by_length) {
  for (unsigned s = 0; s < lengths.size(); ++s) by_length.add(s, lengths[s]);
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
    SymbolsByLength<kLitlenSymbols> lit_symbols;
    list_by_length(lit, lit_symbols);
    build_table<kLitlenRoot>(whole_code(lit_symbols), kLitlenSymbolEntries, 0, Completeness::kRequired, t.litlen);
    SymbolsByLength<kDistanceSymbols> dist_symbols;
    list_by_length(dist, dist_symbols);
    build_table<kDistanceRoot>(whole_code(dist_symbols), kDistanceSymbolEntries, 0, Completeness::kRequired,
                               t.distance);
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
      : begin_(in.data()),
        at_(in.data()),
        end_(in.data() + in.size()),
        words_end_(in.size() >= 8 ? end_ - 7 : begin_),
        tail_begin_(in.size() >= 8 ? end_ - 8 : begin_) {
    if (in.size() >= 8)
      std::memcpy(tail_.data(), tail_begin_, 8);
    else if (!in.empty())
      std::memcpy(tail_.data(), tail_begin_, in.size());
  }

  // Makes at least 56 bits available.
  void refill() {
    if (word_ahead())
      refill_word();
    else
      refill_near_end();
  }
  // Whether refill can load a whole word.
  bool word_ahead() const { return at_ < words_end_; }
  // refill when word_ahead().
  void refill_word() {
    std::uint64_t word;
    std::memcpy(&word, at_, 8);
    bits_ |= word << held();
    at_ += (63 - held()) >> 3;
    count_ |= 56;
  }
  std::uint64_t peek() const { return bits_; }
  bool holds(unsigned n) const { return held() >= n; }
  void drop(unsigned n) {
    bits_ >>= n;
    count_ -= n;
  }
  // drop(bits_of(e)) in two instructions: the shift reads only the count's
  // low six bits, and of count_ only the low six bits are kept meaningful,
  // which subtracting the entry's higher bits leaves as they would be.
  void drop_symbol(std::uint32_t e) {
    bits_ >>= e & 63;
    count_ -= e;
  }
  // The value of a length or distance entry: its base plus the extra bits
  // after its codeword, all taken.
  unsigned take_with_extra(std::uint32_t e) {
    const std::uint64_t symbol_bits = bits_ & ((std::uint64_t{1} << bits_of(e)) - 1);
    const unsigned v = value_of(e) + static_cast<unsigned>(symbol_bits >> codeword_bits_of(e));
    drop_symbol(e);
    return v;
  }
  unsigned take(unsigned n) {
    const unsigned v = static_cast<unsigned>(bits_ & ((std::uint64_t{1} << n) - 1));
    drop(n);
    return v;
  }
  // True while every bit taken so far lay inside the input.
  bool inside() const { return made_up_ * 8 <= held(); }
  bool far_outside() const { return made_up_ > 8; }

  // Skips to the next byte boundary and returns the input from there,
  // leaving the reader empty; `resume` continues reading at a later point.
  std::optional<std::span<const std::uint8_t>> byte_aligned_rest() {
    drop(held() & 7);
    const std::size_t loaded = static_cast<std::size_t>(at_ - begin_) + made_up_;
    const std::size_t held_bytes = held() / 8;
    const std::size_t total = static_cast<std::size_t>(end_ - begin_);
    if (loaded - held_bytes > total) return std::nullopt;
    return std::span<const std::uint8_t>(begin_ + (loaded - held_bytes), end_);
  }
  void resume(const std::uint8_t* at) {
    at_ = at;
    bits_ = 0;
    count_ = 0;
    made_up_ = 0;
  }

 private:
  // The number of bits held, at most 63 (count_ keeps it in its low six bits).
  unsigned held() const { return count_ & 63; }

  // refill when !word_ahead(): the word is loaded from the copy of the
  // input's last bytes, past which it reads zeros, and the bytes it takes
  // from past the end are counted as made up. No byte loop: the few symbols
  // decoded near the input's end each refill.
  void refill_near_end() {
    std::uint64_t word;
    std::memcpy(&word, tail_.data() + (at_ - tail_begin_), 8);
    bits_ |= word << held();
    const std::size_t wanted = (63 - held()) >> 3;
    const std::size_t taken = std::min(wanted, static_cast<std::size_t>(end_ - at_));
    at_ += taken;
    made_up_ += wanted - taken;
    count_ |= 56;
  }

  const std::uint8_t* begin_;
  const std::uint8_t* at_;
  const std::uint8_t* end_;
  // The first position from which a word cannot be loaded (the start when
  // none can).
  const std::uint8_t* words_end_;
  // The input's last eight bytes (all of a shorter one) from `tail_begin_`
  // on, then zeros: a word loaded at any position from words_end_ to the
  // end.
  const std::uint8_t* tail_begin_;
  std::array<std::uint8_t, 16> tail_{};
  std::uint64_t bits_ = 0;
  unsigned count_ = 0;
  std::size_t made_up_ = 0;
};

// The entry that the root entry `e` of `bits` leads to: `e` itself, or
// through its link the subtable entry that the bits above the root select.
template <unsigned Root, class Table>
std::uint32_t through_link(const Table& table, std::uint32_t e, std::uint64_t bits) {
  if (is(e, kLink)) e = table[value_of(e) + ((bits >> Root) & ((1u << subtable_bits_of(e)) - 1))];
  return e;
}

// The deepest lookup for a codeword, through a link when there is one.
template <unsigned Root, class Table>
std::uint32_t lookup(const Table& table, std::uint64_t bits) {
  return through_link<Root>(table, table[bits & ((1u << Root) - 1)], bits);
}

class Inflater {
 public:
  Inflater(std::span<const std::uint8_t> in, std::span<std::uint8_t> out)
      : bits_(in), out_begin_(out.data()), out_(out.data()), out_end_(out.data() + out.size()) {}

  // Literals decoded between refills at most: the first may have any
  // codeword; the others were found in the root table, whose codewords are
  // at most kLitlenRoot bits long, and each is looked up with only the root
  // bits held. The first, the others and the next root look-up take at most
  // 15 + 3 * 9 + 9 = 51 bits of the 56 a refill leaves.
  static constexpr unsigned kLiteralsPerRefill = 4;
  static_assert(kMaxCodeBits + kLiteralsPerRefill * kLitlenRoot <= 56);
  // Output room for the literals decoded between checks; a match checks
  // its own length.
  static constexpr std::ptrdiff_t kRoomyOutput = kLiteralsPerRefill;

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
          // Many streams end in an empty block of the fixed code: its end
          // code alone, seven zero bits (the refill left at least 53).
          if ((bits_.peek() & 0x7F) == 0) {
            bits_.drop(7);
            ok = true;
            break;
          }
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
    SymbolsByLength<19> cl_symbols;
    list_by_length(cl_lengths, cl_symbols);
    CodeLengthTable cl_table;
    if (!build_table<kCodeLengthRoot>(whole_code(cl_symbols), kCodeLengthSymbolEntries, 0, Completeness::kRequired,
                                      cl_table))
      return false;

    // Both codes' lengths form one sequence (a repeat may run from one into
    // the other). The symbols are listed by length together as they come,
    // each code-length symbol adding its whole run by one store: no branch
    // on the symbol's kind, which no predictor guesses well.
    const unsigned total = litlen_count + distance_count;
    // The first symbol cannot repeat a previous length.
    if (!bits.holds(kCodeLengthRoot)) bits.refill();
    static_assert(kCodeLengthRoot == 8);
    if (is(cl_table[static_cast<std::uint8_t>(bits.peek())], kRepeatPrevious)) return false;
    SymbolsByLength<kLitlenSymbols + kDistanceSymbols> by_length;
    unsigned previous = 0;
    unsigned i = 0;
    const auto read_run = [&] {
      // A code-length codeword and its extra bits take at most 7 + 7 bits.
      if (!bits.holds(14)) bits.refill();
      const std::uint32_t e = cl_table[static_cast<std::uint8_t>(bits.peek())];
      const unsigned run = bits.take_with_extra(e);
      const unsigned length = is(e, kRepeatPrevious) ? previous : run >> 8;
      by_length.add_run(i, run & 0xFF, length);
      previous = length;
      i += run & 0xFF;
    };
    while (i < litlen_count) read_run();
    // Where the offset code's symbols start in each list: a run that went
    // past the last literal/length symbol ends its list with offset symbols.
    std::array<std::uint16_t*, kMaxCodeBits + 1> offset_starts = by_length.ends;
    offset_starts[previous] -= i - litlen_count;
    while (i < total) read_run();
    if (i != total) return false;

    Code litlen_code, distance_code;
    for (unsigned len = 1; len <= kMaxCodeBits; ++len) {
      const std::uint16_t* symbols = by_length.symbols[len].data();
      litlen_code.counts[len] = static_cast<std::uint16_t>(offset_starts[len] - symbols);
      litlen_code.symbols[len] = symbols;
      distance_code.counts[len] = static_cast<std::uint16_t>(by_length.ends[len] - offset_starts[len]);
      distance_code.symbols[len] = offset_starts[len];
    }
    bits_ = bits;
    return build_table<kLitlenRoot>(litlen_code, kLitlenSymbolEntries, 0, Completeness::kRequired, litlen_) &&
           build_table<kDistanceRoot>(distance_code, kDistanceSymbolEntries, litlen_count, Completeness::kOffsetForms,
                                      distance_);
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
    // The first position with less room than kRoomyOutput (the start when
    // the whole output has less).
    std::uint8_t* const roomy_end = out_end - out_begin >= kRoomyOutput ? out_end - (kRoomyOutput - 1) : out_begin;
    constexpr std::uint32_t kRootMask = (1u << kLitlenRoot) - 1;
    for (;;) {
      // Away from the input's end a whole word can be loaded, and with room
      // for kLiteralsPerRefill literals the literal path needs no output
      // check. 56 bits cover the longest length codeword with its extra bits
      // and the longest distance codeword with its extra bits (48 in all),
      // or the literals between refills and the look-up after them.
      const auto roomy = [&] { return bits.word_ahead() && out < roomy_end; };
      while (roomy()) {
        bits.refill_word();
        // `e` is the root entry of the next symbol, looked up while at least
        // the root bits were held; a refill only adds bits above them.
        // Literals, the most common symbols, are tested for first; a link is
        // followed only when the entry is not one, after a refill.
        std::uint32_t e = litlen[bits.peek() & kRootMask];
        for (;;) {
          if (is(e, kLiteral)) {
            // Takes the literal `e` as byte `n` of `literals` (a
            // little-endian word, as the bit reader's are) and looks up the
            // next symbol. The literals are stored at once: one store instead
            // of four leaves the store buffer sooner, which a match copying
            // them waits for.
            std::uint32_t literals = 0;
            std::ptrdiff_t n = 0;
            const auto literal = [&] {
              bits.drop_symbol(e);
              literals |= value_of(e) << (8 * n++);
              e = litlen[bits.peek() & kRootMask];
            };
            static_assert(kLiteralsPerRefill == 4);
            literal();
            if (is(e, kLiteral)) {
              literal();
              if (is(e, kLiteral)) {
                literal();
                if (is(e, kLiteral)) literal();
              }
            }
            std::memcpy(out, &literals, sizeof literals);
            out += n;
            if (!roomy()) break;
            bits.refill_word();
            continue;
          }
          if (!is(e, kLength)) {
            if (is(e, kLink)) {
              // Taken with the refill's bits still all held. (A subtable
              // holds no links; the test only keeps this from ever looping.)
              e = through_link<kLitlenRoot>(litlen, e, bits.peek());
              if (is(e, kLink)) return false;
              continue;
            }
            if (!is(e, kEnd)) return false;
            bits.drop(bits_of(e));
            return true;
          }
          const unsigned length = bits.take_with_extra(e);
          e = distance[bits.peek() & ((1u << kDistanceRoot) - 1)];
          if (!is(e, kDistance)) e = through_link<kDistanceRoot>(distance, e, bits.peek());
          if (!is(e, kDistance)) return false;
          const std::size_t dist = bits.take_with_extra(e);
          if (dist > static_cast<std::size_t>(out - out_begin)) return false;
          const std::size_t room = static_cast<std::size_t>(out_end - out);
          if (dist >= 16 && room >= length + 32) {
            out = copy_far_match(out, dist, length);
          } else {
            if (length > room) return false;
            out = copy_match(out, out_end, dist, length);
          }
          if (!roomy()) break;
          // The next symbol's root entry is looked up before the refill
          // when the root bits are held, as they nearly always are (a match
          // takes at most 48 bits): the refill then does not delay it.
          const bool root_held = bits.holds(kLitlenRoot);
          e = litlen[bits.peek() & kRootMask];
          bits.refill_word();
          if (!root_held) [[unlikely]]
            e = litlen[bits.peek() & kRootMask];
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
  // copy_match for a match at least 16 bytes back, with room for 32 bytes
  // beyond it: in 16-byte pieces, each reading bytes written before it;
  // the last may write past the match, which later output overwrites. Most
  // matches are short: two pieces go without a loop test.
  static std::uint8_t* copy_far_match(std::uint8_t* dst, std::size_t dist, unsigned length) {
    const std::uint8_t* src = dst - dist;
    copy_piece(dst, src);
    copy_piece(dst + 16, src + 16);
    for (std::size_t at = 32; at < length; at += 16) copy_piece(dst + at, src + at);
    return dst + length;
  }
  static void copy_piece(std::uint8_t* dst, const std::uint8_t* src) {
    std::uint8_t piece[16];
    std::memcpy(piece, src, 16);
    std::memcpy(dst, piece, 16);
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
  if (cpu_has_bmi2_and_avx2()) return inflate_bmi2(in, out);
#endif
  return inflate_plain(in, out);
}

}  // namespace velmora::opc
