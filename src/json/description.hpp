#pragma once
// Member descriptions: the traits a type is described by, the member
// descriptors (json::member, json::flatten) and what a record's or a tagged
// enumeration's description says once worked out (keys, missing rules,
// messages), shared by the writer and both readers. Part of the record
// descriptions: include json/record.hpp, which brings every part together.
#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "json/error.hpp"
#include "json/number.hpp"

namespace velmora::json {

// --- Traits that describe a type ---------------------------------------------------

template <class T>
struct record_traits;
template <class T>
struct enum_traits;
template <class T>
struct tagged_traits;
template <class T>
struct codec;

template <class T>
concept described_record = requires {
  record_traits<T>::name;
  record_traits<T>::members;
};
template <class T>
concept described_enum = std::is_enum_v<T> && requires { enum_traits<T>::variants; };
template <class T>
concept described_tagged = requires { tagged_traits<T>::tag; };

// --- Member descriptors --------------------------------------------------------------

enum class WriteRule : std::uint8_t { always, omit_absent, omit_empty, omit_when };
enum class MissingRule : std::uint8_t { required, optional, defaulted };

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

constexpr bool key_needs_no_escape(std::string_view k) {
  for (char c : k) {
    if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\') return false;
  }
  return true;
}

template <class R, class M, class C = codec<M>>
struct Member {
  using record_type = R;
  using value_type = M;
  using codec_type = C;
  static constexpr bool is_flatten = false;

  std::string_view key;
  M R::* ptr;
  WriteRule write = WriteRule::always;
  MissingRule missing = is_optional<M>::value ? MissingRule::optional : MissingRule::required;
  bool (*omit)(const M&) = nullptr;

  // Left out when the optional value is absent.
  constexpr Member omit_absent() const {
    Member m = *this;
    m.write = WriteRule::omit_absent;
    return m;
  }
  // Left out when the list, map or string is empty.
  constexpr Member omit_empty() const {
    Member m = *this;
    m.write = WriteRule::omit_empty;
    return m;
  }
  // Left out when the value equals V.
  template <auto V>
  constexpr Member omit_if_equal() const {
    Member m = *this;
    m.write = WriteRule::omit_when;
    m.omit = [](const M& v) { return v == V; };
    return m;
  }
  // Left out when fn(value) holds.
  constexpr Member omit_when(bool (*fn)(const M&)) const {
    Member m = *this;
    m.write = WriteRule::omit_when;
    m.omit = fn;
    return m;
  }
  // A missing member keeps the value of a default-constructed record.
  constexpr Member defaulted() const {
    Member m = *this;
    m.missing = MissingRule::defaulted;
    return m;
  }
  // A missing member fails with "missing field `key`" (also for optionals).
  constexpr Member required() const {
    Member m = *this;
    m.missing = MissingRule::required;
    return m;
  }
  template <class C2>
  constexpr Member<R, M, C2> with_codec() const {
    return Member<R, M, C2>{key, ptr, write, missing, omit};
  }

  bool skipped(const R& rec) const {
    const M& v = rec.*ptr;
    switch (write) {
      case WriteRule::always:
        return false;
      case WriteRule::omit_absent:
        if constexpr (is_optional<M>::value)
          return !v.has_value();
        else
          return false;
      case WriteRule::omit_empty:
        if constexpr (requires { C::empty(v); })
          return C::empty(v);
        else if constexpr (requires { v.empty(); })
          return v.empty();
        else
          return false;
      case WriteRule::omit_when:
        return omit(v);
    }
    return false;
  }
};

template <class R, class M>
constexpr Member<R, M> member(std::string_view key, M R::* ptr) {
  if (!key_needs_no_escape(key)) throw "record keys must not need escaping";
  return Member<R, M>{key, ptr};
}

template <class R, class M>
struct Flatten {
  using record_type = R;
  using value_type = M;
  static constexpr bool is_flatten = true;
  std::string_view key{};  // unused
  M R::* ptr;
};

template <class R, class M>
constexpr Flatten<R, M> flatten(M R::* ptr) {
  return Flatten<R, M>{{}, ptr};
}

// Key comparison for short record keys, without a library call.
inline bool same_key(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// --- Records ---------------------------------------------------------------------------------

namespace detail {

template <class T>
constexpr std::size_t member_count = std::tuple_size_v<std::remove_cvref_t<decltype(record_traits<T>::members)>>;

template <class T, std::size_t I>
constexpr const auto& member_at() {
  return std::get<I>(record_traits<T>::members);
}

template <class T>
constexpr bool has_flatten() {
  return []<std::size_t... I>(std::index_sequence<I...>) {
    return (std::remove_cvref_t<decltype(member_at<T, I>())>::is_flatten || ... || false);
  }(std::make_index_sequence<member_count<T>>{});
}

template <class T>
constexpr auto key_table() {
  std::array<std::string_view, member_count<T>> keys{};
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((keys[I] = member_at<T, I>().key), ...);
  }(std::make_index_sequence<member_count<T>>{});
  return keys;
}

template <class T>
constexpr auto flatten_table() {
  std::array<bool, member_count<T>> f{};
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((f[I] = std::remove_cvref_t<decltype(member_at<T, I>())>::is_flatten), ...);
  }(std::make_index_sequence<member_count<T>>{});
  return f;
}

template <class T>
constexpr auto missing_table() {
  std::array<MissingRule, member_count<T>> m{};
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((m[I] =
          [] {
            constexpr const auto& d = member_at<T, I>();
            if constexpr (std::remove_cvref_t<decltype(d)>::is_flatten)
              return MissingRule::defaulted;
            else
              return d.missing;
          }()),
     ...);
  }(std::make_index_sequence<member_count<T>>{});
  return m;
}

