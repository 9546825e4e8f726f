#pragma once
// Declarative record descriptions: each record states its members once, and
// that one description drives every JSON flavour:
//
//   writing  write_json / to_json        package JSON text (= compact snapshot text)
//            to_json_value               JSON value tree (keys in byte order)
//            measure_json                byte-budget measurer (reserve_json_bytes)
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
// Codecs: a codec is a struct with
//   template <class Sink> static void write(Sink&, const T&);
//   static bool read(Reader&, T&);                       // from text
//   static bool read(const Content&, T&, Error&);        // from buffered content
// and optionally `static bool read(Content&, T&, Error&)` that may move out of
// owned content (the text reader's buffered tagged members are owned) and
// `static bool empty(const T&)`. A text reader consumes exactly
// one value and reports failure through the Reader (r.fail_here(...),
// r.fail_invalid_type(...)); a content reader fills the Error's message only
// (no position: the enclosing text container adds it). Values are read into a
// default-constructed target. Specialise json::codec<T> for
// a type whose form is not one of the above (e.g. a wrapper around an
// insertion-ordered entries vector: json::entries_map_codec), or pass one to
// .with_codec<C>(). Untagged alternatives: json::read_untagged.
#include <algorithm>
#include <array>
#include <bitset>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "json/base64.hpp"
#include "json/content.hpp"
#include "json/error.hpp"
#include "json/number.hpp"
#include "json/reader.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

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

// Upper bound of element storage reserved up front for an announced length.
inline constexpr std::size_t max_reserve_bytes = 1048576;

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
    M R::*ptr;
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
            case WriteRule::always: return false;
            case WriteRule::omit_absent:
                if constexpr (is_optional<M>::value) return !v.has_value();
                else return false;
            case WriteRule::omit_empty:
                if constexpr (requires { C::empty(v); }) return C::empty(v);
                else if constexpr (requires { v.empty(); }) return v.empty();
                else return false;
            case WriteRule::omit_when: return omit(v);
        }
        return false;
    }
};

template <class R, class M>
constexpr Member<R, M> member(std::string_view key, M R::*ptr) {
    if (!key_needs_no_escape(key)) throw "record keys must not need escaping";
    return Member<R, M>{key, ptr};
}

template <class R, class M>
struct Flatten {
    using record_type = R;
    using value_type = M;
    static constexpr bool is_flatten = true;
    std::string_view key{};  // unused
    M R::*ptr;
};

template <class R, class M>
constexpr Flatten<R, M> flatten(M R::*ptr) {
    return Flatten<R, M>{{}, ptr};
}

// --- Helpers ----------------------------------------------------------------------------

// Key comparison for short record keys, without a library call.
inline bool same_key(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

inline bool content_fail(Error& err, std::string message) {
    err.kind = ErrorKind::data;
    err.message = std::move(message);
    err.line = 0;
    err.column = 0;
    return false;
}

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
    if constexpr (std::is_same_v<T, std::uint8_t>) return "u8";
    else if constexpr (std::is_same_v<T, std::uint16_t>) return "u16";
    else if constexpr (std::is_same_v<T, std::uint32_t>) return "u32";
    else if constexpr (std::is_same_v<T, std::uint64_t>) return "u64";
    else if constexpr (std::is_same_v<T, std::int8_t>) return "i8";
    else if constexpr (std::is_same_v<T, std::int16_t>) return "i16";
    else if constexpr (std::is_same_v<T, std::int32_t>) return "i32";
    else if constexpr (std::is_same_v<T, std::int64_t>) return "i64";
    else return std::is_signed_v<T> ? "i64" : "u64";
}

