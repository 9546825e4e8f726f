#pragma once
// The value forms that a member's C++ type selects (json::codec<T>): scalars,
// optionals, lists, byte strings, maps and payload-less enumerations, each
// with its writer, its text reader and its buffered-content reader. Part of
// the record descriptions: include json/record.hpp.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "json/base64.hpp"
#include "json/content.hpp"
#include "json/description.hpp"
#include "json/error.hpp"
#include "json/number.hpp"
#include "json/reader.hpp"

namespace velmora::json {

// --- Helpers ----------------------------------------------------------------------------

inline bool content_fail(Error& err, std::string message) {
  err.kind = ErrorKind::data;
  err.message = std::move(message);
  err.line = 0;
  err.column = 0;
  return false;
}

// Upper bound of element storage reserved up front for an announced length.
inline constexpr std::size_t max_reserve_bytes = 1048576;

template <class T>
std::size_t reserve_count(std::size_t announced) {
  constexpr std::size_t cap = max_reserve_bytes / (sizeof(T) ? sizeof(T) : 1);
  return announced < cap ? announced : cap;
}

// --- Scalars ---------------------------------------------------------------------------

template <>
struct codec<bool> {
  static constexpr std::string_view expecting = "a boolean";
  template <class Sink>
  static void write(Sink& s, bool v) {
    s.boolean(v);
  }
  static bool read(Reader& r, bool& out) {
    int c = r.peek();
    if (c == 't' || c == 'f') return r.parse_bool(out);
    return r.fail_invalid_type(expecting);
  }
  static bool read(const Content& c, bool& out, Error& err) {
    if (c.kind() == Content::Kind::boolean) {
      out = c.as_bool();
      return true;
    }
    return content_fail(err, invalid_type_message(c.describe(), expecting));
  }
};

template <class T>
constexpr std::string_view width_word() {
  if constexpr (std::is_same_v<T, std::uint8_t>)
    return "u8";
  else if constexpr (std::is_same_v<T, std::uint16_t>)
    return "u16";
  else if constexpr (std::is_same_v<T, std::uint32_t>)
    return "u32";
  else if constexpr (std::is_same_v<T, std::uint64_t>)
    return "u64";
  else if constexpr (std::is_same_v<T, std::int8_t>)
    return "i8";
  else if constexpr (std::is_same_v<T, std::int16_t>)
    return "i16";
  else if constexpr (std::is_same_v<T, std::int32_t>)
    return "i32";
  else if constexpr (std::is_same_v<T, std::int64_t>)
    return "i64";
  else
    return std::is_signed_v<T> ? "i64" : "u64";
}

template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct codec<T> {
  static constexpr std::string_view expecting = width_word<T>();

  template <class Sink>
  static void write(Sink& s, T v) {
    if constexpr (std::is_signed_v<T>)
      s.signed_integer(static_cast<std::int64_t>(v));
    else
      s.unsigned_integer(static_cast<std::uint64_t>(v));
  }
  // Range check of a classified number; the message for an error.
  static bool convert(const Number& n, T& out, std::string& message) {
    switch (n.kind) {
      case Number::Kind::unsigned_integer:
        if (n.u <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
          out = static_cast<T>(n.u);
          return true;
        }
        message = invalid_value_message(found_unsigned(n.u), expecting);
        return false;
      case Number::Kind::signed_integer:
        if constexpr (std::is_signed_v<T>) {
          if (n.i >= static_cast<std::int64_t>(std::numeric_limits<T>::min())) {
            out = static_cast<T>(n.i);
            return true;
          }
        }
        message = invalid_value_message(found_signed(n.i), expecting);
        return false;
      default:
        message = invalid_type_message(found_float(n.d), expecting);
        return false;
    }
  }
  static bool read(Reader& r, T& out) {
    int c = r.peek();
    if (c == '-' || (c >= '0' && c <= '9')) {
      Number n;
      if (!r.read_number(n)) return false;
      std::string message;
      if (convert(n, out, message)) return true;
      return r.fail_here(std::move(message));
    }
    return r.fail_invalid_type(expecting);
  }
  static bool read(const Content& c, T& out, Error& err) {
    Number n;
    switch (c.kind()) {
      case Content::Kind::unsigned_integer:
        n.kind = Number::Kind::unsigned_integer;
        n.u = c.as_unsigned();
        break;
      case Content::Kind::signed_integer:
        n.kind = Number::Kind::signed_integer;
        n.i = c.as_signed();
        break;
      case Content::Kind::number:
        n.kind = Number::Kind::number;
        n.d = c.as_double();
        break;
      default:
        return content_fail(err, invalid_type_message(c.describe(), expecting));
    }
    std::string message;
    if (convert(n, out, message)) return true;
    return content_fail(err, std::move(message));
  }
};

// Doubles accept every JSON number; null is refused (a non-finite value is
// written as null, so it does not read back: see finite_double).
template <>
struct codec<double> {
  static constexpr std::string_view expecting = "f64";
  template <class Sink>
  static void write(Sink& s, double v) {
    s.number(v);
  }
  static bool read(Reader& r, double& out) {
    int c = r.peek();
    if (c == '-' || (c >= '0' && c <= '9')) {
      Number n;
      if (!r.read_number(n)) return false;
      out = n.as_double();
      return true;
    }
    return r.fail_invalid_type(expecting);
  }
  static bool read(const Content& c, double& out, Error& err) {
    switch (c.kind()) {
      case Content::Kind::unsigned_integer:
        out = static_cast<double>(c.as_unsigned());
        return true;
      case Content::Kind::signed_integer:
        out = static_cast<double>(c.as_signed());
        return true;
      case Content::Kind::number:
        out = c.as_double();
        return true;
      default:
        return content_fail(err, invalid_type_message(c.describe(), expecting));
    }
  }
};

// 32-bit floats are written with the display-list rule; read as the nearest float.
template <>
struct codec<float> {
  static constexpr std::string_view expecting = "f32";
  template <class Sink>
  static void write(Sink& s, float v) {
    char buf[max_number_chars];
    s.raw_number(std::string_view(buf, format_display_f32(v, buf)));
  }
  static bool read(Reader& r, float& out) {
    double d = 0;
    if (!codec<double>::read(r, d)) return false;
    out = static_cast<float>(d);
    return true;
  }
  static bool read(const Content& c, float& out, Error& err) {
    double d = 0;
    if (!codec<double>::read(c, d, err)) return false;
    out = static_cast<float>(d);
    return true;
  }
};

// A double written with the path-command coordinate rule (display lists).
struct path_f64_codec {
  template <class Sink>
  static void write(Sink& s, double v) {
    char buf[max_number_chars];
    s.raw_number(std::string_view(buf, format_path_f64(v, buf)));
  }
  static bool read(Reader& r, double& out) { return codec<double>::read(r, out); }
  static bool read(const Content& c, double& out, Error& err) { return codec<double>::read(c, out, err); }
};

template <>
struct codec<std::string> {
  static constexpr std::string_view expecting = "a string";
  template <class Sink>
  static void write(Sink& s, const std::string& v) {
    s.string(v);
  }
  static bool read(Reader& r, std::string& out) {
    if (r.peek() == '"') return r.read_string(out);
    return r.fail_invalid_type(expecting);
  }
  static bool read(const Content& c, std::string& out, Error& err) {
    if (c.kind() == Content::Kind::string) {
      out = c.as_string();
      return true;
    }
    return content_fail(err, invalid_type_message(c.describe(), expecting));
  }
  // Owned content: the text is moved out.
  static bool read(Content& c, std::string& out, Error& err) {
    if (c.kind() == Content::Kind::string) {
      out = std::move(c.as_string());
      return true;
    }
    return content_fail(err, invalid_type_message(c.describe(), expecting));
  }
  static bool empty(const std::string& v) { return v.empty(); }
};

// --- Optional ---------------------------------------------------------------------------

template <class T>
struct codec<std::optional<T>> {
  template <class Sink>
  static void write(Sink& s, const std::optional<T>& v) {
    if (v)
      codec<T>::write(s, *v);
    else
      s.null();
  }
  static bool read(Reader& r, std::optional<T>& out) {
    if (r.peek() == 'n') {
      out.reset();
      return r.parse_null();
    }
    out.emplace();
    return codec<T>::read(r, *out);
  }
  template <class C>
    requires std::is_same_v<std::remove_const_t<C>, Content>
  static bool read(C& c, std::optional<T>& out, Error& err) {
    if (c.is_null()) {
      out.reset();
      return true;
    }
    out.emplace();
    return codec<T>::read(c, *out, err);
  }
};

// Reads an optional with a given inner codec.
template <class T, class C>
struct optional_codec {
  template <class Sink>
  static void write(Sink& s, const std::optional<T>& v) {
    if (v)
      C::write(s, *v);
    else
      s.null();
  }
  static bool read(Reader& r, std::optional<T>& out) {
    if (r.peek() == 'n') {
      out.reset();
      return r.parse_null();
    }
    out.emplace();
    return C::read(r, *out);
  }
  template <class K>
    requires std::is_same_v<std::remove_const_t<K>, Content>
  static bool read(K& c, std::optional<T>& out, Error& err) {
    if (c.is_null()) {
      out.reset();
      return true;
    }
    out.emplace();
    return C::read(c, *out, err);
  }
};

// --- Lists -------------------------------------------------------------------------------

// A list whose elements use codec C.
template <class T, class C = codec<T>>
struct list_codec {
  static constexpr std::string_view expecting = "a sequence";
  template <class Sink>
  static void write(Sink& s, const std::vector<T>& v) {
    s.begin_array();
    for (const T& e : v) C::write(s, e);
    s.end_array();
  }
  static bool read(Reader& r, std::vector<T>& out) {
    if (r.peek() != '[') return r.fail_invalid_type(expecting);
    if (!r.begin_array()) return false;
    out.clear();
    bool first = true;
    for (;;) {
      int st = r.next_element(first);
      if (st < 0) return false;
      if (st == 0) return true;
      if (out.capacity() == 0) out.reserve(first_room());
      out.emplace_back();
      if (!C::read(r, out.back())) {
        r.fix_position();
        return false;
      }
    }
  }
  template <class K>
    requires std::is_same_v<std::remove_const_t<K>, Content>
  static bool read(K& c, std::vector<T>& out, Error& err) {
    if (c.kind() != Content::Kind::array) return content_fail(err, invalid_type_message(c.describe(), expecting));
    auto& items = c.as_array();
    out.clear();
    out.reserve(reserve_count<T>(items.size()));
    for (auto& e : items) {
      out.emplace_back();
      if (!C::read(e, out.back(), err)) return false;
    }
    return true;
  }
  static bool empty(const std::vector<T>& v) { return v.empty(); }