// The leaves of a record: its members, with each flattened record's leaves
// in its place (the members its object form holds).
template <class T>
constexpr std::size_t leaf_count();

template <class T, std::size_t I>
constexpr std::size_t member_leaf_count() {
  using D = std::remove_cvref_t<decltype(member_at<T, I>())>;
  if constexpr (D::is_flatten)
    return leaf_count<typename D::value_type>();
  else
    return 1;
}

template <class T>
constexpr std::size_t leaf_count() {
  return []<std::size_t... I>(std::index_sequence<I...>) {
    return (member_leaf_count<T, I>() + ... + 0);
  }(std::make_index_sequence<member_count<T>>{});
}

// Where leaf L lives: the member holding it and, in a flattened member, its
// place among that record's leaves.
struct LeafPlace {
  std::size_t member = 0;
  std::size_t inner = 0;
};

template <class T>
constexpr auto leaf_places() {
  std::array<LeafPlace, leaf_count<T>()> places{};
  std::size_t n = 0;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (([&] {
       for (std::size_t j = 0; j < member_leaf_count<T, I>(); ++j) places[n++] = LeafPlace{I, j};
     }()),
     ...);
  }(std::make_index_sequence<member_count<T>>{});
  return places;
}

template <class T>
constexpr auto leaf_keys() {
  std::array<std::string_view, leaf_count<T>()> keys{};
  std::size_t n = 0;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (([&] {
       using D = std::remove_cvref_t<decltype(member_at<T, I>())>;
       if constexpr (D::is_flatten) {
         for (std::string_view k : leaf_keys<typename D::value_type>()) keys[n++] = k;
       } else {
         keys[n++] = member_at<T, I>().key;
       }
     }()),
     ...);
  }(std::make_index_sequence<member_count<T>>{});
  return keys;
}

// The leaves in ascending byte order of their keys. Two leaves with one key
// do not compile (an object holds each key once).
template <class T>
constexpr auto leaves_by_key() {
  constexpr auto keys = leaf_keys<T>();
  std::array<std::size_t, keys.size()> order{};
  for (std::size_t i = 0; i < order.size(); ++i) {
    std::size_t j = i;
    for (; j > 0 && keys[i] < keys[order[j - 1]]; --j) order[j] = order[j - 1];
    order[j] = i;
  }
  for (std::size_t i = 1; i < order.size(); ++i)
    if (!(keys[order[i - 1]] < keys[order[i]])) throw "a record's object form holds each key once";
  return order;
}

// How many of the record's leaf keys come before `key` in byte order; `key`
// itself must not be one of them.
template <class T>
constexpr std::size_t leaves_before(std::string_view key) {
  std::size_t n = 0;
  for (std::string_view k : leaf_keys<T>()) {
    if (k == key) throw "a tag must not be a member's key";
    n += k < key ? 1 : 0;
  }
  return n;
}

}  // namespace detail

// What a record's description says: its keys and rules, looked up by the
// writer and both readers.
template <class T>
  requires described_record<T>
