#include "opc/small_inflate.hpp"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "opc/zip_reader.hpp"
#include "sample_decks.hpp"

namespace {

using velmora::opc::small_inflate;
using Bytes = std::vector<std::uint8_t>;

// Writes a deflate stream bit by bit: header fields least significant bit
// first, Huffman codewords most significant bit first.
class StreamWriter {
 public:
  StreamWriter& bits(unsigned value, unsigned count) {
    for (unsigned i = 0; i < count; ++i) put((value >> i) & 1);
    return *this;
  }
  StreamWriter& codeword(unsigned code, unsigned length) {
    for (unsigned i = length; i-- > 0;) put((code >> i) & 1);
    return *this;
  }
  StreamWriter& align() {
    while (used_ % 8 != 0) put(0);
    return *this;
  }
  // A stored block's lengths, byte-aligned: its length and the check field
  // (the length's complement when valid).
  StreamWriter& stored_lengths(unsigned len, unsigned check) {
    align();
    for (unsigned v : {len & 0xFF, len >> 8, check & 0xFF, check >> 8}) bytes_.push_back(static_cast<std::uint8_t>(v));
    used_ += 32;
    return *this;
  }
  StreamWriter& stored_lengths(unsigned len) { return stored_lengths(len, len ^ 0xFFFF); }
  StreamWriter& bytes(std::string_view s) {
    align();
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    used_ += 8 * s.size();
    return *this;
  }
  Bytes done() const { return bytes_; }

 private:
  void put(unsigned bit) {
    if (used_ % 8 == 0) bytes_.push_back(0);
    bytes_.back() |= static_cast<std::uint8_t>(bit << (used_ % 8));
    ++used_;
  }
  Bytes bytes_;
  std::size_t used_ = 0;
};

// The canonical codewords for `lengths` (0 where a symbol has none).
std::vector<unsigned> canonical(const std::vector<unsigned>& lengths) {
  std::vector<unsigned> codes(lengths.size());
  unsigned code = 0;
  for (unsigned len = 1; len <= 15; ++len) {
    for (std::size_t s = 0; s < lengths.size(); ++s)
      if (lengths[s] == len) codes[s] = code++;
    code <<= 1;
  }
  return codes;
}

// A block coded with explicit code lengths. Its header sends every length
// literally with a fixed code-length code (13 symbols of 4 bits, 6 of 5);
// header() can instead send code-length symbols (with repeats) as given.
class DynamicBlock {
 public:
  DynamicBlock(std::vector<unsigned> litlen, std::vector<unsigned> distance)
      : litlen_(std::move(litlen)), distance_(std::move(distance)) {
    litlen_codes_ = canonical(litlen_);
    distance_codes_ = canonical(distance_);
  }

  // Writes the block header; `symbols` replaces the literal length list
  // when given (a code-length symbol, or a repeat symbol and its extra bits).
  void header(StreamWriter& w, bool last,
              std::optional<std::vector<std::pair<unsigned, unsigned>>> symbols = {}) const {
    w.bits(last, 1).bits(2, 2);
    w.bits(litlen_.size() - 257, 5).bits(distance_.size() - 1, 5).bits(19 - 4, 4);
    static const unsigned kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    for (unsigned s : kOrder) w.bits(cl_lengths()[s], 3);
    if (!symbols) {
      symbols.emplace();
      for (unsigned l : litlen_) symbols->push_back({l, 0});
      for (unsigned l : distance_) symbols->push_back({l, 0});
    }
    const auto cl_codes = canonical(cl_lengths());
    for (auto [symbol, extra] : *symbols) {
      w.codeword(cl_codes[symbol], cl_lengths()[symbol]);
      if (symbol == 16) w.bits(extra, 2);
      if (symbol == 17) w.bits(extra, 3);
      if (symbol == 18) w.bits(extra, 7);
    }
  }
  void symbol(StreamWriter& w, unsigned s) const { w.codeword(litlen_codes_[s], litlen_[s]); }
  void distance(StreamWriter& w, unsigned s) const { w.codeword(distance_codes_[s], distance_[s]); }

