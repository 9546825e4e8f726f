#include "crdt/bytes.hpp"

#include <algorithm>

#include "json/utf8.hpp"

namespace velmora::crdt {

std::string format_read_error(const ReadError& e) {
  using K = ReadError::Kind;
  switch (e.kind) {
    case K::InvalidVarInt:
      return "failed to decode variable length integer";
    case K::EndOfBuffer:
      return "while trying to read more data (expected: " + std::to_string(e.needed) +
             " bytes), an unexpected end of buffer was reached";
    case K::UnexpectedValue:
      return "while reading, an unexpected value was found";
    case K::NotEnoughMemory:
      return std::string("failed to allocate memory: memory allocation failed") +
             (e.capacity_overflow ? " because the computed capacity exceeded the collection's maximum"
                                  : " because the memory allocator returned an error");
    case K::InvalidJSON:
      if (e.line == 0) return "JSON parsing error: " + e.text;
      return "JSON parsing error: " + e.text + " at line " + std::to_string(e.line) + " column " +
             std::to_string(e.column);
    case K::TypeMismatch:
      return "couldn't deserialize to target type of " + e.text;
    case K::Custom:
      return e.text;
  }
  return {};
}

std::string_view read_error_name(const ReadError& e) {
  using K = ReadError::Kind;
  switch (e.kind) {
    case K::InvalidVarInt:
      return "InvalidVarInt";
    case K::EndOfBuffer:
      return "EndOfBuffer";
    case K::UnexpectedValue:
      return "UnexpectedValue";
    case K::NotEnoughMemory:
      return "NotEnoughMemory";
    case K::InvalidJSON:
      return "InvalidJSON";
    case K::TypeMismatch:
      return "TypeMismatch";
    case K::Custom:
      return "Custom";
  }
  return {};
}

ReadResult<std::uint8_t> ByteReader::read_u8() {
  if (pos_ >= size_) return std::unexpected(ReadError::end_of_buffer(1));
  return data_[pos_++];
}

// Var-ints: 7-bit groups, least significant first; at most 11 bytes. Groups
// beyond the width fold in at (7k mod W) and bits shifted past W are dropped,
// so over-long input never fails on its value, only on its length.
template <class T>
static ReadResult<T> read_var(const std::uint8_t* data, std::size_t size, std::size_t& pos) {
  constexpr unsigned width = sizeof(T) * 8;
  T result = 0;
  for (unsigned k = 0; k < 11; ++k) {
    if (pos >= size) return std::unexpected(ReadError::end_of_buffer(1));
    std::uint8_t b = data[pos++];
    unsigned shift = (7 * k) % width;
    result |= static_cast<T>(static_cast<T>(b & 127) << shift);
    if ((b & 128) == 0) return result;
  }
  return std::unexpected(ReadError::invalid_var_int());
}

ReadResult<std::uint32_t> ByteReader::read_var_u32() { return read_var<std::uint32_t>(data_, size_, pos_); }
ReadResult<std::uint64_t> ByteReader::read_var_u64() { return read_var<std::uint64_t>(data_, size_, pos_); }

ReadResult<std::string_view> ByteReader::read_exact(std::size_t n) {
  if (remaining() < n) return std::unexpected(ReadError::end_of_buffer(n));
  std::string_view view(reinterpret_cast<const char*>(data_ + pos_), n);
  pos_ += n;
  return view;
}

ReadResult<std::string_view> ByteReader::read_buf() {
  auto n = read_var_u32();
  if (!n) return std::unexpected(n.error());
  return read_exact(*n);
}

ReadResult<std::string_view> ByteReader::read_string() {
  auto s = read_buf();
  if (s && !json::is_valid_utf8(*s)) return std::unexpected(ReadError::unexpected_value());
  return s;
}

static inline std::size_t utf8_seq_len(unsigned char c) {
  if (c < 0x80) return 1;
  if (c < 0xE0) return 2;
  if (c < 0xF0) return 3;
  return 4;
}

std::size_t utf16_to_byte_offset(std::string_view text, std::uint32_t offset, bool utf16) {
  if (!utf16) return offset < text.size() ? offset : text.size();
  std::size_t i = 0;
  std::uint64_t units = 0;
  while (i < text.size() && units < offset) {
    std::size_t len = utf8_seq_len(static_cast<unsigned char>(text[i]));
    units += len == 4 ? 2 : 1;
    i += len;
  }
  return i < text.size() ? i : text.size();
}

std::uint32_t byte_to_utf16_offset(std::string_view text, std::uint32_t byte_offset) {
  std::size_t i = 0;
  std::uint32_t units = 0;
  while (i < text.size()) {
    std::size_t len = utf8_seq_len(static_cast<unsigned char>(text[i]));
    if (i + len > byte_offset) break;
    units += len == 4 ? 2 : 1;
    i += len;
  }
  return units;
}

bool splits_surrogate_pair(std::string_view text, std::uint64_t offset) {
  std::uint64_t units = 0;
  for (std::size_t i = 0; i < text.size() && units < offset;) {
    const std::size_t len = utf8_seq_len(static_cast<unsigned char>(text[i]));
    units += len == 4 ? 2 : 1;
    i += len;
  }
  return units > offset;
}

std::size_t whole_character_prefix(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  std::size_t end = limit;
  // Back up over continuation bytes to the lead byte of the cut character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  if (end > 0) return end;
  return std::min(text.size(), utf8_seq_len(static_cast<unsigned char>(text[0])));
}

}  // namespace velmora::crdt
