#pragma once
// AnyValue: the JSON-like value stored in shared types and carried inside
// updates, with its byte form, its JSON text form and value equality.

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "crdt/bytes.hpp"
#include "crdt/pool.hpp"

namespace velmora::crdt {

// 16 bytes: a kind and either a scalar or a pointer to a shared payload (a
// string, an array or a map, with its own reference count), so that a
// decoded list of a million values costs 16 bytes each.
//
// A string or buffer may be deferred: its bytes are made by a function the
// first time anything reads them (its text, its byte form, its JSON form, an
// equality), and kept from then on. A document holds such a value for its
// peers where the local side may never read it; every form of the value is
// the same as that of a value made with those bytes at the start.
class AnyValue {
 public:
  using TextSource = std::function<std::string()>;

  enum class Kind : std::uint8_t { Null, Undefined, Bool, Number, BigInt, String, Buffer, Array, Map };
  using Array = std::vector<AnyValue>;
  using Map = std::unordered_map<std::string, AnyValue>;

  AnyValue() = default;  // null
  AnyValue(const AnyValue& o) : kind_(o.kind_), i_(o.i_) {
    if (o.shared()) ++o.p_->refs;
  }
  AnyValue(AnyValue&& o) noexcept : kind_(o.kind_), i_(o.i_) { o.kind_ = Kind::Null; }
  AnyValue& operator=(const AnyValue& o) {
    AnyValue copy(o);
    swap(copy);
    return *this;
  }
  AnyValue& operator=(AnyValue&& o) noexcept {
    AnyValue moved(std::move(o));
    swap(moved);
    return *this;
  }
  ~AnyValue() {
    if (shared() && --p_->refs == 0) release();
  }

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
  static AnyValue string(std::string v) { return with_payload(Kind::String, std::move(v)); }
  static AnyValue buffer(std::string bytes) { return with_payload(Kind::Buffer, std::move(bytes)); }
  static AnyValue deferred_string(TextSource source) { return deferred(Kind::String, std::move(source)); }
  static AnyValue deferred_buffer(TextSource source) { return deferred(Kind::Buffer, std::move(source)); }
  // Empty arrays and maps hold no heap block: a peer can send millions.
  static AnyValue array(Array items) {
    if (items.empty()) return AnyValue(Kind::Array);
    return with_payload(Kind::Array, std::move(items));
  }
  static AnyValue map(Map entries) {
    if (entries.empty()) return AnyValue(Kind::Map);
    return with_payload(Kind::Map, std::move(entries));
  }

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::Null; }
  bool as_bool() const { return b_; }
  double as_number() const { return n_; }
  std::int64_t as_bigint() const { return i_; }
  const std::string& as_string() const {
    if (p_->deferred) static_cast<DeferredText*>(p_)->make();
    return payload<std::string>();
  }
  const std::string& as_buffer() const { return as_string(); }
  // Whether both hold the very same string, buffer, array or map payload
  // (a copy of one value), without making a deferred text.
  bool shares_payload(const AnyValue& o) const { return shared() && o.shared() && p_ == o.p_; }
  const Array& as_array() const { return p_ ? payload<Array>() : empty_array(); }
  const Map& as_map() const { return p_ ? payload<Map>() : empty_map(); }

 private:
  struct Shared {
    std::atomic<std::uint32_t> refs{1};
    bool deferred = false;  // a DeferredText
  };
  template <class T>
  struct Box : Shared {
    // Takes the payload over: a payload passes from the caller to its box
    // by one move.
    explicit Box(T&& v) : value(std::move(v)) {}
    T value;

    // Boxes come from the block pool; a derived box of another size (a
    // deferred text) from the general allocator.
    static void* operator new(std::size_t size) { return pool::take_for<Box>(size); }
    static void operator delete(void* p, std::size_t size) noexcept { pool::give_for<Box>(p, size); }
  };
  // A text made on first read. The source is dropped once it has run, so
  // what it held is released with it.
  struct DeferredText : Box<std::string> {
    explicit DeferredText(TextSource s) : Box<std::string>(std::string()), source(std::move(s)) { deferred = true; }
    void make() {
      std::call_once(made, [this] {
        value = source();
        source = nullptr;
      });
    }
    TextSource source;
    std::once_flag made;
  };

  explicit AnyValue(Kind k) : kind_(k) {}
  template <class T>
  static AnyValue with_payload(Kind k, T&& value) {
    static_assert(!std::is_reference_v<T>, "a payload is moved into its box");
    AnyValue a(k);
    a.p_ = new Box<T>(std::move(value));
    return a;
  }
  static AnyValue deferred(Kind k, TextSource source) {
    AnyValue a(k);
    a.p_ = new DeferredText(std::move(source));
    return a;
  }
  template <class T>
  const T& payload() const {
    return static_cast<const Box<T>*>(p_)->value;
  }
  bool shared() const { return kind_ >= Kind::String && p_; }
  void release() {
    if (kind_ == Kind::Array)
      delete static_cast<Box<Array>*>(p_);
    else if (kind_ == Kind::Map)
      delete static_cast<Box<Map>*>(p_);
    else if (p_->deferred)
      delete static_cast<DeferredText*>(p_);
    else
      delete static_cast<Box<std::string>*>(p_);
  }
  void swap(AnyValue& o) noexcept {
    std::swap(kind_, o.kind_);
    std::swap(i_, o.i_);
  }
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
    double n_;
    std::int64_t i_ = 0;
    Shared* p_;
  };
};
static_assert(sizeof(AnyValue) == 16);

// The null value, for lookups that return a reference when nothing is stored.
inline const AnyValue kNull{};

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