 private:
  static const std::vector<unsigned>& cl_lengths() {
    static const std::vector<unsigned> lengths = [] {
      std::vector<unsigned> l(19, 5);
      std::fill(l.begin(), l.begin() + 13, 4);
      return l;
    }();
    return lengths;
  }
  std::vector<unsigned> litlen_, distance_, litlen_codes_, distance_codes_;
};

// Fixed-code block pieces.
void fixed_literal(StreamWriter& w, unsigned s) {
  if (s < 144)
    w.codeword(0x30 + s, 8);
  else if (s < 256)
    w.codeword(0x190 + s - 144, 9);
  else if (s < 280)
    w.codeword(s - 256, 7);
  else
    w.codeword(0xC0 + s - 280, 8);
}
void fixed_text(StreamWriter& w, std::string_view s) {
  for (char c : s) fixed_literal(w, static_cast<unsigned char>(c));
}
void fixed_end(StreamWriter& w) { fixed_literal(w, 256); }

// Literal/length lengths of a complete code over the first `symbols`
// symbols (every byte, the end code and some lengths): 8 and 9 bits, with
// a of 8 bits and b of 9 where a + b = symbols and 2a + b = 512.
std::vector<unsigned> flat_litlen(unsigned symbols = 266) {
  std::vector<unsigned> l(symbols, 9);
  std::fill(l.begin(), l.begin() + (512 - symbols), 8);
  return l;
}

std::optional<std::string> inflate(const Bytes& in, std::size_t capacity) {
  std::vector<std::uint8_t> out(capacity);
  auto n = small_inflate(in, out);
  if (!n) return std::nullopt;
  return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(*n));
}

// libdeflate's answer for the same stream and output room, as the reader
// calls it.
std::optional<std::string> reference(const Bytes& in, std::size_t capacity) {
  std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> d(libdeflate_alloc_decompressor(),
                                                                                 libdeflate_free_decompressor);
  std::vector<std::uint8_t> out(capacity);
  std::size_t in_used = 0, out_used = 0;
  if (libdeflate_deflate_decompress_ex(d.get(), in.data(), in.size(), out.data(), out.size(), &in_used, &out_used) !=
      LIBDEFLATE_SUCCESS)
    return std::nullopt;
  return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(out_used));
}

struct Case {
  const char* name;
  Bytes stream;
  std::size_t capacity;
  std::optional<std::string> expected;  // nothing: must decline
};

std::string repeated(std::string_view unit, std::size_t length) {
  std::string s;
  while (s.size() < length) s += unit;
  s.resize(length);
  return s;
}

// A dynamic block of literals "ab" and the end code, with its header's
// fields as given.
Bytes dynamic_text(const DynamicBlock& block, std::optional<std::vector<std::pair<unsigned, unsigned>>> symbols = {}) {
  StreamWriter w;
  block.header(w, true, std::move(symbols));
  block.symbol(w, 'a');
  block.symbol(w, 'b');
  block.symbol(w, 256);
  return w.done();
}