 private:
  // The first allocation of a list being read. Short lists are the common
  // case, so it has room for a few elements (64 bytes of small ones, four of
  // middling ones), but for no more than 256 bytes: a list of one large
  // record keeps no room for three more, and longer lists grow as usual.
  static constexpr std::size_t first_room() {
    if constexpr (sizeof(T) < 16) return 64 / sizeof(T);
    return std::clamp<std::size_t>(256 / sizeof(T), 1, 4);
  }
};

// --- Byte strings -----------------------------------------------------------------------

// Written as one Base64 string; read from a Base64 string or an array of
// integers 0..255 (untagged enumeration "Bytes"). A string that is not valid
// Base64 fails with the decoder's message.
struct bytes_codec {
  static constexpr std::string_view name = "Bytes";
  template <class Sink>
  static void write(Sink& s, std::span<const std::uint8_t> v) {
    if constexpr (requires { s.charge_value(std::uint64_t{}); }) {
      s.charge_value(base64_encoded_length(v.size()) + 2);
    } else if constexpr (requires { s.base64(std::span<const std::uint8_t>(v)); }) {
      s.base64(v);
    } else {
      s.string(base64_encode(v));
    }
  }
  static bool from_string(std::string_view text, std::vector<std::uint8_t>& out, Error& err) {
    auto decoded = base64_decode(text);
    if (!decoded) return content_fail(err, std::move(decoded.error()));
    out = std::move(*decoded);
    return true;
  }
  static bool from_array(const Content& c, std::vector<std::uint8_t>& out) {
    const auto& items = c.as_array();
    std::vector<std::uint8_t> bytes;
    bytes.reserve(reserve_count<std::uint8_t>(items.size()));
    for (const Content& e : items) {
      if (e.kind() != Content::Kind::unsigned_integer || e.as_unsigned() > 255) return false;
      bytes.push_back(static_cast<std::uint8_t>(e.as_unsigned()));
    }
    out = std::move(bytes);
    return true;
  }
  static bool read(Reader& r, std::vector<std::uint8_t>& out) {
    if (r.peek() == '"') {
      std::string_view text;
      if (!r.read_string_view(text)) return false;
      Error err;
      if (!from_string(text, out, err)) return r.fail_unpositioned(std::move(err));
      return true;
    }
    Content c;
    if (!r.read_content(c)) return false;
    Error err;
    if (!read(c, out, err)) return r.fail_unpositioned(std::move(err));
    return true;
  }
  static bool read(const Content& c, std::vector<std::uint8_t>& out, Error& err) {
    if (c.kind() == Content::Kind::string) return from_string(c.as_string(), out, err);
    if (c.kind() == Content::Kind::array && from_array(c, out)) return true;
    return content_fail(err, untagged_message(name));
  }
  static bool empty(const std::vector<std::uint8_t>& v) { return v.empty(); }
};

template <>
struct codec<std::vector<std::uint8_t>> : bytes_codec {};

template <class T>
  requires(!std::is_same_v<T, std::uint8_t>)
struct codec<std::vector<T>> : list_codec<T> {};

// --- Maps ----------------------------------------------------------------------------------

// Both kinds of map are JSON objects written in the container's own order and
// read member by member; `Insert` (built over the container for each read)
// says where a (key, value) pair goes and what a repeated key does.
template <class Container, class V, class C, class Insert>
struct object_map_codec {
  static constexpr std::string_view expecting = "a map";
  template <class Sink>
  static void write(Sink& s, const Container& m) {
    if constexpr (requires { Sink::keys_in_byte_order; }) {
      if (!in_key_order(m)) return write_by_key(s, m);
    }
    s.begin_object();
    for (const auto& [k, v] : m) {
      s.key(k);
      C::write(s, v);
    }
    s.end_object();
  }
  static bool in_key_order(const Container& m) {
    return std::ranges::adjacent_find(m, [](const auto& a, const auto& b) { return !(a.first < b.first); }) ==
           std::ranges::end(m);
  }
  // For a sink that writes keys in byte order: the entries by key, a
  // repeated key with its last value.
  template <class Sink>
  static void write_by_key(Sink& s, const Container& m) {
    std::vector<const typename Container::value_type*> entries;
    for (const auto& e : m) entries.push_back(&e);
    std::ranges::stable_sort(entries, [](const auto* a, const auto* b) { return a->first < b->first; });
    s.begin_object();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (i + 1 < entries.size() && entries[i + 1]->first == entries[i]->first) continue;
      s.key(entries[i]->first);
      C::write(s, entries[i]->second);
    }
    s.end_object();
  }
  static bool read(Reader& r, Container& out) {
    if (r.peek() != '{') return r.fail_invalid_type(expecting);
    if (!r.begin_object()) return false;
    out.clear();
    Insert insert{out};
    bool first = true;
    std::string_view key;
    for (;;) {
      const KeyStatus st = r.next_key(first, key);
      if (st == KeyStatus::failed) return false;
      if (st == KeyStatus::end) return true;
      std::string k(key);
      V v{};
      if (!C::read(r, v)) {
        r.fix_position();
        return false;
      }
      insert(std::move(k), std::move(v));
    }
  }
  template <class K>
    requires std::is_same_v<std::remove_const_t<K>, Content>
  static bool read(K& c, Container& out, Error& err) {
    if (c.kind() != Content::Kind::object) return content_fail(err, invalid_type_message(c.describe(), expecting));
    out.clear();
    Insert insert{out};
    for (auto& m : c.as_object()) {
      V v{};
      if (!C::read(m.value, v, err)) return false;
      insert(m.key, std::move(v));
    }
    return true;
  }
  static bool empty(const Container& m) { return m.empty(); }
};

