#pragma once
// Adjacently tagged enumerations: a std::variant written
// {"type":"tag","value":..}. An alternative with a `value` member carries a
// payload; an empty alternative is a unit variant, written with `type` alone.
// Read from an object whose `value` may precede `type` (the tag may also be
// given as an object {"tag":null}), or from a two-element array [tag,
// payload]; buffered content also takes the variant's index as the tag.
//
//   template <> struct velmora::json::adjacent_tagged_traits<BulletSize> {
//       static constexpr std::string_view name = "BulletSize";       // messages
//       static constexpr std::array<std::string_view, 2> variants{"followText", "points"};
//       static constexpr std::array<std::string_view, 2> variant_names{"FollowText", "Points"};
//   };
//
// `variants` are the tags in alternative order; `variant_names` name the
// alternatives in messages ("unit variant BulletSize::FollowText"). Part of
// the record descriptions: include json/record.hpp.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "json/codecs.hpp"

namespace velmora::json {

template <class T>
struct adjacent_tagged_traits;

template <class T>
concept described_adjacent = requires { adjacent_tagged_traits<T>::variant_names; };

template <class A>
concept has_payload = requires(A a) { a.value; };

template <class T>
struct adjacent_tagged_codec {
  using traits = adjacent_tagged_traits<T>;
  static constexpr std::size_t count = std::variant_size_v<T>;
  static_assert(std::size(traits::variants) == count, "one tag per alternative");
  static constexpr std::string_view tag_key = "type";
  static constexpr std::string_view value_key = "value";

