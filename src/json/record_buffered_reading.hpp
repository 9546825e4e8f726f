#pragma once
// Buffered reading: a record or a tagged enumeration from buffered content
// (json/content.hpp), untagged alternatives tried on one buffered value, and
// the buffered entry points. Part of the record descriptions: include
// json/record.hpp.
//
// Buffered content is read in one of two ways, chosen by the reference the
// reader is given and passed down every nested read (the content type C is
// `Content` or `const Content`):
//   owned     through `Content&`: the reader took the value over (the members
//             of a tagged enumeration, set aside before the tag is known), so
//             strings and lists are moved out of it, and a unit value may also
//             be given as an empty object;
//   borrowed  through `const Content&`: the value stays with its holder (an
//             untagged enumeration that tries several forms on it) and is
//             left intact.
// A caller that holds a value of its own and wants it read as owned hands it
// over (from_content(std::move(c))); one that must keep it reads it through a
// const reference.
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "json/codecs.hpp"
#include "json/content.hpp"
#include "json/description.hpp"
#include "json/error.hpp"

namespace velmora::json {

template <class T>
  requires described_record<T>
struct record_buffered_reader {
  using desc = record_description<T>;

  // C is `const Content` (borrowed: left intact) or `Content` (owned: its
  // strings and lists may be moved out).
  template <std::size_t I, class C>
  static bool read_content_at(C& c, T& v, Error& err) {
    using D = std::remove_cvref_t<decltype(detail::member_at<T, I>())>;
    if constexpr (D::is_flatten)
      return true;
    else
      return D::codec_type::read(c, v.*(detail::member_at<T, I>().ptr), err);
  }
  template <class C>
  static bool read_content_member(std::size_t idx, C& c, T& v, Error& err) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      bool ok = true;
      (void)((idx == I ? (ok = read_content_at<I, C>(c, v, err), true) : false) || ...);
      return ok;
    }(std::make_index_sequence<desc::count>{});
  }
  // Reads the flattened members from the members set aside.
  template <class P>
  static bool read_flattened(const std::vector<P>& rest, T& v, Error& err) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      bool ok = true;
      (void)((ok = read_flattened_at<I, P>(rest, v, err)) && ...);
      return ok;
    }(std::make_index_sequence<desc::count>{});
  }
  template <std::size_t I, class P>
  static bool read_flattened_at(const std::vector<P>& rest, T& v, Error& err) {
    using D = std::remove_cvref_t<decltype(detail::member_at<T, I>())>;
    if constexpr (!D::is_flatten)
      return true;
    else
      return codec<typename D::value_type>::read_members(rest, v.*(detail::member_at<T, I>().ptr), err);
  }

  // Borrowed: the content stays intact (untagged alternatives retry it).
  static bool read(const Content& c, T& v, Error& err) { return read_buffered(c, v, err); }
  // Owned: strings and lists are moved out of the content.
  static bool read(Content& c, T& v, Error& err) { return read_buffered(c, v, err); }
  template <class C>
  static bool read_buffered(C& c, T& v, Error& err) {
    using Ptr = std::conditional_t<std::is_const_v<C>, const ContentMember*, ContentMember*>;
    if (c.kind() == Content::Kind::object) {
      std::vector<Ptr> refs;
      refs.reserve(c.as_object().size());
      for (auto& m : c.as_object()) refs.push_back(&m);
      return read_members(refs, v, err);
    }
    if (c.kind() == Content::Kind::array && !desc::flattened) return read_sequence(std::span(c.as_array()), v, err);
    return content_fail(err, invalid_type_message(c.describe(), desc::expecting()));
  }
  // Object form from a list of members (an object's members, or what a
  // tagged enumeration or an outer record left over).
  // P is `const ContentMember*` (borrowed) or `ContentMember*` (owned).
  template <class P>
  static bool read_members(const std::vector<P>& members, T& v, Error& err) {
    typename desc::Seen seen;
    [[maybe_unused]] std::vector<P> rest;
    std::size_t hint = 0;
    for (P m : members) {
      int idx = desc::find(m->key, hint);
      if (idx < 0) {
        if constexpr (desc::deny_unknown) return content_fail(err, desc::unknown_field(m->key));
        if constexpr (desc::flattened) rest.push_back(m);
        continue;
      }
      auto i = static_cast<std::size_t>(idx);
      if (seen[i]) return content_fail(err, duplicate_field_message(desc::keys[i]));
      seen[i] = true;
      hint = i + 1;
      if (!read_content_member(i, m->value, v, err)) return false;
    }
    if (int m = desc::first_missing(seen); m >= 0)
      return content_fail(err, missing_field_message(desc::keys[static_cast<std::size_t>(m)]));
    if constexpr (desc::flattened) {
      if (!read_flattened(rest, v, err)) return false;
    }
    return true;
  }
  // Array form from buffered elements.
  // E is `const Content` (borrowed) or `Content` (owned).
  template <class E>
  static bool read_sequence(std::span<E> items, T& v, Error& err) {
    if (desc::flattened) return content_fail(err, invalid_type_message(found_sequence, desc::expecting()));
    bool ok = [&]<std::size_t... I>(std::index_sequence<I...>) {
      return (read_sequence_at<I, E>(items, v, err) && ...);
    }(std::make_index_sequence<desc::count>{});
    if (!ok) return false;
    if (items.size() > desc::count)
      return content_fail(err, invalid_length_message(items.size(), elements_in_sequence(desc::count)));
    return true;
  }
  template <std::size_t I, class E>
  static bool read_sequence_at(std::span<E> items, T& v, Error& err) {
    if (I >= items.size()) {
      if (desc::missing[I] == MissingRule::defaulted) return true;
      return content_fail(err, invalid_length_message(I, desc::expecting_with_elements()));
    }
    return read_content_at<I>(items[I], v, err);  // const or owned element
  }
};