// Key-ordered map: written in ascending byte order of the keys (std::map's
// order); a repeated key keeps the later value.
template <class Map>
struct KeyOrderedInsert {
  Map& out;
  void operator()(std::string key, typename Map::mapped_type value) {
    out.insert_or_assign(std::move(key), std::move(value));
  }
};
template <class Map, class C = codec<typename Map::mapped_type>>
struct key_map_codec : object_map_codec<Map, typename Map::mapped_type, C, KeyOrderedInsert<Map>> {};

template <class V, class Cmp, class Alloc>
struct codec<std::map<std::string, V, Cmp, Alloc>> : key_map_codec<std::map<std::string, V, Cmp, Alloc>> {};

// Insertion-ordered map over a vector of (key, value) pairs: written in the
// vector's order; on reading entries keep the order of the text, and a
// repeated key keeps its first position and takes the later value. A key
// index is kept once the map grows, so hostile input stays linear.
template <class V>
struct InsertionOrderedInsert {
  using Entries = std::vector<std::pair<std::string, V>>;
  Entries& out;
  std::unordered_map<std::string_view, std::size_t> index{};
  void operator()(std::string key, V value) {
    if (out.size() < 16) {
      for (auto& e : out) {
        if (e.first == key) {
          e.second = std::move(value);
          return;
        }
      }
      out.emplace_back(std::move(key), std::move(value));
      return;
    }
    if (index.empty()) {
      // Keys live in the vector; rebuild views when it reallocates.
      for (std::size_t i = 0; i < out.size(); ++i) index.emplace(out[i].first, i);
    }
    auto it = index.find(key);
    if (it != index.end()) {
      out[it->second].second = std::move(value);
      return;
    }
    const auto* before = out.data();
    out.emplace_back(std::move(key), std::move(value));
    if (out.data() != before) {
      index.clear();
      for (std::size_t i = 0; i < out.size(); ++i) index.emplace(out[i].first, i);
    } else {
      index.emplace(out.back().first, out.size() - 1);
    }
  }
};
template <class V, class C = codec<V>>
struct ordered_map_codec : object_map_codec<std::vector<std::pair<std::string, V>>, V, C, InsertionOrderedInsert<V>> {
  using Entries = std::vector<std::pair<std::string, V>>;
};