template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct codec<T> {
    static constexpr std::string_view expecting = width_word<T>();

    template <class Sink>
    static void write(Sink& s, T v) {
        if constexpr (std::is_signed_v<T>) s.signed_integer(static_cast<std::int64_t>(v));
        else s.unsigned_integer(static_cast<std::uint64_t>(v));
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
            default: message = invalid_type_message(found_float(n.d), expecting); return false;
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
            default: return content_fail(err, invalid_type_message(c.describe(), expecting));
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
            case Content::Kind::unsigned_integer: out = static_cast<double>(c.as_unsigned()); return true;
            case Content::Kind::signed_integer: out = static_cast<double>(c.as_signed()); return true;
            case Content::Kind::number: out = c.as_double(); return true;
            default: return content_fail(err, invalid_type_message(c.describe(), expecting));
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
        if (v) codec<T>::write(s, *v);
        else s.null();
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
        if (v) C::write(s, *v);
        else s.null();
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
            // Short lists are the common case: one first allocation of at least
            // four elements or 64 bytes.
            if (out.capacity() == 0) out.reserve(sizeof(T) >= 16 ? 4 : 64 / sizeof(T));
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
};

// --- Byte strings -----------------------------------------------------------------------

// Written as one Base64 string; read from a Base64 string or an array of
// integers 0..255 (untagged enumeration "Bytes"). A string that is not valid
// Base64 fails with the decoder's message.
struct bytes_codec {
    static constexpr std::string_view name = "Bytes";
    template <class Sink>
    static void write(Sink& s, const std::vector<std::uint8_t>& v) {
        if constexpr (requires { s.charge_value(std::uint64_t{}); }) {
            s.charge_value(base64_encoded_length(v.size()) + 2);
        } else if constexpr (requires { s.value_in_place(std::size_t{}, [](char* p) { return p; }); }) {
            s.value_in_place(base64_encoded_length(v.size()) + 2, [&](char* p) {
                *p++ = '"';
                p = write_base64(p, v);
                *p = '"';
                return p + 1;
            });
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
        s.begin_object();
        for (const auto& [k, v] : m) {
            s.key(k);
            C::write(s, v);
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
struct ordered_map_codec
    : object_map_codec<std::vector<std::pair<std::string, V>>, V, C, InsertionOrderedInsert<V>> {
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

// How buffered content is read: owned when reached through a mutable
// reference (the reader took the value over), borrowed through a const one.
struct ownership_follows_constness {
    static bool owned(bool mutable_content) { return mutable_content; }
};

// The codec of a payload-less enumeration E whose enumerators 0, 1, ... are
// named by `Names` (a std::array of names); `Ownership` may override how
// buffered content is read.
template <class E, const auto& Names, class Ownership = ownership_follows_constness>
struct unit_variant_codec {
    static constexpr std::size_t count = std::size(Names);
    static std::span<const std::string_view> names() { return {Names.data(), count}; }

    template <class Sink>
    static void write(Sink& s, E v) {
        s.string(Names[static_cast<std::size_t>(v)]);
    }
    static bool read(Reader& r, E& out) {
        int i = -1;
        if (!read_unit_variant(r, names(), i)) return false;
        out = static_cast<E>(i);
        return true;
    }
    static bool read(const Content& c, E& out, Error& err) { return read_content(c, out, err, Ownership::owned(false)); }
    static bool read(Content& c, E& out, Error& err) { return read_content(c, out, err, Ownership::owned(true)); }
    static bool read_content(const Content& c, E& out, Error& err, bool owned) {
        int i = -1;
        if (!read_unit_variant(c, names(), i, err, owned)) return false;
        out = static_cast<E>(i);
        return true;
    }
};

template <class E>
    requires described_enum<E>
struct codec<E> : unit_variant_codec<E, enum_traits<E>::variants> {};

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
        ((m[I] = [] {
              constexpr const auto& d = member_at<T, I>();
              if constexpr (std::remove_cvref_t<decltype(d)>::is_flatten) return MissingRule::defaulted;
              else return d.missing;
          }()),
         ...);
    }(std::make_index_sequence<member_count<T>>{});
    return m;
}

}  // namespace detail

template <class T>
    requires described_record<T>
struct record_codec;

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
    using type = record_codec<typename std::remove_cvref_t<decltype(member_at<T, I>())>::value_type>;
};
}  // namespace detail

template <class T>
    requires described_record<T>
struct record_codec {
    using traits = record_traits<T>;
    static constexpr std::size_t count = detail::member_count<T>;
    static constexpr bool flattened = detail::has_flatten<T>();
    static constexpr auto keys = detail::key_table<T>();
    static constexpr auto is_flat = detail::flatten_table<T>();
    static constexpr auto missing = detail::missing_table<T>();
    static constexpr bool deny_unknown = [] {
        if constexpr (requires { traits::deny_unknown; }) return static_cast<bool>(traits::deny_unknown);
        else return false;
    }();
    static_assert(!(deny_unknown && flattened), "a record with flattened members cannot refuse unknown members");
    using Seen = std::bitset<count ? count : 1>;

    // A record with one flattened member whose own record has none: while
    // speculating, that member's keys are read in place (see read_object_members).
    static constexpr std::size_t flat_count = [] {
        std::size_t n = 0;
        for (std::size_t i = 0; i < count; ++i) n += is_flat[i] ? 1 : 0;
        return n;
    }();
    static constexpr std::size_t flat_index = [] {
        for (std::size_t i = 0; i < count; ++i)
            if (is_flat[i]) return i;
        return std::size_t{0};
    }();
    using Flat = typename detail::FlatCodec<T, flat_count == 1, flat_index>::type;
    static constexpr bool direct_flatten = flat_count == 1 && !Flat::flattened;
    using FlatSeen = typename Flat::Seen;
    static auto& flat_member(T& v) { return v.*(detail::member_at<T, flat_index>().ptr); }

    static std::string unknown_field(std::string_view key) {
        return unknown_field_message(key, std::span<const std::string_view>(keys.data(), count));
    }

    // "struct Name", or the record's own `expecting` text when its traits give
    // one (e.g. "struct variant LineSpacing::Percent").
    static std::string expecting() {
        if constexpr (requires { traits::expecting; }) return std::string(traits::expecting);
        else return "struct " + std::string(traits::name);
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
        if constexpr (D::is_flatten) return codec<typename D::value_type>::knows_key(key);
        else return false;
    }

    // ---- writing ----
    template <class Sink>
    static void write(Sink& s, const T& v) {
        s.begin_object();
        write_members(s, v);
        s.end_object();
    }
    // The members alone, without braces (flattened records, tagged variants).
    template <class Sink>
    static void write_members(Sink& s, const T& v) {
        std::apply([&](const auto&... m) { (write_member(s, v, m), ...); }, traits::members);
    }
    template <class Sink, class D>
    static void write_member(Sink& s, const T& v, const D& m) {
        if constexpr (D::is_flatten) {
            codec<typename D::value_type>::write_members(s, v.*(m.ptr));
        } else {
            if (m.skipped(v)) return;
            s.plain_key(m.key);
            D::codec_type::write(s, v.*(m.ptr));
        }
    }

    // ---- reading: dispatch by index ----
    template <std::size_t I>
    static bool read_text_at(Reader& r, T& v) {
        using D = std::remove_cvref_t<decltype(detail::member_at<T, I>())>;
        if constexpr (D::is_flatten) return true;
        else return D::codec_type::read(r, v.*(detail::member_at<T, I>().ptr));
    }
    // C is `const Content` (borrowed: left intact) or `Content` (owned: its
    // strings and lists may be moved out).
    template <std::size_t I, class C>
    static bool read_content_at(C& c, T& v, Error& err) {
        using D = std::remove_cvref_t<decltype(detail::member_at<T, I>())>;
        if constexpr (D::is_flatten) return true;
        else return D::codec_type::read(c, v.*(detail::member_at<T, I>().ptr), err);
    }
    static bool read_text_member(std::size_t idx, Reader& r, T& v) {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            bool ok = true;
            (void)((idx == I ? (ok = read_text_at<I>(r, v), true) : false) || ...);
            return ok;
        }(std::make_index_sequence<count>{});
    }
    template <class C>
    static bool read_content_member(std::size_t idx, C& c, T& v, Error& err) {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            bool ok = true;
            (void)((idx == I ? (ok = read_content_at<I, C>(c, v, err), true) : false) || ...);
            return ok;
        }(std::make_index_sequence<count>{});
    }
    // The first required member that was not seen, in declaration order.
    static int first_missing(const Seen& seen) {
        for (std::size_t i = 0; i < count; ++i)
            if (!seen[i] && missing[i] == MissingRule::required) return static_cast<int>(i);
        return -1;
    }
    // Reads the flattened members from the members set aside.
    template <class P>
    static bool read_flattened(const std::vector<P>& rest, T& v, Error& err) {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            bool ok = true;
            (void)((ok = read_flattened_at<I, P>(rest, v, err)) && ...);
            return ok;
        }(std::make_index_sequence<count>{});
    }
    template <std::size_t I, class P>
    static bool read_flattened_at(const std::vector<P>& rest, T& v, Error& err) {
        using D = std::remove_cvref_t<decltype(detail::member_at<T, I>())>;
        if constexpr (!D::is_flatten) return true;
        else return codec<typename D::value_type>::read_members(rest, v.*(detail::member_at<T, I>().ptr), err);
    }

    // ---- reading from text ----
    static bool read(Reader& r, T& v) {
        int c = r.peek();
        if (c == '{') return read_object(r, v);
        if (c == '[' && !flattened) return read_array(r, v);
        return r.fail_invalid_type(expecting());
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
        Seen seen;
        [[maybe_unused]] Content::Object set_aside;
        [[maybe_unused]] FlatSeen flat_seen;
        [[maybe_unused]] std::size_t flat_hint = 0;
        std::string_view key;
        std::size_t hint = 0;
        for (;;) {
            // Keys usually come in declaration order: the next one is matched
            // in place.
            const bool expect = hint < count && !is_flat[hint];
            const KeyStatus st = r.next_key(first, key, expect ? keys[hint] : std::string_view());
            if (st == KeyStatus::failed) return false;
            if (st == KeyStatus::end) break;
            if (!taken.empty() && key == taken) return r.fail_here(duplicate_field_message(taken));
            int idx = st == KeyStatus::expected ? static_cast<int>(hint) : find(key, hint);
            if (idx < 0) {
                if constexpr (deny_unknown) return r.fail_here(unknown_field(key));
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
                if constexpr (flattened) {
                    if (!knows_key(key)) {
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
            if (seen[i]) return r.fail_here(duplicate_field_message(keys[i]));
            seen[i] = true;
            hint = i + 1;
            if (!read_text_member(i, r, v)) {
                r.fix_position();
                return false;
            }
        }
        if (int m = first_missing(seen); m >= 0) return r.fail_here(missing_field_message(keys[static_cast<std::size_t>(m)]));
        if constexpr (direct_flatten) {
            if (r.speculating()) {
                if (int m = Flat::first_missing(flat_seen); m >= 0)
                    return r.fail_here(missing_field_message(Flat::keys[static_cast<std::size_t>(m)]));
                return true;
            }
        }
        if constexpr (flattened) {
            std::vector<ContentMember*> rest;
            rest.reserve(set_aside.size());
            for (auto& m : set_aside) rest.push_back(&m);
            Error err;
            if (!read_flattened(rest, v, err)) return r.fail_with(std::move(err));
        }
        return true;
    }
    static bool read_array(Reader& r, T& v) {
        if (!r.begin_array()) return false;
        bool first = true;
        bool ended = false;
        bool ok = [&]<std::size_t... I>(std::index_sequence<I...>) {
            return (read_array_at<I>(r, v, first, ended) && ...);
        }(std::make_index_sequence<count>{});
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
            if (missing[I] == MissingRule::defaulted) return true;
            return r.fail_here(invalid_length_message(I, expecting_with_elements()));
        }
        if (!read_text_at<I>(r, v)) {
            r.fix_position();
            return false;
        }
        return true;
    }

    // ---- reading from buffered content ----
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
        if (c.kind() == Content::Kind::array && !flattened) return read_sequence(std::span(c.as_array()), v, err);
        return content_fail(err, invalid_type_message(c.describe(), expecting()));
    }
    // Object form from a list of members (an object's members, or what a
    // tagged enumeration or an outer record left over).
    // P is `const ContentMember*` (borrowed) or `ContentMember*` (owned).
    template <class P>
    static bool read_members(const std::vector<P>& members, T& v, Error& err) {
        Seen seen;
        [[maybe_unused]] std::vector<P> rest;
        std::size_t hint = 0;
        for (P m : members) {
            int idx = find(m->key, hint);
            if (idx < 0) {
                if constexpr (deny_unknown) return content_fail(err, unknown_field(m->key));
                if constexpr (flattened) rest.push_back(m);
                continue;
            }
            auto i = static_cast<std::size_t>(idx);
            if (seen[i]) return content_fail(err, duplicate_field_message(keys[i]));
            seen[i] = true;
            hint = i + 1;
            if (!read_content_member(i, m->value, v, err)) return false;
        }
        if (int m = first_missing(seen); m >= 0)
            return content_fail(err, missing_field_message(keys[static_cast<std::size_t>(m)]));
        if constexpr (flattened) {
            if (!read_flattened(rest, v, err)) return false;
        }
        return true;
    }
    // Array form from buffered elements.
    // E is `const Content` (borrowed) or `Content` (owned).
    template <class E>
    static bool read_sequence(std::span<E> items, T& v, Error& err) {
        if (flattened) return content_fail(err, invalid_type_message(found_sequence, expecting()));
        bool ok = [&]<std::size_t... I>(std::index_sequence<I...>) {
            return (read_sequence_at<I, E>(items, v, err) && ...);
        }(std::make_index_sequence<count>{});
        if (!ok) return false;
        if (items.size() > count) return content_fail(err, invalid_length_message(items.size(), elements_in_sequence(count)));
        return true;
    }
    template <std::size_t I, class E>
    static bool read_sequence_at(std::span<E> items, T& v, Error& err) {
        if (I >= items.size()) {
            if (missing[I] == MissingRule::defaulted) return true;
            return content_fail(err, invalid_length_message(I, expecting_with_elements()));
        }
        return read_content_at<I>(items[I], v, err);  // const or owned element
    }
};

