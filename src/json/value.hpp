#pragma once
// The JSON value tree used for answers: null, boolean, unsigned and signed
// 64-bit integers, doubles, strings, arrays (source order) and objects whose
// keys are kept in ascending byte order (a key that is a prefix of another
// first; upper case before lower case). Setting a key that is present replaces
// its value. A non-finite double becomes null when it is stored.
//
// Printing (`write_json`) is compact: objects in key order, doubles with the
// answer rule (shortest, ".0" on integral values).
//
// ValueBuilder is the writing sink (see json/writer.hpp) that builds a Value,
// so a record description builds its value form with the same member walk as
// its text form. AnswerWriter writes that printed form straight from the
// records, without building the tree.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "json/writer.hpp"

namespace velmora::json {

struct ValueMember;

class Value {
 public:
  enum class Kind : std::uint8_t { null, boolean, unsigned_integer, signed_integer, number, string, array, object };
  using Array = std::vector<Value>;
  using Object = std::vector<ValueMember>;  // sorted by key bytes, unique keys

  // The constructors are defined below ValueMember: building the variant
  // needs every alternative's element type complete.
  Value();
  Value(std::nullptr_t);
  Value(bool b);
  // Any integer: unsigned types are held as unsigned 64-bit, signed ones as
  // signed 64-bit integers.
  template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
  Value(I i);
  Value(double d);
  Value(std::string s);
  Value(std::string_view s);
  Value(const char* s);
  Value(Array a);

  static Value object();
  static Value array();

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool is_null() const { return kind() == Kind::null; }
  bool is_object() const { return kind() == Kind::object; }
  bool is_array() const { return kind() == Kind::array; }

  bool as_bool() const { return std::get<bool>(data_); }
  std::uint64_t as_unsigned() const { return std::get<std::uint64_t>(data_); }
  std::int64_t as_signed() const { return std::get<std::int64_t>(data_); }
  double as_double() const { return std::get<double>(data_); }
  const std::string& as_string() const { return std::get<std::string>(data_); }
  const Array& as_array() const { return std::get<Array>(data_); }
  Array& as_array() { return std::get<Array>(data_); }
  const Object& as_object() const { return std::get<Object>(data_); }
  Object& as_object() { return std::get<Object>(data_); }

  // Object access. `set` turns a null value into an empty object first.
  Value& set(std::string_view key, Value value);
  const Value* find(std::string_view key) const;
  // Array access. `push_back` turns a null value into an empty array first.
  Value& push_back(Value value);

  // Compact text, objects in key order.
  void write_json(std::string& out) const;
  std::string to_json() const {
    std::string s;
    write_json(s);
    return s;
  }

  friend bool operator==(const Value& a, const Value& b);

 private:
  std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object> data_;
};

struct ValueMember {
  std::string key;
  Value value;
  friend bool operator==(const ValueMember& a, const ValueMember& b) { return a.key == b.key && a.value == b.value; }
};

inline Value::Value() = default;
inline Value::Value(std::nullptr_t) {}
inline Value::Value(bool b) : data_(b) {}
template <class I>
  requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
Value::Value(I i) {
  if constexpr (std::is_unsigned_v<I>)
    data_ = static_cast<std::uint64_t>(i);
  else
    data_ = static_cast<std::int64_t>(i);
}
inline Value::Value(std::string s) : data_(std::move(s)) {}
inline Value::Value(std::string_view s) : data_(std::string(s)) {}
inline Value::Value(const char* s) : data_(std::string(s)) {}
inline Value::Value(Array a) : data_(std::move(a)) {}

inline Value Value::object() {
  Value v;
  v.data_ = Object{};
  return v;
}
inline Value Value::array() {
  Value v;
  v.data_ = Array{};
  return v;
}

class Content;
// The value of buffered content: objects sorted by key, a repeated key keeping
// the later value.
Value value_from_content(const Content& content);

// The value-tree writing sink.
class ValueBuilder {
 public:
  ValueBuilder() = default;

  void begin_object() { open(Value::object()); }
  void end_object() { close(); }
  void begin_array() { open(Value::array()); }
  void end_array() { close(); }
  void key(std::string_view k) { pending_key_.assign(k); }
  void plain_key(std::string_view k) { pending_key_.assign(k); }
  void null() { put(Value()); }
  void boolean(bool b) { put(Value(b)); }
  void unsigned_integer(std::uint64_t v) { put(Value(v)); }
  void signed_integer(std::int64_t v) { put(Value(v)); }
  void number(double v) { put(Value(v)); }
  void string(std::string_view s) { put(Value(s)); }
  // A number already formatted: read back as the double it denotes.
  void raw_number(std::string_view text);
  // JSON text already in its final form (e.g. a stored JSON member): read
  // back into a value (null if the text is not JSON).
  void raw_value(std::string_view text);
  bool ok() const { return true; }

  // The finished value (the first top-level value written).
  Value take() { return std::move(root_); }

 private:
  struct Frame {
    Value value;
    std::string key;  // the key under which it goes into its parent
  };
  void open(Value v);
  void close();
  void put(Value v);

  std::vector<Frame> stack_;
  std::string pending_key_;
  Value root_;
};

// Writes the text a value tree built by ValueBuilder would print, without
// the tree: records write their members (flattened members and the tag of a
// tagged enumeration included) in ascending byte order of their keys, maps
// in the order of their keys, a raw number as the double it denotes and a
// raw value with its objects' keys in order. Objects written by hand must
// give their keys in ascending byte order (checked in builds with
// assertions).
class AnswerWriter : public TextWriter {
 public:
  static constexpr bool keys_in_byte_order = true;

  explicit AnswerWriter(std::string& out) noexcept : TextWriter(out) {}

  void raw_number(std::string_view text);
  void raw_value(std::string_view text);

#ifndef NDEBUG
  void begin_object() {
    TextWriter::begin_object();
    last_keys_.emplace_back();
  }
  void end_object() {
    last_keys_.pop_back();
    TextWriter::end_object();
  }
  void key(std::string_view k) {
    follows(k);
    TextWriter::key(k);
  }
  void plain_key(std::string_view k) {
    follows(k);
    TextWriter::plain_key(k);
  }

 private:
  void follows(std::string_view k);
  std::vector<std::optional<std::string>> last_keys_;  // per open object
#endif
};

}  // namespace velmora::json
