#pragma once
// Text reading: a record or a tagged enumeration straight from JSON text
// (json/reader.hpp), with the fast paths that read in place what the exact
// reading would buffer first, and the text entry points. Part of the record
// descriptions: include json/record.hpp.
#include <bitset>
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
#include "json/reader.hpp"
#include "json/record_buffered_reading.hpp"

namespace velmora::json {

namespace detail {
// The codec of a record's flattened member (when there is exactly one), else
// a stand-in with nothing flattened.
struct NoFlat {
  static constexpr bool flattened = false;
  using Seen = std::bitset<1>;
};
template <class T, bool One, std::size_t I>
struct FlatCodec {
  using type = NoFlat;
};
template <class T, std::size_t I>
struct FlatCodec<T, true, I> {
  using type = codec<typename std::remove_cvref_t<decltype(member_at<T, I>())>::value_type>;
};
}  // namespace detail

template <class T>
  requires described_record<T>
struct record_text_reader {
  using desc = record_description<T>;

  // A record with one flattened member whose own record has none: while
  // speculating, that member's keys are read in place (see read_object_members).
  static constexpr std::size_t flat_count = [] {
    std::size_t n = 0;
    for (std::size_t i = 0; i < desc::count; ++i) n += desc::is_flat[i] ? 1 : 0;
    return n;
  }();
  static constexpr std::size_t flat_index = [] {
    for (std::size_t i = 0; i < desc::count; ++i)
      if (desc::is_flat[i]) return i;
    return std::size_t{0};
  }();
  using Flat = typename detail::FlatCodec<T, flat_count == 1, flat_index>::type;
  static constexpr bool direct_flatten = flat_count == 1 && !Flat::flattened;
  using FlatSeen = typename Flat::Seen;
  static auto& flat_member(T& v) { return v.*(detail::member_at<T, flat_index>().ptr); }