template <class T>
    requires described_record<T>
struct codec<T> : record_codec<T> {};

// --- Internally tagged enumerations ----------------------------------------------------------

namespace detail {

template <class T>
constexpr bool has_variant_accessor = requires(T& t) { tagged_traits<T>::as_variant(t); };

template <class T>
auto& variant_of(T& t) {
    if constexpr (has_variant_accessor<T>) return tagged_traits<T>::as_variant(t);
    else return t;
}
template <class T>
const auto& variant_of(const T& t) {
    if constexpr (has_variant_accessor<T>) return tagged_traits<T>::as_variant(t);
    else return t;
}

}  // namespace detail

template <class T>
    requires described_tagged<T>
struct tagged_codec {
    using traits = tagged_traits<T>;
    using Variant = std::remove_cvref_t<decltype(detail::variant_of(std::declval<T&>()))>;
    static constexpr std::size_t count = std::variant_size_v<Variant>;
    static_assert(traits::variants.size() == count, "one variant name per alternative");

    static std::string expecting() { return "internally tagged enum " + std::string(traits::name); }
    static int find(std::string_view name) {
        for (std::size_t i = 0; i < count; ++i)
            if (traits::variants[i] == name) return static_cast<int>(i);
        return -1;
    }
    static std::string unknown(std::string_view name) {
        return unknown_variant_message(name, std::span<const std::string_view>(traits::variants.data(), count));
    }