std::vector<Case> accepted_cases() {
  std::vector<Case> cases;
  cases.push_back({"stored", StreamWriter().bits(1, 1).bits(0, 2).stored_lengths(5).bytes("hello").done(), 5, "hello"});
  cases.push_back({"empty stored", StreamWriter().bits(1, 1).bits(0, 2).stored_lengths(0).done(), 0, ""});
  {
    // Streams often end in an empty fixed block: its end code alone.
    StreamWriter w;
    w.bits(0, 1).bits(0, 2).stored_lengths(5).bytes("hello");
    w.bits(1, 1).bits(1, 2);
    fixed_end(w);
    cases.push_back({"stored, then an empty fixed block", w.done(), 5, "hello"});
  }
  {
    StreamWriter w;
    w.bits(1, 1).bits(1, 2);
    fixed_text(w, "abc");
    fixed_end(w);
    cases.push_back({"fixed literals", w.done(), 3, "abc"});
  }
  {
    // "a" then 10 more copies at distance 1; "abc" then 10 at distance 3
    // (each copy reads bytes it wrote itself).
    StreamWriter w;
    w.bits(1, 1).bits(1, 2);
    fixed_text(w, "a");
    fixed_literal(w, 264);  // length 10
    w.codeword(0, 5);       // distance 1
    fixed_text(w, "abc");
    fixed_literal(w, 264);
    w.codeword(2, 5);  // distance 3
    fixed_end(w);
    cases.push_back({"overlapping copies", w.done(), 24, "aaaaaaaaaaaabcabcabcabca"});
  }
  {
    // A stored block, then a fixed block copying from it, then a trailing
    // byte after the final block.
    StreamWriter w;
    w.bits(0, 1).bits(0, 2).stored_lengths(4).bytes("wxyz");
    w.bits(1, 1).bits(1, 2);
    fixed_literal(w, 258);  // length 4
    w.codeword(3, 5);       // distance 4
    fixed_end(w);
    w.bytes("!");
    cases.push_back({"blocks share the window", w.done(), 8, "wxyzwxyz"});
  }
  {
    // 32768 bytes in two stored blocks, then copies at the largest distance
    // from a fixed block and a dynamic block.
    std::string window = repeated("0123456789abcdefghij", 32768);
    StreamWriter w;
    w.bits(0, 1).bits(0, 2).stored_lengths(16384).bytes(window.substr(0, 16384));
    w.bits(0, 1).bits(0, 2).stored_lengths(16384).bytes(window.substr(16384));
    w.bits(0, 1).bits(1, 2);
    fixed_literal(w, 258);  // length 4
    w.codeword(29, 5).bits(8191, 13);
    fixed_end(w);
    std::vector<unsigned> distance(30, 0);
    distance[29] = 1;
    DynamicBlock block(flat_litlen(), distance);
    block.header(w, true);
    block.symbol(w, 265);  // length 11 + 1 extra bit
    w.bits(1, 1);
    block.distance(w, 29);
    w.bits(8191, 13);
    block.symbol(w, 256);
    std::string expected = window + window.substr(0, 4) + window.substr(4, 12);
    cases.push_back({"largest distance across blocks", w.done(), expected.size(), expected});
  }
  {
    // An offset code of one codeword (one bit long), used twice.
    std::vector<unsigned> distance(4, 0);
    distance[3] = 1;  // distance 4
    DynamicBlock block(flat_litlen(), distance);
    StreamWriter w;
    block.header(w, true);
    for (char c : std::string("abcd")) block.symbol(w, static_cast<unsigned char>(c));
    block.symbol(w, 258);  // length 4
    block.distance(w, 3);
    block.symbol(w, 258);
    block.distance(w, 3);
    block.symbol(w, 256);
    cases.push_back({"single-codeword offset code", w.done(), 12, "abcdabcdabcd"});
  }
  cases.push_back({"dynamic literals", dynamic_text({flat_litlen(), {1, 1}}), 2, "ab"});
  {
    // No offset codeword at all: literals only.
    DynamicBlock block(flat_litlen(), {0});
    StreamWriter w;
    block.header(w, true);
    for (char c : std::string("xyz")) block.symbol(w, static_cast<unsigned char>(c));
    block.symbol(w, 256);
    cases.push_back({"empty offset code", w.done(), 3, "xyz"});
  }
  {
    // Codewords of 1 to 15 bits: the long ones are decoded through
    // subtables. Symbols 'a'.. get lengths 1, 2, ..., 15, 15; the end code
    // has 15 bits too.
    std::vector<unsigned> litlen(257, 0);
    for (unsigned i = 0; i < 15; ++i) litlen['a' + i] = i + 1;
    litlen[256] = 15;
    DynamicBlock block(litlen, {1, 1});
    StreamWriter w;
    block.header(w, true);
    std::string text = "onmlkjihgfedcbaoa";
    for (char c : text) block.symbol(w, static_cast<unsigned char>(c));
    block.symbol(w, 256);
    cases.push_back({"codewords up to 15 bits", w.done(), text.size(), text});
  }
  {
    // Code-length repeats, one running from the literal/length lengths into
    // the offset lengths: 97 zeros, 'a' and five repeats of it ('a' to 'f'
    // get 3 bits), 138 + 10 + 5 zeros, 3 bits for the end code and six
    // repeats of it (length 3 and five offsets), then three more offsets.
    std::vector<unsigned> litlen(258, 0);
    std::fill(litlen.begin() + 'a', litlen.begin() + 'g', 3);
    litlen[256] = litlen[257] = 3;
    DynamicBlock block(litlen, std::vector<unsigned>(8, 3));
    StreamWriter w;
    block.header(w, true, {{{18, 86}, {3, 0}, {16, 2}, {18, 127}, {17, 7}, {17, 2}, {3, 0}, {16, 3}, {16, 0}}});
    for (char c : std::string("face")) block.symbol(w, static_cast<unsigned char>(c));
    block.symbol(w, 257);  // length 3
    block.distance(w, 3);  // distance 4
    block.symbol(w, 256);
    cases.push_back({"code-length repeats", w.done(), 7, "facefac"});
  }
  {
    // A run of zeros from the literal/length lengths into the offset
    // lengths: 97 zeros, 2 bits for 'a' and 'b', 157 zeros, 2 bits for the
    // end code and length 3, then four zeros (two literal/length symbols,
    // two offsets) and 1 bit for distances 3 and 4.
    std::vector<unsigned> litlen(260, 0);
    litlen['a'] = litlen['b'] = litlen[256] = litlen[257] = 2;
    DynamicBlock block(litlen, {0, 0, 1, 1});
    StreamWriter w;
    block.header(w, true, {{{18, 86}, {2, 0}, {2, 0}, {18, 127}, {18, 8}, {2, 0}, {2, 0}, {17, 1}, {1, 0}, {1, 0}}});
    for (char c : std::string("abba")) block.symbol(w, static_cast<unsigned char>(c));
    block.symbol(w, 257);  // length 3
    block.distance(w, 3);  // distance 4
    block.symbol(w, 256);
    cases.push_back({"zero run into the offset lengths", w.done(), 7, "abbaabb"});
  }
  return cases;
}

