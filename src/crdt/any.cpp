#include "crdt/any.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "json/reader.hpp"
#include "json/try.hpp"

namespace velmora::crdt {

// ---- equality -------------------------------------------------------------

bool any_value_eq(const AnyValue& a, const AnyValue& b) {
  using K = AnyValue::Kind;
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case K::Null:
    case K::Undefined:
      return true;
    case K::Bool:
      return a.as_bool() == b.as_bool();
    case K::Number:
      return a.as_number() == b.as_number();
    case K::BigInt:
      return a.as_bigint() == b.as_bigint();
    case K::String:
    case K::Buffer:
      return a.as_string() == b.as_string();
    case K::Array: {
      const auto& x = a.as_array();
      const auto& y = b.as_array();
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i)
        if (!any_value_eq(x[i], y[i])) return false;
      return true;
    }
    case K::Map: {
      const auto& x = a.as_map();
      const auto& y = b.as_map();
      if (x.size() != y.size()) return false;
      for (const auto& [k, v] : x) {
        auto it = y.find(k);
        if (it == y.end() || !any_value_eq(v, it->second)) return false;
      }
      return true;
    }
  }
  return false;
}

// ---- byte form --------------------------------------------------------------

namespace {

constexpr double kMaxSafeInteger = 9007199254740991.0;

void write_signed_var(ByteWriter& w, std::int64_t value) {
  bool negative = value < 0;
  std::uint64_t m = negative ? (0 - static_cast<std::uint64_t>(value)) : static_cast<std::uint64_t>(value);
  std::uint8_t first = static_cast<std::uint8_t>(m & 63) | (negative ? 64 : 0) | (m > 63 ? 128 : 0);
  w.write_u8(first);
  m >>= 6;
  while (m > 0) {
    w.write_u8(static_cast<std::uint8_t>(m & 127) | (m > 127 ? 128 : 0));
    m >>= 7;
  }
}

ReadResult<double> read_signed_var(ByteReader& r) {
  const std::uint8_t b = VELMORA_TRY(r.read_u8());
  bool negative = (b & 64) != 0;
  std::uint64_t m = b & 63;
  bool more = (b & 128) != 0;
  unsigned shift = 6;
  for (unsigned k = 1; more; ++k) {
    if (k == 11) return std::unexpected(ReadError::invalid_var_int());
    const std::uint8_t c = VELMORA_TRY(r.read_u8());
    if (shift < 64) m |= static_cast<std::uint64_t>(c & 127) << shift;
    shift += 7;
    more = (c & 128) != 0;
  }
  // The eleventh byte must end the number.
  double d = static_cast<double>(m);
  return negative ? -d : d;
}

template <class T>
void write_be(ByteWriter& w, T bits) {
  for (int i = sizeof(T) - 1; i >= 0; --i) w.write_u8(static_cast<std::uint8_t>(bits >> (8 * i)));
}

template <class T>
ReadResult<T> read_be(ByteReader& r) {
  const std::string_view bytes = VELMORA_TRY(r.read_exact(sizeof(T)));
  T v = 0;
  for (unsigned char c : bytes) v = static_cast<T>((v << 8) | c);
  return v;
}

void encode_number(ByteWriter& w, double v) {
  if (v == std::trunc(v) && std::fabs(v) <= kMaxSafeInteger) {
    w.write_u8(125);
    write_signed_var(w, static_cast<std::int64_t>(v));
    return;
  }
  float f = static_cast<float>(v);
  if (static_cast<double>(f) == v) {
    w.write_u8(124);
    write_be(w, std::bit_cast<std::uint32_t>(f));
    return;
  }
  w.write_u8(123);
  write_be(w, std::bit_cast<std::uint64_t>(v));
}

ReadResult<AnyValue> decode_any_at(ByteReader& r, unsigned depth) {
  const std::uint8_t tag = VELMORA_TRY(r.read_u8());
  switch (tag) {
    case 127:
      return AnyValue::undefined();
    case 126:
      return AnyValue::null();
    case 125:
      return AnyValue::number(VELMORA_TRY(read_signed_var(r)));
    case 124:
      return AnyValue::number(static_cast<double>(std::bit_cast<float>(VELMORA_TRY(read_be<std::uint32_t>(r)))));
    case 123:
      return AnyValue::number(std::bit_cast<double>(VELMORA_TRY(read_be<std::uint64_t>(r))));
    case 122:
      return AnyValue::bigint(static_cast<std::int64_t>(VELMORA_TRY(read_be<std::uint64_t>(r))));
    case 121:
      return AnyValue::boolean(false);
    case 120:
      return AnyValue::boolean(true);
    case 119:
      return AnyValue::string(std::string(VELMORA_TRY(r.read_string())));
    case 116:
      return AnyValue::buffer(std::string(VELMORA_TRY(r.read_buf())));
    case 117: {
      if (depth + 1 >= kMaxValueDepth) return std::unexpected(ReadError::unexpected_value());
      const std::uint32_t count = VELMORA_TRY(r.read_var_u32());
      AnyValue::Array items;
      // The count is the peer's word: reserve little, grow with what arrives.
      items.reserve(std::min<std::size_t>({count, r.remaining(), 1024}));
      for (std::uint32_t i = 0; i < count; ++i) items.push_back(VELMORA_TRY(decode_any_at(r, depth + 1)));
      return AnyValue::array(std::move(items));
    }
    case 118: {
      if (depth + 1 >= kMaxValueDepth) return std::unexpected(ReadError::unexpected_value());
      const std::uint32_t count = VELMORA_TRY(r.read_var_u32());
      AnyValue::Map entries;
      entries.reserve(std::min<std::size_t>({count, r.remaining() / 2, 1024}));
      for (std::uint32_t i = 0; i < count; ++i) {
        const std::string_view key = VELMORA_TRY(r.read_string());
        AnyValue v = VELMORA_TRY(decode_any_at(r, depth + 1));
        entries.insert_or_assign(std::string(key), std::move(v));
      }
      return AnyValue::map(std::move(entries));
    }
    default:
      return std::unexpected(ReadError::unexpected_value());
  }
}

}  // namespace

