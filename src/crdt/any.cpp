#include "crdt/any.hpp"
#include "json/utf8.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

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
  auto b = r.read_u8();
  if (!b) return std::unexpected(b.error());
  bool negative = (*b & 64) != 0;
  std::uint64_t m = *b & 63;
  bool more = (*b & 128) != 0;
  unsigned shift = 6;
  for (unsigned k = 1; more; ++k) {
    if (k == 11) return std::unexpected(ReadError::invalid_var_int());
    auto c = r.read_u8();
    if (!c) return std::unexpected(c.error());
    if (shift < 64) m |= static_cast<std::uint64_t>(*c & 127) << shift;
    shift += 7;
    more = (*c & 128) != 0;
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
  auto bytes = r.read_exact(sizeof(T));
  if (!bytes) return std::unexpected(bytes.error());
  T v = 0;
  for (unsigned char c : *bytes) v = static_cast<T>((v << 8) | c);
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
  auto tag = r.read_u8();
  if (!tag) return std::unexpected(tag.error());
  switch (*tag) {
    case 127:
      return AnyValue::undefined();
    case 126:
      return AnyValue::null();
    case 125: {
      auto d = read_signed_var(r);
      if (!d) return std::unexpected(d.error());
      return AnyValue::number(*d);
    }
    case 124: {
      auto bits = read_be<std::uint32_t>(r);
      if (!bits) return std::unexpected(bits.error());
      return AnyValue::number(static_cast<double>(std::bit_cast<float>(*bits)));
    }
    case 123: {
      auto bits = read_be<std::uint64_t>(r);
      if (!bits) return std::unexpected(bits.error());
      return AnyValue::number(std::bit_cast<double>(*bits));
    }
    case 122: {
      auto bits = read_be<std::uint64_t>(r);
      if (!bits) return std::unexpected(bits.error());
      return AnyValue::bigint(static_cast<std::int64_t>(*bits));
    }
    case 121:
      return AnyValue::boolean(false);
    case 120:
      return AnyValue::boolean(true);
    case 119: {
      auto s = r.read_string();
      if (!s) return std::unexpected(s.error());
      return AnyValue::string(std::string(*s));
    }
    case 116: {
      auto s = r.read_buf();
      if (!s) return std::unexpected(s.error());
      return AnyValue::buffer(std::string(*s));
    }
    case 117: {
      if (depth + 1 >= kMaxValueDepth) return std::unexpected(ReadError::unexpected_value());
      auto count = r.read_var_u32();
      if (!count) return std::unexpected(count.error());
      AnyValue::Array items;
      // Every element takes at least one byte: never reserve beyond the input.
      items.reserve(std::min<std::size_t>(*count, r.remaining()));
      for (std::uint32_t i = 0; i < *count; ++i) {
        auto v = decode_any_at(r, depth + 1);
        if (!v) return std::unexpected(v.error());
        items.push_back(std::move(*v));
      }
      return AnyValue::array(std::move(items));
    }
    case 118: {
      if (depth + 1 >= kMaxValueDepth) return std::unexpected(ReadError::unexpected_value());
      auto count = r.read_var_u32();
      if (!count) return std::unexpected(count.error());
      AnyValue::Map entries;
      entries.reserve(std::min<std::size_t>(*count, r.remaining() / 2));
      for (std::uint32_t i = 0; i < *count; ++i) {
        auto key = r.read_string();
        if (!key) return std::unexpected(key.error());
        auto v = decode_any_at(r, depth + 1);
        if (!v) return std::unexpected(v.error());
        entries.insert_or_assign(std::string(*key), std::move(*v));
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

namespace {

class JsonParser {
 public:
  JsonParser(std::string_view text, unsigned max_depth) : s_(text), depth_left_(max_depth) {}

  std::expected<AnyValue, JsonFault> parse_document() {
    auto v = parse_value();
    if (!v) return v;
    skip_ws();
    if (pos_ < s_.size()) return fault_at("trailing characters", pos_);
    return v;
  }

 private:
  std::unexpected<JsonFault> fault_at(std::string description, std::size_t at) const {
    std::uint64_t line = 1, column = 0;
    std::size_t end = std::min(at, s_.size());
    for (std::size_t i = 0; i < end; ++i) {
      if (s_[i] == '\n') {
        ++line;
        column = 0;
      } else {
        ++column;
      }
    }
    if (at < s_.size()) ++column;  // the offending byte itself
    return std::unexpected(JsonFault{std::move(description), line, column});
  }
  std::unexpected<JsonFault> fault(std::string description) const { return fault_at(std::move(description), pos_); }

  void skip_ws() {
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
      ++pos_;
    }
  }

  std::expected<AnyValue, JsonFault> parse_value() {
    skip_ws();
    if (pos_ >= s_.size()) return fault("EOF while parsing a value");
    char c = s_[pos_];
    switch (c) {
      case 'n':
        return literal("null", AnyValue::null());
      case 't':
        return literal("true", AnyValue::boolean(true));
      case 'f':
        return literal("false", AnyValue::boolean(false));
      case '"': {
        ++pos_;
        auto str = parse_string();
        if (!str) return std::unexpected(str.error());
        return AnyValue::string(std::move(*str));
      }
      case '[':
        return parse_array();
      case '{':
        return parse_object();
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return parse_number();
        return fault("expected value");
    }
  }

  std::expected<AnyValue, JsonFault> literal(std::string_view word, AnyValue value) {
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (pos_ + i >= s_.size()) return fault_at("EOF while parsing a value", s_.size());
      if (s_[pos_ + i] != word[i]) return fault_at("expected ident", pos_ + i);
    }
    pos_ += word.size();
    return value;
  }

  bool enter() {
    if (depth_left_ <= 1) return false;
    --depth_left_;
    return true;
  }

  std::expected<AnyValue, JsonFault> parse_array() {
    if (!enter()) return fault("recursion limit exceeded");
    ++pos_;
    AnyValue::Array items;
    skip_ws();
    if (pos_ < s_.size() && s_[pos_] == ']') {
      ++pos_;
      ++depth_left_;
      return AnyValue::array(std::move(items));
    }
    while (true) {
      auto v = parse_value();
      if (!v) return v;
      items.push_back(std::move(*v));
      skip_ws();
      if (pos_ >= s_.size()) return fault("EOF while parsing a list");
      if (s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (s_[pos_] == ']') {
        ++pos_;
        break;
      }
      return fault("expected `,` or `]`");
    }
    ++depth_left_;
    return AnyValue::array(std::move(items));
  }

  std::expected<AnyValue, JsonFault> parse_object() {
    if (!enter()) return fault("recursion limit exceeded");
    ++pos_;
    AnyValue::Map entries;
    skip_ws();
    if (pos_ < s_.size() && s_[pos_] == '}') {
      ++pos_;
      ++depth_left_;
      return AnyValue::map(std::move(entries));
    }
    while (true) {
      skip_ws();
      if (pos_ >= s_.size()) return fault("EOF while parsing an object");
      if (s_[pos_] != '"') return fault("key must be a string");
      ++pos_;
      auto key = parse_string();
      if (!key) return std::unexpected(key.error());
      skip_ws();
      if (pos_ >= s_.size()) return fault("EOF while parsing an object");
      if (s_[pos_] != ':') return fault("expected `:`");
      ++pos_;
      auto v = parse_value();
      if (!v) return v;
      entries.insert_or_assign(std::move(*key), std::move(*v));
      skip_ws();
      if (pos_ >= s_.size()) return fault("EOF while parsing an object");
      if (s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (s_[pos_] == '}') {
        ++pos_;
        break;
      }
      return fault("expected `,` or `}`");
    }
    ++depth_left_;
    return AnyValue::map(std::move(entries));
  }

  std::expected<unsigned, JsonFault> hex4() {
    if (pos_ + 4 > s_.size()) return fault_at("EOF while parsing a string", s_.size());
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = s_[pos_ + i];
      unsigned d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else return fault_at("invalid escape", pos_ + i);
      v = v * 16 + d;
    }
    pos_ += 4;
    return v;
  }


  // After the opening quote.
  std::expected<std::string, JsonFault> parse_string() {
    std::string out;
    std::size_t run = pos_;
    while (true) {
      if (pos_ >= s_.size()) return fault("EOF while parsing a string");
      unsigned char c = static_cast<unsigned char>(s_[pos_]);
      if (c == '"') {
        out.append(s_.substr(run, pos_ - run));
        ++pos_;
        break;
      }
      if (c < 0x20) return fault("control character (\\u0000-\\u001F) found while parsing a string");
      if (c != '\\') {
        ++pos_;
        continue;
      }
      out.append(s_.substr(run, pos_ - run));
      ++pos_;
      if (pos_ >= s_.size()) return fault("EOF while parsing a string");
      char e = s_[pos_++];
      switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          auto u = hex4();
          if (!u) return std::unexpected(u.error());
          std::uint32_t cp = *u;
          if (cp >= 0xDC00 && cp <= 0xDFFF) return fault("lone leading surrogate in hex escape");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (pos_ + 2 > s_.size() || s_[pos_] != '\\' || s_[pos_ + 1] != 'u')
              return fault("unexpected end of hex escape");
            pos_ += 2;
            auto low = hex4();
            if (!low) return std::unexpected(low.error());
            if (*low < 0xDC00 || *low > 0xDFFF) return fault("lone leading surrogate in hex escape");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
          }
          json::append_utf8(out, cp);
          break;
        }
        default:
          return fault_at("invalid escape", pos_ - 1);
      }
      run = pos_;
    }
    if (!is_valid_utf8(out)) return fault("invalid unicode code point");
    return out;
  }

  std::expected<AnyValue, JsonFault> parse_number() {
    std::size_t start = pos_;
    bool negative = false;
    if (s_[pos_] == '-') {
      negative = true;
      ++pos_;
    }
    std::size_t int_start = pos_;
    if (pos_ >= s_.size()) return fault("EOF while parsing a value");
    if (s_[pos_] == '0') {
      ++pos_;
      if (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') return fault("invalid number");
    } else if (s_[pos_] >= '1' && s_[pos_] <= '9') {
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
    } else {
      return fault("invalid number");
    }
    std::size_t int_end = pos_;
    bool is_float = false;
    if (pos_ < s_.size() && s_[pos_] == '.') {
      is_float = true;
      ++pos_;
      if (pos_ >= s_.size()) return fault("EOF while parsing a value");
      if (!(s_[pos_] >= '0' && s_[pos_] <= '9')) return fault("invalid number");
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      is_float = true;
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (pos_ >= s_.size()) return fault("EOF while parsing a value");
      if (!(s_[pos_] >= '0' && s_[pos_] <= '9')) return fault("invalid number");
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
    }
    std::string_view token = s_.substr(start, pos_ - start);
    if (!is_float) {
      std::uint64_t m = 0;
      bool overflow = false;
      for (std::size_t i = int_start; i < int_end; ++i) {
        unsigned d = static_cast<unsigned>(s_[i] - '0');
        if (m > (UINT64_MAX - d) / 10) {
          overflow = true;
          break;
        }
        m = m * 10 + d;
      }
      constexpr std::uint64_t kSafe = 9007199254740991ULL;
      constexpr std::uint64_t kI64Max = 9223372036854775807ULL;
      if (!overflow) {
        if (!negative) {
          if (m <= kSafe) return AnyValue::number(static_cast<double>(m));
          if (m <= kI64Max) return AnyValue::bigint(static_cast<std::int64_t>(m));
          return fault_at("Value " + std::to_string(m) + " out of range for i64", start);
        }
        if (m == 0) return AnyValue::number(-0.0);
        if (m <= kSafe) return AnyValue::number(-static_cast<double>(m));
        if (m <= kI64Max + 1) return AnyValue::bigint(static_cast<std::int64_t>(0 - m));
      }
      // Too large for 64 bits (or below -2^63): a double.
    }
    double d = 0;
    auto res = std::from_chars(token.data(), token.data() + token.size(), d);
    if (res.ec == std::errc::result_out_of_range) {
      // Distinguish overflow (an error) from underflow (zero).
      std::size_t e = token.find_first_of("eE");
      bool tiny = false;
      if (e != std::string_view::npos && e + 1 < token.size() && token[e + 1] == '-') tiny = true;
      if (!tiny) {
        // A long mantissa with a small exponent cannot overflow; only a
        // large decimal exponent can. Fall back on strtod's verdict.
        std::string copy(token);
        double v = std::strtod(copy.c_str(), nullptr);
        if (std::isinf(v)) return fault_at("number out of range", start);
        return AnyValue::number(v);
      }
      return AnyValue::number(negative ? -0.0 : 0.0);
    }
    if (res.ec != std::errc()) return fault_at("invalid number", start);
    if (std::isinf(d)) return fault_at("number out of range", start);
    return AnyValue::number(d);
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  unsigned depth_left_;
};

}  // namespace

std::expected<AnyValue, JsonFault> parse_any_json(std::string_view text, unsigned max_depth) {
  return JsonParser(text, max_depth).parse_document();
}

ReadResult<AnyValue> read_json_value(ByteReader& reader) {
  auto text = reader.read_buf();
  if (!text) return std::unexpected(text.error());
  auto v = parse_any_json(*text, 128);
  if (!v) return std::unexpected(ReadError::invalid_json(v.error().description, v.error().line, v.error().column));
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