TEST(SmallInflate, DecodesEachBlockFormLikeLibdeflate) {
  for (const Case& c : accepted_cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(inflate(c.stream, c.capacity), c.expected);
    EXPECT_EQ(reference(c.stream, c.capacity), c.expected);
  }
}

Bytes cut(Bytes b, std::size_t drop) {
  b.resize(b.size() - drop);
  return b;
}

std::vector<Case> declined_cases() {
  std::vector<Case> cases;
  cases.push_back({"reserved block type", StreamWriter().bits(1, 1).bits(3, 2).bits(0, 21).done(), 16, {}});
  cases.push_back({"stored length check fails",
                   StreamWriter().bits(1, 1).bits(0, 2).stored_lengths(5, 0xFFFB).bytes("hello").done(),
                   5,
                   {}});
  cases.push_back(
      {"stored data cut short", StreamWriter().bits(1, 1).bits(0, 2).stored_lengths(5).bytes("hel").done(), 5, {}});
  cases.push_back({"no final block", StreamWriter().bits(0, 1).bits(0, 2).stored_lengths(0).done(), 16, {}});
  cases.push_back({"stored data over the output room",
                   StreamWriter().bits(1, 1).bits(0, 2).stored_lengths(5).bytes("hello").done(),
                   4,
                   {}});
  {
    StreamWriter w;
    w.bits(1, 1).bits(1, 2);
    fixed_text(w, "abc");
    fixed_end(w);
    const Bytes whole = w.done();
    cases.push_back({"end code past the input", cut(whole, 1), 3, {}});
    cases.push_back({"literal over the output room", whole, 2, {}});
  }
  {
    StreamWriter w;
    w.bits(0, 1).bits(0, 2).stored_lengths(5).bytes("hello");
    w.bits(1, 1).bits(1, 2);
    fixed_end(w);
    cases.push_back({"empty fixed block's end code past the input", cut(w.done(), 1), 5, {}});
  }
  {
    StreamWriter w;
    w.bits(1, 1).bits(1, 2);
    fixed_text(w, "abc");
    fixed_literal(w, 264);  // length 10
    w.codeword(2, 5);       // distance 3
    fixed_end(w);
    cases.push_back({"copy over the output room", w.done(), 12, {}});
  }
  for (auto [name, litlen, distance] :
       {std::tuple{"distance before the output", 257u, 3u}, std::tuple{"fixed literal/length symbol 286", 286u, 0u},
        std::tuple{"fixed literal/length symbol 287", 287u, 0u}, std::tuple{"fixed distance symbol 30", 257u, 30u},
        std::tuple{"fixed distance symbol 31", 257u, 31u}}) {
    StreamWriter w;
    w.bits(1, 1).bits(1, 2);
    fixed_text(w, "ab");
    fixed_literal(w, litlen);
    w.codeword(distance, 5);  // distance 4 for symbol 3
    fixed_end(w);
    cases.push_back({name, w.done(), 64, {}});
  }

  std::vector<unsigned> incomplete = flat_litlen();
  incomplete.back() = 0;
  std::vector<unsigned> oversubscribed = flat_litlen();
  oversubscribed.push_back(9);
  std::vector<unsigned> distance4(4, 0);
  distance4[3] = 1;
  cases.push_back({"incomplete literal/length code", dynamic_text({incomplete, {1, 1}}), 2, {}});
  cases.push_back({"over-subscribed literal/length code", dynamic_text({oversubscribed, {1, 1}}), 2, {}});
  cases.push_back({"offset code of one 2-bit codeword", dynamic_text({flat_litlen(), {0, 2}}), 2, {}});
  cases.push_back({"incomplete offset code of two codewords", dynamic_text({flat_litlen(), {1, 0, 2}}), 2, {}});
  cases.push_back({"over-subscribed offset code", dynamic_text({flat_litlen(), {1, 1, 1}}), 2, {}});
  cases.push_back({"288 literal/length lengths", dynamic_text({flat_litlen(288), {1, 1}}), 2, {}});
  cases.push_back({"287 literal/length lengths", dynamic_text({flat_litlen(287), {1, 1}}), 2, {}});
  {
    std::vector<unsigned> offsets(31, 5);
    std::fill(offsets.begin(), offsets.begin() + 2, 4);
    offsets.resize(30);  // 2 of 4 bits, 28 of 5: complete with 30 codes
    offsets.push_back(0);
    cases.push_back({"31 offset lengths", dynamic_text({flat_litlen(), offsets}), 2, {}});
  }
  {
    DynamicBlock block(flat_litlen(), {1, 1});
    std::vector<std::pair<unsigned, unsigned>> symbols = {{16, 0}};
    cases.push_back({"repeat with no length before it", dynamic_text(block, symbols), 2, {}});
    symbols.assign(1, {8, 0});
    for (unsigned i = 0; i < 2; ++i) symbols.push_back({18, 127});
    cases.push_back({"repeat past the last length", dynamic_text(block, symbols), 2, {}});
    const Bytes whole = dynamic_text(block);
    cases.push_back({"header cut short", cut(whole, whole.size() / 2), 2, {}});
  }
  {
    DynamicBlock block(flat_litlen(), distance4);
    StreamWriter w;
    block.header(w, true);
    for (char c : std::string("abcd")) block.symbol(w, static_cast<unsigned char>(c));
    block.symbol(w, 258);
    w.codeword(1, 1);  // the offset code's unassigned codeword
    block.symbol(w, 256);
    cases.push_back({"unassigned offset codeword", w.done(), 8, {}});
  }
  {
    DynamicBlock block(flat_litlen(), {0});
    StreamWriter w;
    block.header(w, true);
    block.symbol(w, 'a');
    block.symbol(w, 258);
    w.bits(0, 8);
    block.symbol(w, 256);
    cases.push_back({"copy with no offset code", w.done(), 8, {}});
  }
  // A code-length code of one codeword (for length 16) is incomplete.
  cases.push_back(
      {"incomplete code-length code",
       StreamWriter().bits(1, 1).bits(2, 2).bits(0, 5).bits(0, 5).bits(0, 4).bits(1, 3).bits(0, 9).bits(0, 32).done(),
       16,
       {}});
  return cases;
}