struct record_description {
  using traits = record_traits<T>;
  static constexpr std::size_t count = detail::member_count<T>;
  static constexpr bool flattened = detail::has_flatten<T>();
  static constexpr auto keys = detail::key_table<T>();
  static constexpr auto is_flat = detail::flatten_table<T>();
  static constexpr auto missing = detail::missing_table<T>();
  static constexpr bool deny_unknown = [] {
    if constexpr (requires { traits::deny_unknown; })
      return static_cast<bool>(traits::deny_unknown);
    else
      return false;
  }();
  static_assert(!(deny_unknown && flattened), "a record with flattened members cannot refuse unknown members");
  using Seen = std::bitset<count ? count : 1>;

  static std::string unknown_field(std::string_view key) {
    return unknown_field_message(key, std::span<const std::string_view>(keys.data(), count));
  }

  // "struct Name", or the record's own `expecting` text when its traits give
  // one (e.g. "struct variant LineSpacing::Percent").
  static std::string expecting() {
    if constexpr (requires { traits::expecting; })
      return std::string(traits::expecting);
    else
      return "struct " + std::string(traits::name);
  }
  static std::string expecting_with_elements() {
    std::string s = expecting();
    s += " with ";
    append_u64(s, count);
    s += count == 1 ? " element" : " elements";
    return s;
  }

  // Index of the member named `key`, or -1. Keys usually arrive in
  // declaration order, so the search starts after the previous match.
  static int find(std::string_view key, std::size_t hint) {
    for (std::size_t n = 0; n < count; ++n) {
      std::size_t i = hint + n;
      if (i >= count) i -= count;
      if (!is_flat[i] && same_key(keys[i], key)) return static_cast<int>(i);
    }
    return -1;
  }
  // Whether `key` names a member of this record or of a record flattened
  // into it. A key that none knows is ignored, so its value is skipped
  // without being buffered (and without counting against the nesting limit).
  static bool knows_key(std::string_view key) {
    if (find(key, 0) >= 0) return true;
    if constexpr (flattened) {
      return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return (flattened_knows<I>(key) || ...);
      }(std::make_index_sequence<count>{});
    } else {
      return false;
    }
  }
  template <std::size_t I>
  static bool flattened_knows(std::string_view key) {
    using D = std::remove_cvref_t<decltype(detail::member_at<T, I>())>;
    if constexpr (D::is_flatten)
      return codec<typename D::value_type>::knows_key(key);
    else
      return false;
  }
  // The first required member that was not seen, in declaration order.
  static int first_missing(const Seen& seen) {
    for (std::size_t i = 0; i < count; ++i)
      if (!seen[i] && missing[i] == MissingRule::required) return static_cast<int>(i);
    return -1;
  }
};

// --- Internally tagged enumerations ----------------------------------------------------------

namespace detail {

template <class T>
constexpr bool has_variant_accessor = requires(T& t) { tagged_traits<T>::as_variant(t); };

template <class T>
auto& variant_of(T& t) {
  if constexpr (has_variant_accessor<T>)
    return tagged_traits<T>::as_variant(t);
  else
    return t;
}
template <class T>
const auto& variant_of(const T& t) {
  if constexpr (has_variant_accessor<T>)
    return tagged_traits<T>::as_variant(t);
  else
    return t;
}

}  // namespace detail

// What a tagged enumeration's description says: its alternatives and names.
template <class T>
  requires described_tagged<T>
struct tagged_description {
  using traits = tagged_traits<T>;
  using Variant = std::remove_cvref_t<decltype(detail::variant_of(std::declval<T&>()))>;
  static constexpr std::size_t count = std::variant_size_v<Variant>;
  static_assert(traits::variants.size() == count, "one variant name per alternative");

  // Read from buffered content, a tag may also be a variant index, unless the
  // enumeration's traits declare `tag_names_only = true`: then the tag is a
  // variant name wherever it is read, as the text reader always requires.
  static constexpr bool takes_variant_index = !requires { requires traits::tag_names_only; };

  static std::string expecting() { return "internally tagged enum " + std::string(traits::name); }
  static int find(std::string_view name) {
    for (std::size_t i = 0; i < count; ++i)
      if (traits::variants[i] == name) return static_cast<int>(i);
    return -1;
  }
  static std::string unknown(std::string_view name) {
    return unknown_variant_message(name, std::span<const std::string_view>(traits::variants.data(), count));
  }
};

}  // namespace velmora::json