void encode_any(const AnyValue& value, ByteWriter& w) {
  using K = AnyValue::Kind;
  switch (value.kind()) {
    case K::Undefined:
      w.write_u8(127);
      break;
    case K::Null:
      w.write_u8(126);
      break;
    case K::Number:
      encode_number(w, value.as_number());
      break;
    case K::BigInt:
      w.write_u8(122);
      write_be(w, static_cast<std::uint64_t>(value.as_bigint()));
      break;
    case K::Bool:
      w.write_u8(value.as_bool() ? 120 : 121);
      break;
    case K::String:
      w.write_u8(119);
      w.write_buf(value.as_string());
      break;
    case K::Buffer:
      w.write_u8(116);
      w.write_buf(value.as_buffer());
      break;
    case K::Array:
      w.write_u8(117);
      w.write_var(value.as_array().size());
      for (const auto& v : value.as_array()) encode_any(v, w);
      break;
    case K::Map:
      w.write_u8(118);
      w.write_var(value.as_map().size());
      for (const auto& [k, v] : value.as_map()) {
        w.write_buf(k);
        encode_any(v, w);
      }
      break;
  }
}

ReadResult<AnyValue> decode_any(ByteReader& reader) { return decode_any_at(reader, 0); }

// ---- JSON reading -----------------------------------------------------------
//
// The text is read with the JSON engine's strict reader, which owns the
// syntax, its messages and positions, and the nesting limit (127 open arrays
// and objects, so the recursion below is bounded). What is decided here is
// only how tokens become values.