TEST(SmallInflate, DeclinesEveryMalformedOrDoubtfulStream) {
  for (const Case& c : declined_cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(inflate(c.stream, c.capacity), std::nullopt);
  }
}

// A copy in a block: its length symbol and extra bits, then its offset
// symbol and extra bits.
void copy(StreamWriter& w, const DynamicBlock& block, unsigned length, unsigned dist) {
  static const unsigned kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static const unsigned kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                             33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                             1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  unsigned l = 28;
  while (kLengthBase[l] > length) --l;
  block.symbol(w, 257 + l);
  if (l >= 8 && l < 28) w.bits(length - kLengthBase[l], l / 4 - 1);
  unsigned d = 29;
  while (kDistanceBase[d] > dist) --d;
  block.distance(w, d);
  if (d >= 4) w.bits(dist - kDistanceBase[d], d / 2 - 1);
}

// Blocks long enough to be decoded word by word, each exact to its output
// room and declined with one byte less: literals whose codewords are longer
// than the root table's (alone between refills) or as short as 2 bits (runs
// of them between refills), offset codewords longer than their root table's,
// and copies near and far back, up to the output's last byte.
TEST(SmallInflate, DecodesLongBlocksToTheLastByte) {
  // Literal/length codewords of 2 to 15 bits: 'a' to 'c' 2 bits, 'd' 3,
  // 'e' 4, the end code and the lengths 9, 'f', 'g' and 'n' 10, then 'h'
  // to 'm' 11 to 15 bits ('l' and 'm' both 15): a complete code.
  std::vector<unsigned> deep_litlen(286, 0);
  deep_litlen['a'] = deep_litlen['b'] = deep_litlen['c'] = 2;
  deep_litlen['d'] = 3;
  deep_litlen['e'] = 4;
  std::fill(deep_litlen.begin() + 256, deep_litlen.end(), 9);
  deep_litlen['f'] = deep_litlen['g'] = deep_litlen['n'] = 10;
  for (unsigned i = 0; i < 5; ++i) deep_litlen['h' + i] = 11 + i;
  deep_litlen['m'] = 15;
  // Offset codewords of 1 to 15 bits (offsets 1 to 256).
  std::vector<unsigned> distance(30, 0);
  for (unsigned i = 0; i < 15; ++i) distance[i] = i + 1;
  distance[15] = 15;

  struct Code {
    const char* name;
    std::vector<unsigned> litlen;
    std::string literals;  // the literals' text, repeated
  };
  const Code codes[] = {
      {"codewords up to 9 bits", flat_litlen(286), "The quick brown fox <p:sp> jumps 0123456789"},
      {"codewords of 2 to 15 bits", deep_litlen, "abcaabbccabcdeabcfghabijklmncbaaaabbbbcccc"},
  };
  for (const Code& code : codes) {
    SCOPED_TRACE(code.name);
    const DynamicBlock block(code.litlen, distance);
    StreamWriter w;
    block.header(w, true);
    std::string text;
    const auto literals = [&](std::size_t count) {
      for (std::size_t i = 0; i < count; ++i) {
        const char c = code.literals[text.size() % code.literals.size()];
        block.symbol(w, static_cast<unsigned char>(c));
        text += c;
      }
    };
    const auto copy_back = [&](unsigned length, unsigned dist) {
      copy(w, block, length, dist);
      for (unsigned i = 0; i < length; ++i) text += text[text.size() - dist];
    };
    literals(300);
    // Copies of every length class at offsets near and far, between runs
    // of literals of every length up to eight.
    const unsigned dists[] = {1, 2, 5, 9, 17, 33, 65, 129, 200, 256, 20, 16, 40, 15};
    unsigned k = 0;
    for (unsigned length = 3; length <= 258; length += 11, ++k) {
      copy_back(length, dists[k % std::size(dists)]);
      literals(k % 9);
    }
    // The output ends in copies with less room after them than whole
    // pieces would write.
    copy_back(40, 20);
    copy_back(10, 17);
    literals(12);
    copy_back(5, 16);
    block.symbol(w, 256);
    const Bytes stream = w.done();
    EXPECT_EQ(reference(stream, text.size()), text);
    EXPECT_EQ(inflate(stream, text.size()), text);
    for (std::size_t less = 1; less <= 40; ++less) {
      EXPECT_EQ(reference(stream, text.size() - less), std::nullopt);
      EXPECT_EQ(inflate(stream, text.size() - less), std::nullopt);
    }
  }
}

// Every deflated entry of the sample decks is answered, with libdeflate's
// bytes: none falls back to the slower decoder.
TEST(SmallInflate, AnswersEverySampleDeckEntry) {
  std::size_t entries = 0;
  for (const auto& path : velmora::test::sample_deck_paths()) {
    SCOPED_TRACE(path.filename().string());
    const Bytes deck = velmora::test::read_file_bytes(path);
    auto archive = velmora::opc::ZipArchive::open(deck);
    ASSERT_TRUE(archive);
    for (std::uint64_t i = 0; i < archive->entry_count(); ++i) {
      auto entry = archive->open_entry(i);
      ASSERT_TRUE(entry);
      if (entry->method != 8) continue;
      SCOPED_TRACE(entry->name);
      const auto data = archive->compressed_data(*entry);
      const Bytes in(data.begin(), data.end());
      const auto expected = reference(in, entry->uncompressed_size);
      ASSERT_TRUE(expected);
      EXPECT_EQ(inflate(in, entry->uncompressed_size), expected);
      ++entries;
    }
  }
  EXPECT_GT(entries, 1000u);
}

}  // namespace
