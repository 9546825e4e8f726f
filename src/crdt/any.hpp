#pragma once
// AnyValue: the JSON-like value stored in shared types and carried inside
// updates, with its byte form, its JSON text form and value equality.

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "crdt/bytes.hpp"

namespace velmora::crdt {

class AnyValue {
 public:
  enum class Kind : std::uint8_t { Null, Undefined, Bool, Number, BigInt, String, Buffer, Array, Map };
  using Array = std::vector<AnyValue>;
  using Map = std::unordered_map<std::string, AnyValue>;

  AnyValue() = default;  // null
  static AnyValue null() { return {}; }
  static AnyValue undefined() { return AnyValue(Kind::Undefined); }
  static AnyValue boolean(bool v) {
    AnyValue a(Kind::Bool);
    a.b_ = v;
    return a;
  }
  static AnyValue number(double v) {
    AnyValue a(Kind::Number);
    a.n_ = v;
    return a;
  }
  static AnyValue bigint(std::int64_t v) {
    AnyValue a(Kind::BigInt);
    a.i_ = v;
    return a;
  }
  static AnyValue string(std::string v) {
    AnyValue a(Kind::String);
    a.payload_ = std::make_shared<const std::string>(std::move(v));
    return a;
  }
  static AnyValue string(std::shared_ptr<const std::string> v) {
    AnyValue a(Kind::String);
    a.payload_ = std::move(v);
    return a;
  }
  static AnyValue buffer(std::string bytes) {
    AnyValue a(Kind::Buffer);
    a.payload_ = std::make_shared<const std::string>(std::move(bytes));
    return a;
  }
  // Empty arrays and maps hold no heap block: a peer can send millions.
  static AnyValue array(Array items) {
    AnyValue a(Kind::Array);
    if (!items.empty()) a.payload_ = std::make_shared<const Array>(std::move(items));
    return a;
  }
  static AnyValue map(Map entries) {
    AnyValue a(Kind::Map);
    if (!entries.empty()) a.payload_ = std::make_shared<const Map>(std::move(entries));
    return a;
  }

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::Null; }
  bool as_bool() const { return b_; }
  double as_number() const { return n_; }
  std::int64_t as_bigint() const { return i_; }
  const std::string& as_string() const { return *static_cast<const std::string*>(payload_.get()); }
  const std::string& as_buffer() const { return as_string(); }
  std::shared_ptr<const std::string> shared_string() const {
    return std::static_pointer_cast<const std::string>(payload_);
  }
  const Array& as_array() const { return payload_ ? *static_cast<const Array*>(payload_.get()) : empty_array(); }
  const Map& as_map() const { return payload_ ? *static_cast<const Map*>(payload_.get()) : empty_map(); }

 private:
  explicit AnyValue(Kind k) : kind_(k) {}
  static const Array& empty_array() {
    static const Array none;
    return none;
  }
  static const Map& empty_map() {
    static const Map none;
    return none;
  }
  Kind kind_ = Kind::Null;
  union {
    bool b_;
    double n_ = 0;
    std::int64_t i_;
  };
  std::shared_ptr<const void> payload_;
};

// Value equality: kinds must match; numbers compare as IEEE doubles; maps
// compare regardless of order.
bool any_value_eq(const AnyValue& a, const AnyValue& b);

// Deepest nesting of arrays and maps the byte decoder accepts.
inline constexpr unsigned kMaxValueDepth = 128;

void encode_any(const AnyValue& value, ByteWriter& writer);
ReadResult<AnyValue> decode_any(ByteReader& reader);

// JSON text form (no whitespace).
void write_any_json(const AnyValue& value, std::string& out);
std::string any_to_json(const AnyValue& value);
void write_json_string_escaped(std::string& out, std::string_view text);

// A JSON reader fault: description and 1-based position (line 0: none).
struct JsonFault {
  std::string description;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
};

// Parses exactly one strict JSON value; only JSON whitespace may follow it.
// At most 127 arrays and objects may be open at once (the 128th level fails
// with "recursion limit exceeded"). Syntax faults carry the JSON reader's
// messages and positions.
std::expected<AnyValue, JsonFault> parse_any_json(std::string_view text);

// A length-prefixed JSON text (the form used inside updates).
ReadResult<AnyValue> read_json_value(ByteReader& reader);
void write_json_value(ByteWriter& writer, const AnyValue& value);

}  // namespace velmora::crdt