template <class V>
struct codec<std::vector<std::pair<std::string, V>>> : ordered_map_codec<V> {};

// An insertion-ordered map kept in a wrapper type's entries vector:
//   template <> struct json::codec<ColorMap> : json::entries_map_codec<ColorMap, &ColorMap::entries> {};
template <class Owner, auto Entries>
struct entries_map_codec {
  using EntriesType = std::remove_cvref_t<decltype(std::declval<Owner&>().*Entries)>;
  using Inner = codec<EntriesType>;
  template <class Sink>
  static void write(Sink& s, const Owner& v) {
    Inner::write(s, v.*Entries);
  }
  static bool read(Reader& r, Owner& out) { return Inner::read(r, out.*Entries); }
  template <class K>
    requires std::is_same_v<std::remove_const_t<K>, Content>
  static bool read(K& c, Owner& out, Error& err) {
    return Inner::read(c, out.*Entries, err);
  }
  static bool empty(const Owner& v) { return (v.*Entries).empty(); }
};

// --- Enumerations without payload -----------------------------------------------------------

// A payload-less variant is written as its name and read from its name, or
// from an object whose only member is named by the variant and holds a unit
// value: null, or (in owned buffered content only) an empty object. From
// text, an object that is empty, holds more than one member or whose member
// is not followed by its closing brace is a syntax failure ("expected value").
// Both readers set `index` to the variant's position in `names`.
bool read_unit_variant(Reader& r, std::span<const std::string_view> names, int& index);
bool read_unit_variant(const Content& c, std::span<const std::string_view> names, int& index, Error& err, bool owned);

// A payload-less enumeration whose enumerators 0, 1, ... are named by its
// enum_traits. Buffered content is read as owned through a mutable reference
// (the reader took the value over) and as borrowed through a const one.
template <class E>
  requires described_enum<E>
struct codec<E> {
  static constexpr auto& names = enum_traits<E>::variants;

  template <class Sink>
  static void write(Sink& s, E v) {
    s.string(names[static_cast<std::size_t>(v)]);
  }
  static bool read(Reader& r, E& out) {
    int i = -1;
    if (!read_unit_variant(r, names, i)) return false;
    out = static_cast<E>(i);
    return true;
  }
  static bool read(const Content& c, E& out, Error& err) { return read_content(c, out, err, false); }
  static bool read(Content& c, E& out, Error& err) { return read_content(c, out, err, true); }
  static bool read_content(const Content& c, E& out, Error& err, bool owned) {
    int i = -1;
    if (!read_unit_variant(c, names, i, err, owned)) return false;
    out = static_cast<E>(i);
    return true;
  }
};

}  // namespace velmora::json