  static std::string expecting() { return "adjacently tagged enum " + std::string(traits::name); }
  static int find(std::string_view name) {
    for (std::size_t i = 0; i < count; ++i)
      if (traits::variants[i] == name) return static_cast<int>(i);
    return -1;
  }
  static std::string unknown(std::string_view name) {
    return unknown_variant_message(name, std::span<const std::string_view>(traits::variants.data(), count));
  }
  template <std::size_t I>
  static std::string unit_expecting() {
    return "unit variant " + std::string(traits::name) + "::" + std::string(traits::variant_names[I]);
  }
  template <std::size_t I>
  static constexpr bool is_unit() {
    return !has_payload<std::variant_alternative_t<I, T>>;
  }
  static bool is_unit_index(std::size_t idx) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      return ((idx == I && is_unit<I>()) || ...);
    }(std::make_index_sequence<count>{});
  }
  template <std::size_t I>
  static void emplace_unit(T& out) {
    if constexpr (is_unit<I>()) out.template emplace<I>();
  }
  static void emplace_unit_index(std::size_t idx, T& out) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (void)((idx == I ? (emplace_unit<I>(out), true) : false) || ...);
    }(std::make_index_sequence<count>{});
  }

  // ---- writing ----
  template <class Sink>
  static void write(Sink& s, const T& v) {
    s.begin_object();
    s.plain_key(tag_key);
    s.string(traits::variants[v.index()]);
    std::visit(
        [&](const auto& alt) {
          using Alt = std::remove_cvref_t<decltype(alt)>;
          if constexpr (has_payload<Alt>) {
            s.plain_key(value_key);
            codec<decltype(Alt::value)>::write(s, alt.value);
          }
        },
        v);
    s.end_object();
  }

  // ---- payloads ----
  template <std::size_t I>
  static bool payload_text_at(Reader& r, T& out) {
    if constexpr (is_unit<I>()) {
      if (r.peek() != 'n') return r.fail_invalid_type(unit_expecting<I>());
      if (!r.parse_null()) return false;
      out.template emplace<I>();
      return true;
    } else {
      using Alt = std::variant_alternative_t<I, T>;
      Alt alt{};
      if (!codec<decltype(Alt::value)>::read(r, alt.value)) return false;
      out.template emplace<I>(std::move(alt));
      return true;
    }
  }
  static bool payload_text(std::size_t idx, Reader& r, T& out) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      bool ok = true;
      (void)((idx == I ? (ok = payload_text_at<I>(r, out), true) : false) || ...);
      return ok;
    }(std::make_index_sequence<count>{});
  }
  template <std::size_t I>
  static bool payload_content_at(const Content& c, T& out, Error& err) {
    if constexpr (is_unit<I>()) {
      if (!c.is_null()) return content_fail(err, invalid_type_message(c.describe(), unit_expecting<I>()));
      out.template emplace<I>();
      return true;
    } else {
      using Alt = std::variant_alternative_t<I, T>;
      Alt alt{};
      if (!codec<decltype(Alt::value)>::read(c, alt.value, err)) return false;
      out.template emplace<I>(std::move(alt));
      return true;
    }
  }
  static bool payload_content(std::size_t idx, const Content& c, T& out, Error& err) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      bool ok = true;
      (void)((idx == I ? (ok = payload_content_at<I>(c, out, err), true) : false) || ...);
      return ok;
    }(std::make_index_sequence<count>{});
  }

  // ---- from text ----
  static bool read(Reader& r, T& out) {
    int c = r.peek();
    if (c == '{') return read_object(r, out);
    if (c == '[') return read_array(r, out);
    return r.fail_invalid_type(expecting());
  }

  // The value of `type`: a tag string, or an object {"tag":null}.
  static bool read_tag_text(Reader& r, int& idx) {
    return read_unit_variant(r, std::span<const std::string_view>(traits::variants.data(), count), idx);
  }

  static bool read_object(Reader& r, T& out) {
    if (!r.begin_object()) return false;
    bool first = true;
    std::string_view key;
    int idx = -1;
    bool have_payload = false;
    std::optional<Content> early;  // `value` met before `type`
    for (;;) {
      const KeyStatus st = r.next_key(first, key);
      if (st == KeyStatus::failed) return false;
      if (st == KeyStatus::end) break;
      if (key == tag_key) {
        if (idx >= 0) return r.fail_here(duplicate_field_message(tag_key));
        if (!read_tag_text(r, idx)) return false;
        if (early) {
          Error err;
          if (!payload_content(static_cast<std::size_t>(idx), *early, out, err)) return r.fail_with(std::move(err));
          have_payload = true;
        }
        continue;
      }
      if (key == value_key) {
        if (have_payload || early) return r.fail_here(duplicate_field_message(value_key));
        if (idx >= 0) {
          if (!payload_text(static_cast<std::size_t>(idx), r, out)) {
            r.fix_position();
            return false;
          }
          have_payload = true;
        } else {
          early.emplace();
          if (!r.read_content(*early)) return false;
        }
        continue;
      }
      if (!r.skip_value()) return false;
    }
    if (idx < 0) return r.fail_here(missing_field_message(tag_key));
    if (!have_payload) {
      if (!is_unit_index(static_cast<std::size_t>(idx))) return r.fail_here(missing_field_message(value_key));
      emplace_unit_index(static_cast<std::size_t>(idx), out);
    }
    return true;
  }

  static bool read_array(Reader& r, T& out) {
    if (!r.begin_array()) return false;
    bool first = true;
    int st = r.next_element(first);
    if (st < 0) return false;
    if (st == 0) return r.fail_here(invalid_length_message(0, expecting()));
    if (r.peek() != '"') return r.fail_invalid_type("variant identifier");
    std::string_view name;
    if (!r.read_string_view(name)) return false;
    int idx = find(name);
    if (idx < 0) return r.fail_here(unknown(name));
    st = r.next_element(first);
    if (st < 0) return false;
    if (st == 0) return r.fail_here(invalid_length_message(1, expecting()));
    if (!payload_text(static_cast<std::size_t>(idx), r, out)) {
      r.fix_position();
      return false;
    }
    return r.end_fixed_array();
  }

  // ---- from a parsed value ----
  // The value of `type`: a tag string, or an object with one member named
  // by the tag whose value is a unit value.
  static int tag_object_form(const Content& c, Error& err, bool owned) {
    int idx = -1;
    if (!read_unit_variant(c, std::span<const std::string_view>(traits::variants.data(), count), idx, err, owned))
      return -1;
    return idx;
  }
  // The first element of the array form: a tag string or a variant index.
  static int tag_array_form(const Content& c, Error& err) {
    using Kind = Content::Kind;
    if (c.kind() == Kind::string) {
      int idx = find(c.as_string());
      if (idx < 0) content_fail(err, unknown(c.as_string()));
      return idx;
    }
    if (c.kind() == Kind::unsigned_integer) {
      if (c.as_unsigned() < count) return static_cast<int>(c.as_unsigned());
      std::string expected = "variant index 0 <= i < ";
      append_u64(expected, count);
      content_fail(err, invalid_value_message(found_unsigned(c.as_unsigned()), expected));
      return -1;
    }
    content_fail(err, invalid_type_message(c.describe(), "variant identifier"));
    return -1;
  }

  // Owned through a mutable reference, borrowed through a const one (the
  // payload itself is always read borrowed).
  static bool read(const Content& c, T& out, Error& err) { return read_content(c, out, err, false); }
  static bool read(Content& c, T& out, Error& err) { return read_content(c, out, err, true); }
  static bool read_content(const Content& c, T& out, Error& err, bool owned) {
    using Kind = Content::Kind;
    if (c.kind() == Kind::object) {
      int idx = -1;
      bool have_payload = false;
      const Content* early = nullptr;
      for (const ContentMember& m : c.as_object()) {
        if (m.key == tag_key) {
          if (idx >= 0) return content_fail(err, duplicate_field_message(tag_key));
          idx = tag_object_form(m.value, err, owned);
          if (idx < 0) return false;
          if (early) {
            if (!payload_content(static_cast<std::size_t>(idx), *early, out, err)) return false;
            have_payload = true;
          }
        } else if (m.key == value_key) {
          if (have_payload || early) return content_fail(err, duplicate_field_message(value_key));
          if (idx >= 0) {
            if (!payload_content(static_cast<std::size_t>(idx), m.value, out, err)) return false;
            have_payload = true;
          } else {
            early = &m.value;
          }
        }
      }
      if (idx < 0) return content_fail(err, missing_field_message(tag_key));
      if (!have_payload) {
        if (!is_unit_index(static_cast<std::size_t>(idx))) return content_fail(err, missing_field_message(value_key));
        emplace_unit_index(static_cast<std::size_t>(idx), out);
      }
      return true;
    }
    if (c.kind() == Kind::array) {
      const auto& items = c.as_array();
      if (items.empty()) return content_fail(err, invalid_length_message(0, expecting()));
      int idx = tag_array_form(items[0], err);
      if (idx < 0) return false;
      if (items.size() < 2) return content_fail(err, invalid_length_message(1, expecting()));
      if (!payload_content(static_cast<std::size_t>(idx), items[1], out, err)) return false;
      if (items.size() > 2) return content_fail(err, invalid_length_message(items.size(), elements_in_sequence(2)));
      return true;
    }
    return content_fail(err, invalid_type_message(c.describe(), expecting()));
  }
};

template <class T>
  requires described_adjacent<T>
struct codec<T> : adjacent_tagged_codec<T> {};

}  // namespace velmora::json
