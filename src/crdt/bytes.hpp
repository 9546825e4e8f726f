#pragma once
// Byte-level primitives of the collaboration formats: a reader over input
// bytes, a growable writer, unsigned var-ints, length-prefixed buffers, the
// read errors with their fixed texts, and UTF-8 / UTF-16 helpers.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/utf8.hpp"

namespace velmora::crdt {

struct ReadError {
  enum class Kind : std::uint8_t {
    InvalidVarInt,
    EndOfBuffer,
    UnexpectedValue,
    NotEnoughMemory,
    InvalidJSON,
    TypeMismatch,
    Custom,
  };
  Kind kind = Kind::UnexpectedValue;
  std::uint64_t needed = 0;        // EndOfBuffer: bytes the failing read needed
  bool capacity_overflow = false;  // NotEnoughMemory: the size overflowed
  std::string text;                // InvalidJSON description, TypeMismatch name, Custom text
  std::uint64_t line = 0;          // InvalidJSON position (0: none)
  std::uint64_t column = 0;

  static ReadError invalid_var_int() { return {Kind::InvalidVarInt}; }
  static ReadError end_of_buffer(std::uint64_t n) {
    ReadError e{Kind::EndOfBuffer};
    e.needed = n;
    return e;
  }
  static ReadError unexpected_value() { return {Kind::UnexpectedValue}; }
  static ReadError not_enough_memory(bool overflow) {
    ReadError e{Kind::NotEnoughMemory};
    e.capacity_overflow = overflow;
    return e;
  }
  static ReadError invalid_json(std::string description, std::uint64_t line, std::uint64_t column) {
    ReadError e{Kind::InvalidJSON};
    e.text = std::move(description);
    e.line = line;
    e.column = column;
    return e;
  }
};

// The display text of a read error.
std::string format_read_error(const ReadError& error);
// The debug name of a read error's variant ("InvalidVarInt", ...).
std::string_view read_error_name(const ReadError& error);

template <class T>
using ReadResult = std::expected<T, ReadError>;

class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  explicit ByteReader(std::string_view bytes)
      : data_(reinterpret_cast<const std::uint8_t*>(bytes.data())), size_(bytes.size()) {}
  explicit ByteReader(const std::vector<std::uint8_t>& bytes) : data_(bytes.data()), size_(bytes.size()) {}

  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return size_ - pos_; }
  bool at_end() const { return pos_ == size_; }

  ReadResult<std::uint8_t> read_u8();
  ReadResult<std::uint32_t> read_var_u32();
  ReadResult<std::uint64_t> read_var_u64();
  // n raw bytes, as a view into the input.
  ReadResult<std::string_view> read_exact(std::size_t n);
  // A u32 var-int byte count, then a view of that many bytes.
  ReadResult<std::string_view> read_buf();
  // read_buf, validated as UTF-8 (UnexpectedValue otherwise).
  ReadResult<std::string_view> read_string();

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

class ByteWriter {
 public:
  ByteWriter() = default;
  explicit ByteWriter(std::size_t capacity) { bytes_.reserve(capacity); }
  // A writer that keeps nothing and only counts the bytes written to it, so
  // that a large encoding can be sized before it is written.
  static ByteWriter counting() {
    ByteWriter w;
    w.counting_ = true;
    return w;
  }

  void write_u8(std::uint8_t b) {
    if (counting_) {
      ++counted_;
      return;
    }
    bytes_.push_back(b);
  }
  void write_var(std::uint64_t value) {
    if (counting_) {
      for (counted_ += 1; value >= 128; value >>= 7) ++counted_;
      return;
    }
    while (value >= 128) {
      bytes_.push_back(static_cast<std::uint8_t>((value & 127) | 128));
      value >>= 7;
    }
    bytes_.push_back(static_cast<std::uint8_t>(value));
  }
  void write_raw(std::string_view bytes) {
    if (counting_) {
      counted_ += bytes.size();
      return;
    }
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  void write_raw(const std::uint8_t* data, std::size_t n) {
    if (counting_) {
      counted_ += n;
      return;
    }
    bytes_.insert(bytes_.end(), data, data + n);
  }
  // Byte count as a var-int, then the bytes.
  void write_buf(std::string_view bytes) {
    write_var(bytes.size());
    write_raw(bytes);
  }

  // Bytes written so far (counted ones included).
  std::size_t size() const { return counting_ ? counted_ : bytes_.size(); }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t counted_ = 0;
  bool counting_ = false;
};

// Number of UTF-16 code units of a UTF-8 text.
using json::utf16_length;

// Byte position at which a UTF-8 text splits when cut at `offset` UTF-16
// units (or at `offset` bytes when `utf16` is false). A character that
// straddles the offset stays wholly on the left; an offset past the end
// splits at the end.
std::size_t utf16_to_byte_offset(std::string_view text, std::uint32_t offset, bool utf16);

// The number of UTF-16 units of the characters whose UTF-8 bytes lie wholly
// before the byte position.
std::uint32_t byte_to_utf16_offset(std::string_view text, std::uint32_t byte_offset);

// Whether cutting a UTF-8 text after `offset` UTF-16 units falls between the
// two units (the surrogate pair) of a character above U+FFFF. An offset at
// or past the text's end never does. Every text path that takes UTF-16
// offsets refuses such a cut with this test.
bool splits_surrogate_pair(std::string_view text, std::uint64_t offset);

// The bytes of the longest prefix of a UTF-8 text that ends after a whole
// character and holds at most `limit` bytes (the whole text when it fits).
// A character longer than the limit is taken whole, so the prefix of a
// non-empty text is never empty.
std::size_t whole_character_prefix(std::string_view text, std::size_t limit);

}  // namespace velmora::crdt
