// Var-ints, length-prefixed buffers, read errors and UTF-16 offsets.
#include "crdt/bytes.hpp"

#include <gtest/gtest.h>

#include "crdt/block.hpp"

using namespace velmora::crdt;

namespace {

std::vector<std::uint8_t> write_var(std::uint64_t v) {
  ByteWriter w;
  w.write_var(v);
  return w.take();
}

std::string error_text(const std::vector<std::uint8_t>& bytes) {
  ByteReader r(bytes);
  auto v = r.read_var_u32();
  return v ? "ok" : format_read_error(v.error());
}

}  // namespace

TEST(VarInt, WritesShortestForms) {
  struct Case {
    std::uint64_t value;
    std::vector<std::uint8_t> bytes;
  };
  for (const auto& c : std::vector<Case>{{0, {0x00}},
                                         {127, {0x7F}},
                                         {128, {0x80, 0x01}},
                                         {300, {0xAC, 0x02}},
                                         {4294967295u, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}}}) {
    EXPECT_EQ(write_var(c.value), c.bytes) << c.value;
    ByteReader r(c.bytes);
    EXPECT_EQ(*r.read_var_u64(), c.value);
    EXPECT_TRUE(r.at_end());
  }
}

TEST(VarInt, ReadingRulesOnOddInput) {
  // Non-shortest forms are accepted; an over-long u32 folds its groups.
  const std::vector<std::uint8_t> zero{0x80, 0x00}, max32{0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  ByteReader a(zero);
  EXPECT_EQ(*a.read_var_u32(), 0u);
  ByteReader b(max32);
  EXPECT_EQ(*b.read_var_u32(), 4294967295u);

  EXPECT_EQ(error_text(std::vector<std::uint8_t>(11, 0x80)), "failed to decode variable length integer");
  EXPECT_EQ(error_text({}),
            "while trying to read more data (expected: 1 bytes), an unexpected end of buffer was reached");
  EXPECT_EQ(error_text({0x80, 0x80}),
            "while trying to read more data (expected: 1 bytes), an unexpected end of buffer was reached");
}

TEST(Buffers, ShortBufferReportsDeclaredLength) {
  std::vector<std::uint8_t> bytes{0x05, 'a', 'b', 'c'};
  ByteReader r(bytes);
  auto s = r.read_buf();
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().kind, ReadError::Kind::EndOfBuffer);
  EXPECT_EQ(s.error().needed, 5u);
}

TEST(Buffers, StringsMustBeUtf8) {
  for (auto bad : std::vector<std::vector<std::uint8_t>>{{0x02, 0xC3, 0x28},        // broken continuation
                                                         {0x02, 0xC0, 0x80},        // overlong NUL
                                                         {0x03, 0xED, 0xA0, 0x80},  // surrogate
                                                         {0x01, 0xFF}}) {
    ByteReader r(bad);
    auto s = r.read_string();
    ASSERT_FALSE(s);
    EXPECT_EQ(format_read_error(s.error()), "while reading, an unexpected value was found");
  }
  std::vector<std::uint8_t> good{0x06, 'a', 0xF0, 0x9F, 0x98, 0x80, 'b'};
  ByteReader r(good);
  EXPECT_EQ(*r.read_string(),
            "a\xF0\x9F\x98\x80"
            "b");
}

TEST(ReadErrors, Texts) {
  EXPECT_EQ(format_read_error(ReadError::not_enough_memory(true)),
            "failed to allocate memory: memory allocation failed because the computed capacity exceeded the "
            "collection's maximum");
  EXPECT_EQ(format_read_error(ReadError::invalid_json("trailing characters", 1, 5)),
            "JSON parsing error: trailing characters at line 1 column 5");
  EXPECT_EQ(format_read_error(ReadError::invalid_json("recursion limit exceeded", 0, 0)),
            "JSON parsing error: recursion limit exceeded");
  EXPECT_EQ(read_error_name(ReadError::unexpected_value()), "UnexpectedValue");
}

TEST(Utf16, SplitOffsets) {
  const std::string text =
      "a\xF0\x9F\x98\x80"
      "b";  // a, U+1F600, b
  EXPECT_EQ(utf16_length(text), 4u);
  EXPECT_EQ(utf16_to_byte_offset(text, 1, true), 1u);
  EXPECT_EQ(utf16_to_byte_offset(text, 2, true), 5u);  // inside the pair: after it
  EXPECT_EQ(utf16_to_byte_offset(text, 3, true), 5u);
  EXPECT_EQ(utf16_to_byte_offset(text, 9, true), 6u);
  EXPECT_EQ(utf16_to_byte_offset(text, 2, false), 2u);
  EXPECT_EQ(byte_to_utf16_offset(text, 3), 1u);  // inside the emoji's bytes
}

TEST(Utf16, CutsInsideASurrogatePair) {
  const std::string text =
      "a\xF0\x9F\x98\x80"
      "b\xC3\xA9";  // a, U+1F600 (units 1 and 2), b, e acute
  for (std::uint64_t offset = 0; offset <= 6; ++offset) {
    EXPECT_EQ(splits_surrogate_pair(text, offset), offset == 2) << offset;
  }
  EXPECT_FALSE(splits_surrogate_pair(text, 1ULL << 32));
}

// Text longer than one item may hold goes in as whole-character pieces; the
// limit is a parameter so that the cut is seen without gigabytes of text.
TEST(Utf16, WholeCharacterPrefixes) {
  const std::string text =
      "ab\xF0\x9F\x98\x80"
      "c";  // 7 bytes
  struct Case {
    std::size_t limit, bytes;
  };
  for (const Case& c : std::vector<Case>{{0, 1}, {1, 1}, {2, 2}, {3, 2}, {5, 2}, {6, 6}, {7, 7}, {99, 7}}) {
    EXPECT_EQ(whole_character_prefix(text, c.limit), c.bytes) << c.limit;
  }
  EXPECT_EQ(whole_character_prefix("\xF0\x9F\x98\x80", 2), 4u);
  EXPECT_EQ(whole_character_prefix("", 0), 0u);
  // One item's run holds 2^31 - 1 bytes: its size shares a word with a flag.
  EXPECT_TRUE(TextRun::fits(0x7FFFFFFFULL));
  EXPECT_FALSE(TextRun::fits(0x80000000ULL));
  EXPECT_FALSE(TextRun::fits(0x100000000ULL));
}

// A counting writer sizes an encoding before it is written: its count must be
// the length of what a real writer produces for the same calls.
TEST(CountingWriter, CountsWhatAWriterWrites) {
  const std::string long_buffer(300, 'x');
  for (const std::uint64_t v : {0ULL, 127ULL, 128ULL, 16383ULL, 16384ULL, 0xFFFFFFFFULL, ~0ULL}) {
    ByteWriter real;
    ByteWriter counter = ByteWriter::counting();
    for (ByteWriter* w : {&real, &counter}) {
      w->write_var(v);
      w->write_u8(7);
      w->write_buf(long_buffer);
      w->write_raw(reinterpret_cast<const std::uint8_t*>("ab"), 2);
    }
    EXPECT_EQ(counter.size(), real.bytes().size()) << v;
    EXPECT_TRUE(counter.bytes().empty()) << v;
  }
}
