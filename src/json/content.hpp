#pragma once
// Buffered content: a JSON value held in memory while reading, for the
// members of a tagged enumeration (read before the tag is known) and the
// alternatives of an untagged one (tried one after another on the same value).
//
// It keeps what the text said: object members in text order with repeated keys
// kept, and the kind of every number: a non-negative integer is an unsigned
// 64-bit integer, a negative one a signed 64-bit integer, and an integer beyond
// those ranges or any number with a fraction or exponent is a double (so the
// token -0 is the double -0.0).
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace velmora::json {

struct ContentMember;

class Content {
 public:
  enum class Kind : std::uint8_t { null, boolean, unsigned_integer, signed_integer, number, string, array, object };
  using Array = std::vector<Content>;
  using Object = std::vector<ContentMember>;  // text order, repeated keys kept

  Content() = default;
  // Defined below ContentMember: building the variant needs every
  // alternative's element type complete.
  explicit Content(bool b);
  explicit Content(std::uint64_t u);
  explicit Content(std::int64_t i);
  explicit Content(double d);
  explicit Content(std::string s);
  explicit Content(Array a);
  explicit Content(Object o);

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool is_null() const { return kind() == Kind::null; }

  bool as_bool() const { return std::get<bool>(data_); }
  std::uint64_t as_unsigned() const { return std::get<std::uint64_t>(data_); }
  std::int64_t as_signed() const { return std::get<std::int64_t>(data_); }
  double as_double() const { return std::get<double>(data_); }
  const std::string& as_string() const { return std::get<std::string>(data_); }
  std::string& as_string() { return std::get<std::string>(data_); }
  const Array& as_array() const { return std::get<Array>(data_); }
  Array& as_array() { return std::get<Array>(data_); }
  const Object& as_object() const { return std::get<Object>(data_); }
  Object& as_object() { return std::get<Object>(data_); }

  // The first member named `key` of an object, or null (also for non-objects).
  const Content* find(std::string_view key) const;

  // The description of this value in "invalid type" messages:
  // integer `1`, floating point `1.5`, boolean `true`, string "x", null,
  // sequence, map.
  std::string describe() const;

  friend bool operator==(const Content& a, const Content& b);

 private:
  std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object> data_;
};

struct ContentMember {
  std::string key;
  Content value;
  friend bool operator==(const ContentMember& a, const ContentMember& b) {
    return a.key == b.key && a.value == b.value;
  }
};

inline Content::Content(bool b) : data_(b) {}
inline Content::Content(std::uint64_t u) : data_(u) {}
inline Content::Content(std::int64_t i) : data_(i) {}
inline Content::Content(double d) : data_(d) {}
inline Content::Content(std::string s) : data_(std::move(s)) {}
inline Content::Content(Array a) : data_(std::move(a)) {}
inline Content::Content(Object o) : data_(std::move(o)) {}

inline bool operator==(const Content& a, const Content& b) { return a.data_ == b.data_; }

inline const Content* Content::find(std::string_view key) const {
  if (kind() != Kind::object) return nullptr;
  for (const ContentMember& m : as_object())
    if (m.key == key) return &m.value;
  return nullptr;
}

}  // namespace velmora::json