  template <std::size_t I>
  static bool read_text_at(Reader& r, T& v) {
    using D = std::remove_cvref_t<decltype(detail::member_at<T, I>())>;
    if constexpr (D::is_flatten)
      return true;
    else
      return D::codec_type::read(r, v.*(detail::member_at<T, I>().ptr));
  }
  static bool read_text_member(std::size_t idx, Reader& r, T& v) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      bool ok = true;
      (void)((idx == I ? (ok = read_text_at<I>(r, v), true) : false) || ...);
      return ok;
    }(std::make_index_sequence<desc::count>{});
  }

  static bool read(Reader& r, T& v) {
    int c = r.peek();
    if (c == '{') return read_object(r, v);
    if (c == '[' && !desc::flattened) return read_array(r, v);
    return r.fail_invalid_type(desc::expecting());
  }
  static bool read_object(Reader& r, T& v) {
    if (!r.begin_object()) return false;
    return read_object_members(r, v, true, {});
  }
  // The members of an object whose '{' has been consumed (`first`: no member
  // read yet), up to and including its '}'. `taken` is a key the caller has
  // already read from this object (a tagged enumeration's tag): meeting it
  // again fails as a duplicate.
  static bool read_object_members(Reader& r, T& v, bool first, std::string_view taken) {
    typename desc::Seen seen;
    [[maybe_unused]] Content::Object set_aside;
    [[maybe_unused]] FlatSeen flat_seen;
    [[maybe_unused]] std::size_t flat_hint = 0;
    std::string_view key;
    std::size_t hint = 0;
    for (;;) {
      // Keys usually come in declaration order: the next one is matched
      // in place.
      const bool expect = hint < desc::count && !desc::is_flat[hint];
      const KeyStatus st = r.next_key(first, key, expect ? desc::keys[hint] : std::string_view());
      if (st == KeyStatus::failed) return false;
      if (st == KeyStatus::end) break;
      if (!taken.empty() && key == taken) return r.fail_here(duplicate_field_message(taken));
      int idx = st == KeyStatus::expected ? static_cast<int>(hint) : desc::find(key, hint);
      if (idx < 0) {
        if constexpr (desc::deny_unknown) return r.fail_here(desc::unknown_field(key));
        if constexpr (direct_flatten) {
          // Speculating: the flattened record's members are read in
          // place rather than set aside.
          if (r.speculating()) {
            int fi = Flat::find(key, flat_hint);
            if (fi < 0) {
              if (!r.skip_value()) return false;
              continue;
            }
            auto j = static_cast<std::size_t>(fi);
            if (flat_seen[j]) return r.fail_here(duplicate_field_message(Flat::keys[j]));
            flat_seen[j] = true;
            flat_hint = j + 1;
            if (!Flat::read_text_member(j, r, flat_member(v))) return false;
            continue;
          }
        }
        if constexpr (desc::flattened) {
          if (!desc::knows_key(key)) {
            if (!r.skip_value()) return false;
            continue;
          }
          ContentMember m;
          m.key.assign(key);
          if (!r.read_content(m.value)) return false;
          set_aside.push_back(std::move(m));
        } else {
          if (!r.skip_value()) return false;
        }
        continue;
      }
      auto i = static_cast<std::size_t>(idx);
      if (seen[i]) return r.fail_here(duplicate_field_message(desc::keys[i]));
      seen[i] = true;
      hint = i + 1;
      if (!read_text_member(i, r, v)) {
        r.fix_position();
        return false;
      }
    }
    if (int m = desc::first_missing(seen); m >= 0)
      return r.fail_here(missing_field_message(desc::keys[static_cast<std::size_t>(m)]));
    if constexpr (direct_flatten) {
      if (r.speculating()) {
        if (int m = Flat::first_missing(flat_seen); m >= 0)
          return r.fail_here(missing_field_message(Flat::keys[static_cast<std::size_t>(m)]));
        return true;
      }
    }
    if constexpr (desc::flattened) {
      std::vector<ContentMember*> rest;
      rest.reserve(set_aside.size());
      for (auto& m : set_aside) rest.push_back(&m);
      Error err;
      if (!record_buffered_reader<T>::read_flattened(rest, v, err)) return r.fail_with(std::move(err));
    }
    return true;
  }
  static bool read_array(Reader& r, T& v) {
    if (!r.begin_array()) return false;
    bool first = true;
    bool ended = false;
    bool ok = [&]<std::size_t... I>(std::index_sequence<I...>) {
      return (read_array_at<I>(r, v, first, ended) && ...);
    }(std::make_index_sequence<desc::count>{});
    if (!ok) return false;
    if (ended) return true;
    return r.end_fixed_array();
  }
  template <std::size_t I>
  static bool read_array_at(Reader& r, T& v, bool& first, bool& ended) {
    if (!ended) {
      int st = r.next_element(first);
      if (st < 0) return false;
      if (st == 0) ended = true;
    }
    if (ended) {
      if (desc::missing[I] == MissingRule::defaulted) return true;
      return r.fail_here(invalid_length_message(I, desc::expecting_with_elements()));
    }
    if (!read_text_at<I>(r, v)) {
      r.fix_position();
      return false;
    }
    return true;
  }
};

template <class T>
  requires described_tagged<T>
struct tagged_text_reader {
  using desc = tagged_description<T>;
  using traits = tagged_traits<T>;
  using Variant = typename desc::Variant;