template <class T>
  requires described_tagged<T>
struct tagged_buffered_reader {
  using desc = tagged_description<T>;
  using traits = tagged_traits<T>;
  using Variant = typename desc::Variant;

  // Reads alternative `idx` from buffered members (object form) or elements.
  // P: `const ContentMember*` (borrowed) or `ContentMember*` (owned).
  template <class P>
  static bool read_variant_members(std::size_t idx, const std::vector<P>& rest, T& v, Error& err) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      bool ok = true;
      (void)((idx == I ? (ok = read_alt_members<I, P>(rest, v, err), true) : false) || ...);
      return ok;
    }(std::make_index_sequence<desc::count>{});
  }
  template <std::size_t I, class P>
  static bool read_alt_members(const std::vector<P>& rest, T& v, Error& err) {
    using Alt = std::variant_alternative_t<I, Variant>;
    Alt alt{};
    if (!codec<Alt>::read_members(rest, alt, err)) return false;
    detail::variant_of(v).template emplace<I>(std::move(alt));
    return true;
  }
  // E: `const Content` (borrowed) or `Content` (owned).
  template <class E>
  static bool read_variant_sequence(std::size_t idx, std::span<E> rest, T& v, Error& err) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      bool ok = true;
      (void)((idx == I ? (ok = read_alt_sequence<I, E>(rest, v, err), true) : false) || ...);
      return ok;
    }(std::make_index_sequence<desc::count>{});
  }
  template <std::size_t I, class E>
  static bool read_alt_sequence(std::span<E> rest, T& v, Error& err) {
    using Alt = std::variant_alternative_t<I, Variant>;
    Alt alt{};
    if (!codec<Alt>::read_sequence(rest, alt, err)) return false;
    detail::variant_of(v).template emplace<I>(std::move(alt));
    return true;
  }

  // The tag read from buffered content: a variant name, or (nested in
  // buffered content) a variant index where the enumeration takes one.
  static int tag_from_content(const Content& c, Error& err) {
    if (c.kind() == Content::Kind::string) {
      int i = desc::find(c.as_string());
      if (i < 0) content_fail(err, desc::unknown(c.as_string()));
      return i;
    }
    if (desc::takes_variant_index && c.kind() == Content::Kind::unsigned_integer) {
      if (c.as_unsigned() < desc::count) return static_cast<int>(c.as_unsigned());
      std::string expected = "variant index 0 <= i < ";
      append_u64(expected, desc::count);
      content_fail(err, invalid_value_message(found_unsigned(c.as_unsigned()), expected));
      return -1;
    }
    content_fail(err, invalid_type_message(c.describe(), "variant identifier"));
    return -1;
  }

  static bool read(const Content& c, T& v, Error& err) { return read_buffered(c, v, err); }
  static bool read(Content& c, T& v, Error& err) { return read_buffered(c, v, err); }
  template <class C>
  static bool read_buffered(C& c, T& v, Error& err) {
    using Ptr = std::conditional_t<std::is_const_v<C>, const ContentMember*, ContentMember*>;
    if (c.kind() == Content::Kind::object) {
      auto& members = c.as_object();
      const Content* tag = nullptr;
      std::vector<Ptr> rest;
      rest.reserve(members.size());
      for (auto& m : members) {
        if (m.key == traits::tag) {
          if (tag) return content_fail(err, duplicate_field_message(traits::tag));
          tag = &m.value;
        } else {
          rest.push_back(&m);
        }
      }
      if (!tag) return content_fail(err, missing_field_message(traits::tag));
      int idx = tag_from_content(*tag, err);
      if (idx < 0) return false;
      return read_variant_members(static_cast<std::size_t>(idx), rest, v, err);
    }
    if (c.kind() == Content::Kind::array) {
      auto& items = c.as_array();
      if (items.empty()) return content_fail(err, missing_field_message(traits::tag));
      int idx = tag_from_content(items[0], err);
      if (idx < 0) return false;
      return read_variant_sequence(static_cast<std::size_t>(idx), std::span(items).subspan(1), v, err);
    }
    return content_fail(err, invalid_type_message(c.describe(), desc::expecting()));
  }
};