namespace {

constexpr std::uint64_t kMaxSafeMagnitude = 9007199254740991ULL;  // 2^53 - 1
constexpr std::uint64_t kMaxI64 = 9223372036854775807ULL;

// Integers of magnitude up to 2^53 - 1 are numbers; beyond that they keep
// their exact value as a bigint from -2^63 to 2^63 - 1, and from 2^63 to
// 2^64 - 1 they are refused, the fault placed at the token's first byte.
// Integers beyond 64 bits, -0 and every token with a fraction or an exponent
// are doubles (the reader refuses a magnitude beyond a double and turns one
// too small into zero).
bool read_number_value(json::Reader& r, AnyValue& out) {
  const std::size_t start = r.offset();
  json::Number n;
  if (!r.read_number(n)) return false;
  switch (n.kind) {
    case json::Number::Kind::unsigned_integer:
      if (n.u <= kMaxSafeMagnitude) {
        out = AnyValue::number(static_cast<double>(n.u));
      } else if (n.u <= kMaxI64) {
        out = AnyValue::bigint(static_cast<std::int64_t>(n.u));
      } else {
        json::Error e{json::ErrorKind::data, "Value " + std::to_string(n.u) + " out of range for i64"};
        json::position_of(r.text(), start + 1, e.line, e.column);
        return r.fail_with(std::move(e));
      }
      return true;
    case json::Number::Kind::signed_integer:
      if (n.i >= -static_cast<std::int64_t>(kMaxSafeMagnitude))
        out = AnyValue::number(static_cast<double>(n.i));
      else
        out = AnyValue::bigint(n.i);
      return true;
    case json::Number::Kind::number:
      out = AnyValue::number(n.d);
      return true;
  }
  return true;
}

bool read_any(json::Reader& r, AnyValue& out) {
  const int c = r.peek();
  if (c == '[') {
    if (!r.begin_array()) return false;
    AnyValue::Array items;
    bool first = true;
    for (int more; (more = r.next_element(first)) != 0;) {
      if (more < 0) return false;
      if (!read_any(r, items.emplace_back())) return false;
    }
    out = AnyValue::array(std::move(items));
    return true;
  }
  if (c == '{') {
    if (!r.begin_object()) return false;
    AnyValue::Map entries;
    bool first = true;
    std::string_view key_view;
    for (json::KeyStatus more; (more = r.next_key(first, key_view)) != json::KeyStatus::end;) {
      if (more == json::KeyStatus::failed) return false;
      // The view dies with the next string read: keep the key first.
      std::string key(key_view);
      AnyValue value;
      if (!read_any(r, value)) return false;
      entries.insert_or_assign(std::move(key), std::move(value));  // a later duplicate wins
    }
    out = AnyValue::map(std::move(entries));
    return true;
  }
  if (c == '"') {
    std::string text;
    if (!r.read_string(text)) return false;
    out = AnyValue::string(std::move(text));
    return true;
  }
  if (c == 't' || c == 'f') {
    bool b = false;
    if (!r.parse_bool(b)) return false;
    out = AnyValue::boolean(b);
    return true;
  }
  if (c == 'n') {
    if (!r.parse_null()) return false;
    out = AnyValue::null();
    return true;
  }
  if (c == '-' || (c >= '0' && c <= '9')) return read_number_value(r, out);
  if (c == -1) return r.fail_eof("EOF while parsing a value");
  return r.fail_syntax("expected value");
}

}  // namespace

std::expected<AnyValue, JsonFault> parse_any_json(std::string_view text) {
  json::Reader r(text);
  AnyValue value;
  if (!read_any(r, value) || !r.finish()) {
    json::Error e = r.take_error();
    return std::unexpected(JsonFault{std::move(e.message), e.line, e.column});
  }
  return value;
}

ReadResult<AnyValue> read_json_value(ByteReader& reader) {
  auto v = parse_any_json(VELMORA_TRY(reader.read_buf()));
  if (!v)
    return std::unexpected(ReadError::invalid_json(std::move(v.error().description), v.error().line, v.error().column));
  return std::move(*v);
}

void write_json_value(ByteWriter& writer, const AnyValue& value) {
  std::string text;
  write_any_json(value, text);
  writer.write_buf(text);
}

std::string any_to_json(const AnyValue& value) {
  std::string out;
  write_any_json(value, out);
  return out;
}

}  // namespace velmora::crdt