  // Whether any alternative reads a member named `key`; the others are
  // ignored by every alternative and need not be buffered.
  static bool any_knows(std::string_view key) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      // An alternative that refuses unknown members must see them all.
      return ((codec<std::variant_alternative_t<I, Variant>>::deny_unknown ||
               codec<std::variant_alternative_t<I, Variant>>::knows_key(key)) ||
              ...);
    }(std::make_index_sequence<desc::count>{});
  }

  // The exact reading buffers the members until the tag is known (it may
  // stand anywhere). The text this engine writes has the tag first, so the
  // variant is read straight from the text when it does; anything unusual
  // falls back to the exact reading.
  static bool read(Reader& r, T& v) {
    if (r.peek() == '{')
      return read_speculatively(r, [&] { return read_tag_first(r, v); }, [&] { return read_exact(r, v); });
    return read_exact(r, v);
  }
  // Runs only speculatively: returning false abandons the speculation, and
  // the exact reading finds the message.
  static bool read_tag_first(Reader& r, T& v) {
    if (!r.begin_object()) return false;
    bool first = true;
    std::string_view key;
    const KeyStatus st = r.next_key(first, key, traits::tag);
    if (st == KeyStatus::failed || st == KeyStatus::end || key != traits::tag) return false;
    std::string_view name;
    if (r.peek() != '"' || !r.read_string_view(name)) return false;
    const int idx = desc::find(name);
    if (idx < 0) return false;
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      bool ok = true;
      (void)((idx == static_cast<int>(I) ? (ok = read_alt_text<I>(r, v), true) : false) || ...);
      return ok;
    }(std::make_index_sequence<desc::count>{});
  }
  template <std::size_t I>
  static bool read_alt_text(Reader& r, T& v) {
    auto& alt = detail::variant_of(v).template emplace<I>();
    return codec<std::variant_alternative_t<I, Variant>>::read_object_members(r, alt, false, traits::tag);
  }
  // The exact reading, from '{' or '['.
  static bool read_exact(Reader& r, T& v) {
    int c = r.peek();
    if (c == '{') {
      if (!r.begin_object()) return false;
      Content::Object members;
      int idx = -1;
      bool first = true;
      std::string_view key;
      for (;;) {
        const KeyStatus st = r.next_key(first, key);
        if (st == KeyStatus::failed) return false;
        if (st == KeyStatus::end) break;
        if (key == traits::tag) {
          if (idx >= 0) return r.fail_here(duplicate_field_message(traits::tag));
          if (r.peek() != '"') return r.fail_invalid_type("variant identifier");
          std::string_view name;
          if (!r.read_string_view(name)) return false;
          idx = desc::find(name);
          if (idx < 0) return r.fail_here(desc::unknown(name));
          continue;
        }
        if (!any_knows(key)) {
          if (!r.skip_value()) return false;
          continue;
        }
        ContentMember m;
        m.key.assign(key);
        if (!r.read_content(m.value)) return false;
        members.push_back(std::move(m));
      }
      if (idx < 0) return r.fail_here(missing_field_message(traits::tag));
      std::vector<ContentMember*> refs;
      refs.reserve(members.size());
      for (auto& m : members) refs.push_back(&m);
      Error err;
      if (!tagged_buffered_reader<T>::read_variant_members(static_cast<std::size_t>(idx), refs, v, err))
        return r.fail_unpositioned(std::move(err));
      return true;
    }
    if (c == '[') {
      if (!r.begin_array()) return false;
      bool first = true;
      int st = r.next_element(first);
      if (st < 0) return false;
      if (st == 0) return r.fail_here(missing_field_message(traits::tag));
      if (r.peek() != '"') return r.fail_invalid_type("variant identifier");
      std::string_view name;
      if (!r.read_string_view(name)) return false;
      int idx = desc::find(name);
      if (idx < 0) return r.fail_here(desc::unknown(name));
      Content::Array rest;
      for (;;) {
        st = r.next_element(first);
        if (st < 0) return false;
        if (st == 0) break;
        rest.emplace_back();
        if (!r.read_content(rest.back())) return false;
      }
      Error err;
      const auto variant = static_cast<std::size_t>(idx);
      if (!tagged_buffered_reader<T>::read_variant_sequence(variant, std::span<Content>(rest), v, err))
        return r.fail_unpositioned(std::move(err));
      return true;
    }
    return r.fail_invalid_type(desc::expecting());
  }
};

// Reads one value from text into buffered content and then through codec C's
// content reader: the text reader of an untagged value type. A failure of the
// content reader has no position of its own (the enclosing container gives it
// one). E.g. `static bool read(Reader& r, Row& out) { return read_via_content<RowCodec>(r, out); }`.
template <class C, class T>
bool read_via_content(Reader& r, T& out) {
  Content c;
  if (!r.read_content(c)) return false;
  Error err;
  if (!C::read(static_cast<const Content&>(c), out, err)) return r.fail_unpositioned(std::move(err));
  return true;
}

// --- Entry points --------------------------------------------------------------------------------

// Any value through its codec, for readers composed by hand.
template <class T>
bool read_value(Reader& r, T& out) {
  return codec<T>::read(r, out);
}

// Reads the whole text of a reader set up by the caller: one value, then
// only whitespace.
template <class T>
Result<T> parse_whole(Reader& r) {
  T v{};
  if (!codec<T>::read(r, v) || !r.finish()) return std::unexpected(r.take_error());
  return v;
}

// Reads a whole text: one value, then only whitespace.
template <class T>
Result<T> parse_json(std::string_view text) {
  Reader r(text);
  return parse_whole<T>(r);
}

}  // namespace velmora::json
