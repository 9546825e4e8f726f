#pragma once
// Writing: a record's members in declaration order under their write rules,
// a tagged enumeration's tag and then its variant's members, and the writing
// entry points over the sinks (text, value tree, its printed form, byte
// budget). A sink that writes keys in byte order (AnswerWriter) gets every
// record's members, flattened ones and the tag included, in the order of
// their keys. Part of the record descriptions: include json/record.hpp.
#include <cstdint>
#include <expected>
#include <string>
#include <tuple>
#include <utility>
#include <variant>

#include "json/description.hpp"
#include "json/error.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

namespace velmora::json {

// A sink whose objects hold their keys in ascending byte order.
template <class Sink>
concept keys_in_byte_order = Sink::keys_in_byte_order;

template <class T>
  requires described_record<T>
struct record_writer {
  using traits = record_traits<T>;

  template <class Sink>
  static void write(Sink& s, const T& v) {
    s.begin_object();
    if constexpr (keys_in_byte_order<Sink>)
      write_members_by_key<detail::leaf_count<T>()>(s, v, [] {});
    else
      write_members(s, v);
    s.end_object();
  }
  // The members alone, without braces (flattened records, tagged variants).
  template <class Sink>
  static void write_members(Sink& s, const T& v) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (write_member<I>(s, v), ...);
    }(std::make_index_sequence<detail::member_count<T>>{});
  }
  // Member I. Its description is a constant here, so its write rule, key and
  // place in the record are folded into the code instead of read at run time.
  template <std::size_t I, class Sink>
  static void write_member(Sink& s, const T& v) {
    static constexpr auto m = detail::member_at<T, I>();
    using D = std::remove_cvref_t<decltype(m)>;
    if constexpr (D::is_flatten) {
      codec<typename D::value_type>::write_members(s, v.*(m.ptr));
    } else {
      if constexpr (m.write != WriteRule::always)
        if (m.skipped(v)) return;
      s.plain_key(m.key);
      D::codec_type::write(s, v.*(m.ptr));
    }
  }
  // The leaves in the byte order of their keys, with `extra` (a tag) written
  // after the first `Before` of them.
  template <std::size_t Before, class Sink, class Extra>
  static void write_members_by_key(Sink& s, const T& v, Extra&& extra) {
    static constexpr auto order = detail::leaves_by_key<T>();
    [&]<std::size_t... N>(std::index_sequence<N...>) {
      (
          [&] {
            if constexpr (N == Before) extra();
            if constexpr (N < order.size()) write_leaf<order[N]>(s, v);
          }(),
          ...);
    }(std::make_index_sequence<order.size() + 1>{});
  }
  template <std::size_t L, class Sink>
  static void write_leaf(Sink& s, const T& v) {
    static constexpr auto place = detail::leaf_places<T>()[L];
    using D = std::remove_cvref_t<decltype(detail::member_at<T, place.member>())>;
    if constexpr (D::is_flatten)
      codec<typename D::value_type>::template write_leaf<place.inner>(s, v.*(detail::member_at<T, place.member>().ptr));
    else
      write_member<place.member>(s, v);
  }
};

template <class T>
  requires described_tagged<T>
struct tagged_writer {
  using traits = tagged_traits<T>;
  using Variant = typename tagged_description<T>::Variant;

  template <class Sink>
  static void write_tag(Sink& s, std::size_t index) {
    s.plain_key(traits::tag);
    s.string(traits::variants[index]);
  }

  template <class Sink>
  static void write(Sink& s, const T& v) {
    const Variant& var = detail::variant_of(v);
    s.begin_object();
    if constexpr (keys_in_byte_order<Sink>) {
      std::visit(
          [&](const auto& alt) {
            using A = std::remove_cvref_t<decltype(alt)>;
            codec<A>::template write_members_by_key<detail::leaves_before<A>(traits::tag)>(
                s, alt, [&] { write_tag(s, var.index()); });
          },
          var);
    } else {
      write_tag(s, var.index());
      std::visit([&](const auto& alt) { codec<std::remove_cvref_t<decltype(alt)>>::write_members(s, alt); }, var);
    }
    s.end_object();
  }
};

// --- Entry points --------------------------------------------------------------------------------

// Any value through its codec, for writers composed by hand.
template <class Sink, class T>
void write_value(Sink& s, const T& v) {
  codec<T>::write(s, v);
}

// Package JSON text, compact, appended to `out`.
template <class T>
void write_json(std::string& out, const T& v) {
  TextWriter w(out);
  codec<T>::write(w, v);
}
template <class T>
std::string to_json(const T& v) {
  std::string out;
  write_json(out, v);
  return out;
}
// The compact snapshot text: byte for byte the package JSON text.
template <class T>
void write_snapshot_json(std::string& out, const T& v) {
  write_json(out, v);
}
// The JSON value tree (objects keyed in byte order).
template <class T>
Value to_json_value(const T& v) {
  ValueBuilder b;
  codec<T>::write(b, v);
  return b.take();
}
// The text to_json_value(v).to_json() gives, written without the tree.
template <class T>
void write_answer_json(std::string& out, const T& v) {
  AnswerWriter w(out);
  codec<T>::write(w, v);
}
template <class T>
std::string to_answer_json(const T& v) {
  std::string out;
  write_answer_json(out, v);
  return out;
}
// Charges the length of the compact text to the budget; "over budget" at the
// first piece that does not fit (the budget then keeps what it had before it).
template <class T>
std::expected<void, Error> measure_json(Budget& budget, const T& v) {
  Measurer m(budget);
  codec<T>::write(m, v);
  return m.result();
}

// The byte length of the compact text, counted without writing it.
template <class T>
std::uint64_t json_length(const T& v) {
  Counter c;
  codec<T>::write(c, v);
  return c.count();
}

}  // namespace velmora::json