    template <class Sink>
    static void write(Sink& s, const T& v) {
        const Variant& var = detail::variant_of(v);
        s.begin_object();
        s.plain_key(traits::tag);
        s.string(traits::variants[var.index()]);
        std::visit([&](const auto& alt) { codec<std::remove_cvref_t<decltype(alt)>>::write_members(s, alt); }, var);
        s.end_object();
    }

    // Reads alternative `idx` from buffered members (object form) or elements.
    // P: `const ContentMember*` (borrowed) or `ContentMember*` (owned).
    template <class P>
    static bool read_variant_members(std::size_t idx, const std::vector<P>& rest, T& v, Error& err) {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            bool ok = true;
            (void)((idx == I ? (ok = read_alt_members<I, P>(rest, v, err), true) : false) || ...);
            return ok;
        }(std::make_index_sequence<count>{});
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
        }(std::make_index_sequence<count>{});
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
    // buffered content) a variant index.
    static int tag_from_content(const Content& c, Error& err) {
        if (c.kind() == Content::Kind::string) {
            int i = find(c.as_string());
            if (i < 0) content_fail(err, unknown(c.as_string()));
            return i;
        }
        if (c.kind() == Content::Kind::unsigned_integer) {
            if (c.as_unsigned() < count) return static_cast<int>(c.as_unsigned());
            std::string expected = "variant index 0 <= i < ";
            append_u64(expected, count);
            content_fail(err, invalid_value_message(found_unsigned(c.as_unsigned()), expected));
            return -1;
        }
        content_fail(err, invalid_type_message(c.describe(), "variant identifier"));
        return -1;
    }

    // Whether any alternative reads a member named `key`; the others are
    // ignored by every alternative and need not be buffered.
    static bool any_knows(std::string_view key) {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            // An alternative that refuses unknown members must see them all.
            return ((codec<std::variant_alternative_t<I, Variant>>::deny_unknown ||
                     codec<std::variant_alternative_t<I, Variant>>::knows_key(key)) ||
                    ...);
        }(std::make_index_sequence<count>{});
    }

    // ---- from text ----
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
        const int idx = find(name);
        if (idx < 0) return false;
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            bool ok = true;
            (void)((idx == static_cast<int>(I) ? (ok = read_alt_text<I>(r, v), true) : false) || ...);
            return ok;
        }(std::make_index_sequence<count>{});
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
                    idx = find(name);
                    if (idx < 0) return r.fail_here(unknown(name));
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
            if (!read_variant_members(static_cast<std::size_t>(idx), refs, v, err)) return r.fail_unpositioned(std::move(err));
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
            int idx = find(name);
            if (idx < 0) return r.fail_here(unknown(name));
            Content::Array rest;
            for (;;) {
                st = r.next_element(first);
                if (st < 0) return false;
                if (st == 0) break;
                rest.emplace_back();
                if (!r.read_content(rest.back())) return false;
            }
            Error err;
            if (!read_variant_sequence(static_cast<std::size_t>(idx), std::span<Content>(rest), v, err))
                return r.fail_unpositioned(std::move(err));
            return true;
        }
        return r.fail_invalid_type(expecting());
    }

    // ---- from buffered content ----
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
        return content_fail(err, invalid_type_message(c.describe(), expecting()));
    }
};

