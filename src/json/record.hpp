#pragma once
// Declarative record descriptions: each record states its members once, and
// that one description drives every JSON flavour:
//
//   writing  write_json / to_json        package JSON text (= compact snapshot text)
//            to_json_value               JSON value tree (keys in byte order)
//            measure_json                byte-budget measurer (reserve_json_bytes)
//            json_length                 the compact text's byte count
//   reading  parse_json                  whole text -> record (streaming, no tree)
//            read_value(Reader&, T&)     one value at the reader's position
//            from_content                buffered content: borrowed (const&, left
//                                        intact) or owned (&&, strings moved out)
//
// ---------------------------------------------------------------------------
// Usage guide
// ---------------------------------------------------------------------------
//
//   struct Crop { std::int32_t left = 0, top = 0; };
//   enum class Mode { internal, external };
//   struct Link {
//       std::string id;                    // required
//       Mode mode = Mode::internal;        // payload-less enumeration
//       std::optional<std::string> target; // null when absent, absent when missing
//       std::optional<std::string> note;   // left out when absent
//       std::uint32_t span = 1;            // left out when 1, 1 when missing
//       std::vector<Crop> crops;           // left out when empty, [] when missing
//   };
//
//   template <> struct velmora::json::enum_traits<Mode> {
//       static constexpr std::string_view name = "Mode";
//       static constexpr std::array<std::string_view, 2> variants{"internal", "external"};
//   };
//   template <> struct velmora::json::record_traits<Crop> {
//       static constexpr std::string_view name = "Crop";
//       static constexpr auto members = std::tuple{
//           json::member("left", &Crop::left), json::member("top", &Crop::top)};
//   };
//   template <> struct velmora::json::record_traits<Link> {
//       static constexpr std::string_view name = "Link";
//       static constexpr auto members = std::tuple{
//           json::member("id", &Link::id),
//           json::member("mode", &Link::mode),
//           json::member("target", &Link::target),
//           json::member("note", &Link::note).omit_absent(),
//           json::member("span", &Link::span).omit_if_equal<1u>().defaulted(),
//           json::member("crops", &Link::crops).omit_empty().defaulted(),
//       };
//   };
//
//   std::string out;
//   json::write_json(out, link);          // {"id":"r1","mode":"internal","target":null}
//   auto back = json::parse_json<Link>(out);   // Result<Link>: the record or a json::Error
//
// A record's messages name it "struct {name}" ("struct Link", "struct Link with
// 6 elements"); traits may instead give the whole text as
// `static constexpr std::string_view expecting = "struct variant Spacing::Points";`.
//
// Records skip members they do not know; traits that say
// `static constexpr bool deny_unknown = true;` refuse them instead with
// "unknown field `{}`, expected {}" listing the record's keys (request records).
//
// Traits must be specialised right after the type they describe, before any
// JSON operation on it is named.
//
// Members (json::member(key, &T::m)) are written in declaration order. Write
// rules: always (default; an absent optional is written as null),
// .omit_absent(), .omit_empty(), .omit_if_equal<V>(), .omit_when(fn). Read
// rules for a missing member: required (default for non-optional types:
// "missing field `key`"), optional (default for std::optional: absent; must
// still be present, as null or a value, in the array form), .defaulted() (the
// member keeps the value of a default-constructed record and may be left off
// the end of the array form). .with_codec<C>() gives a member another value
// form (see "Codecs" below).
//
// json::flatten(&T::common) writes the members of a nested record inline, at
// that position, and reads them from the members the record itself does not
// know; the record is then read from an object only.
//
// Value forms chosen by the member's C++ type (json::codec<T>):
//   bool; std::uint8_t/16/32/64, std::int8_t/16/32/64 (width words u8 ... i64);
//   double (package rule, non-finite written as null); float (display rule);
//   std::string; std::optional<T> (null = absent); std::vector<T> (array);
//   std::vector<std::uint8_t> (byte string: Base64, or an array of 0..255);
//   std::map<std::string, V> (key-ordered map, later duplicate wins);
//   std::vector<std::pair<std::string, V>> (insertion-ordered map: a repeated
//   key keeps its first position and takes the later value);
//   enumerations with enum_traits (name string, or {"name":null});
//   records with record_traits; internally tagged enumerations with
//   tagged_traits (see below).
//
// Internally tagged enumerations: a std::variant of records (or a type whose
// tagged_traits give as_variant accessors):
//
//   template <> struct velmora::json::tagged_traits<PathCommand> {
//       static constexpr std::string_view name = "PathCommand";  // messages
//       static constexpr std::string_view tag = "type";
//       static constexpr std::array<std::string_view, 2> variants{"move", "close"};
//   };
//
// written {"type":"move","x":..}; read with the tag anywhere in the object
// (the other members are buffered until the tag is known), as an array with the
// tag first, or, from buffered content, with the variant index as the tag.
//
// Adjacently tagged enumerations ({"type":"tag","value":..}): a std::variant
// with adjacent_tagged_traits (json/adjacent_tagged.hpp).
//
// Codecs: a codec is a struct with
//   template <class Sink> static void write(Sink&, const T&);
//   static bool read(Reader&, T&);                       // from text
//   static bool read(const Content&, T&, Error&);        // from buffered content
// and optionally `static bool read(Content&, T&, Error&)` that may move out of
// owned content (the text reader's buffered tagged members are owned; owned
// and borrowed content: json/record_buffered_reading.hpp) and
// `static bool empty(const T&)`. A text reader consumes exactly one value and
// reports failure through the Reader (r.fail_here(...),
// r.fail_invalid_type(...)); a content reader fills the Error's message only
// (no position: the enclosing text container adds it). Values are read into a
// default-constructed target. Specialise json::codec<T> for a type whose form
// is not one of the above (e.g. a wrapper around an insertion-ordered entries
// vector: json::entries_map_codec), or pass one to .with_codec<C>(). Untagged
// alternatives: json::read_untagged.
//
// The parts, one concern each:
//   json/description.hpp             traits, member descriptors and what a
//                                    description says (keys, rules, messages)
//   json/codecs.hpp                  value forms chosen by a member's type
//   json/adjacent_tagged.hpp         adjacently tagged enumerations
//   json/record_writing.hpp          writing records and tagged enumerations
//   json/record_text_reading.hpp     reading them from JSON text
//   json/record_buffered_reading.hpp reading them from buffered content
// This header brings them together into each record's and tagged
// enumeration's codec.
#include "json/adjacent_tagged.hpp"
#include "json/codecs.hpp"
#include "json/description.hpp"
#include "json/record_buffered_reading.hpp"
#include "json/record_text_reading.hpp"
#include "json/record_writing.hpp"

namespace velmora::json {

template <class T>
  requires described_record<T>
struct record_codec : record_description<T>, record_writer<T>, record_buffered_reader<T>, record_text_reader<T> {
  using record_buffered_reader<T>::read;
  using record_text_reader<T>::read;
};

template <class T>
  requires described_record<T>
struct codec<T> : record_codec<T> {};

template <class T>
  requires described_tagged<T>
struct tagged_codec : tagged_description<T>, tagged_writer<T>, tagged_buffered_reader<T>, tagged_text_reader<T> {
  using tagged_buffered_reader<T>::read;
  using tagged_text_reader<T>::read;
};

template <class T>
  requires(described_tagged<T> && !described_record<T>)
struct codec<T> : tagged_codec<T> {};

}  // namespace velmora::json