// --- Untagged alternatives -------------------------------------------------------------------

// Tries each alternative (a callable bool(const Content&, T&)) in order on the
// same buffered value; the first that reads wins and earlier failures are
// dropped. None: "data did not match any variant of untagged enum {name}".
template <class T, class... Alternatives>
bool read_untagged(const Content& c, T& out, Error& err, std::string_view name, Alternatives&&... alternatives) {
  bool matched = false;
  (void)((matched =
              [&] {
                T candidate{};
                if (!alternatives(c, candidate)) return false;
                out = std::move(candidate);
                return true;
              }()) ||
         ...);
  if (matched) return true;
  return content_fail(err, untagged_message(name));
}

// Each alternative reads with codec<A>::read into an A, then converts to T.
// Helper for the common case where an alternative is just another value form.
template <class A, class T, class Convert>
auto untagged_alternative(Convert convert) {
  return [convert](const Content& c, T& out) {
    A a{};
    Error ignored;
    if (!codec<A>::read(c, a, ignored)) return false;
    out = convert(std::move(a));
    return true;
  };
}

// --- Entry points --------------------------------------------------------------------------------

// Any value through its codec, for readers composed by hand.
template <class T>
bool read_value(const Content& c, T& out, Error& err) {
  return codec<T>::read(c, out, err);
}
// Reads borrowed buffered content, which stays intact; errors carry no position.
template <class T>
Result<T> from_content(const Content& c) {
  T v{};
  Error err;
  if (!codec<T>::read(c, v, err)) return std::unexpected(std::move(err));
  return v;
}
// Reads owned buffered content, moving its strings and lists into the record.
template <class T>
Result<T> from_content(Content&& c) {
  T v{};
  Error err;
  if (!codec<T>::read(c, v, err)) return std::unexpected(std::move(err));
  return v;
}

}  // namespace velmora::json