template <class T>
    requires(described_tagged<T> && !described_record<T>)
struct codec<T> : tagged_codec<T> {};

// --- Untagged alternatives -------------------------------------------------------------------

// Tries each alternative (a callable bool(const Content&, T&)) in order on the
// same buffered value; the first that reads wins and earlier failures are
// dropped. None: "data did not match any variant of untagged enum {name}".
template <class T, class... Alternatives>
bool read_untagged(const Content& c, T& out, Error& err, std::string_view name, Alternatives&&... alternatives) {
    bool matched = false;
    (void)((matched = [&] {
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

// Any value through its codec, for writers and readers composed by hand.
template <class Sink, class T>
void write_value(Sink& s, const T& v) {
    codec<T>::write(s, v);
}
template <class T>
bool read_value(Reader& r, T& out) {
    return codec<T>::read(r, out);
}
template <class T>
bool read_value(const Content& c, T& out, Error& err) {
    return codec<T>::read(c, out, err);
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
// Charges the length of the compact text to the budget; "over budget" at the
// first piece that does not fit (the budget then keeps what it had before it).
template <class T>
std::expected<void, Error> measure_json(Budget& budget, const T& v) {
    Measurer m(budget);
    codec<T>::write(m, v);
    return m.result();
}

// Reads a whole text: one value, then only whitespace.
template <class T>
Result<T> parse_json(std::string_view text) {
    Reader r(text);
    T v{};
    if (!codec<T>::read(r, v) || !r.finish()) return std::unexpected(r.take_error());
    return v;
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
