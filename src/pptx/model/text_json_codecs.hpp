#pragma once
// Value forms of the text model that the generic record description
// (json/record.hpp) does not cover, written as description codecs so that the
// records holding them keep one declaration for every JSON flavour:
//
//   unit_enum_codec<E>        a payload-less enumeration (the engine's codec:
//                             the name as a string, or an object
//                             {"name":null}; owned parsed values also accept
//                             {"name":{}}), reading parsed values as owned or
//                             borrowed as a ContentReadingScope may override.
//   adjacent_tagged_codec<T>  a std::variant written {"type":"tag","value":..}
//                             (an alternative with a `value` member carries a
//                             payload; an empty alternative is a unit variant
//                             written with `type` alone), read from an object
//                             whose `value` may precede `type`, or from a
//                             two-element array [tag, payload].
//
// Parsed values (buffered content) are read in one of two ways: owned (the
// reader took the value over, as for shape text inside a shape-tree node) or
// borrowed (the value stays with an untagged alternative that may try another
// form, as for table cells). The two accept the same forms except that an
// owned value also takes an empty object where a unit value (null) is
// expected. The JSON engine reads owned content through a mutable reference
// and borrowed content through a const one, and these codecs follow that;
// a ContentReadingScope overrides it for the reads it encloses.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "json/record.hpp"

namespace velmora::pptx::model {

enum class ContentReading : std::uint8_t { owned, borrowed };

namespace detail {
// -1: follow the engine (mutable content is owned, const content borrowed);
// otherwise the ContentReading chosen by the innermost scope.
inline thread_local int content_reading_override = -1;
}  // namespace detail

// Whether a parsed value reached through a mutable (true) or const (false)
// reference is read as owned.
inline bool owned_reading(bool mutable_content) {
    const int way = detail::content_reading_override;
    if (way < 0) return mutable_content;
    return way == static_cast<int>(ContentReading::owned);
}

// Reads parsed values in the given way until the scope ends (nests; restores
// the previous choice on exit).
class ContentReadingScope {
public:
    explicit ContentReadingScope(ContentReading way) : previous_(detail::content_reading_override) {
        detail::content_reading_override = static_cast<int>(way);
    }
    ~ContentReadingScope() { detail::content_reading_override = previous_; }
    ContentReadingScope(const ContentReadingScope&) = delete;
    ContentReadingScope& operator=(const ContentReadingScope&) = delete;

private:
    int previous_;
};

// Reads parsed values as owned or borrowed the way the engine does, unless a
// ContentReadingScope says otherwise.
struct ownership_by_scope {
    static bool owned(bool mutable_content) { return owned_reading(mutable_content); }
};

// Names of a payload-less enumeration, in declaration order (the enumerators
// are 0, 1, ...).
template <class E>
struct unit_enum_names;

template <class E>
struct unit_enum_codec : json::unit_variant_codec<E, unit_enum_names<E>::names, ownership_by_scope> {};

// Names of an adjacently tagged union: `name` for messages, `variants` (the
// tags, in alternative order) and `unit_variant_names` (the message names of
// the alternatives, e.g. "FollowText").
template <class T>
struct adjacent_tagged_traits;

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
        return json::unknown_variant_message(name, std::span<const std::string_view>(traits::variants.data(), count));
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
            ((idx == I ? (emplace_unit<I>(out), true) : false) || ...);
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
                if constexpr (has_payload<std::remove_cvref_t<decltype(alt)>>) {
                    s.plain_key(value_key);
                    json::write_value(s, alt.value);
                }
            },
            v);
        s.end_object();
    }

    // ---- payloads ----
    template <std::size_t I>
    static bool payload_text_at(json::Reader& r, T& out) {
        if constexpr (is_unit<I>()) {
            if (r.peek() != 'n') return r.fail_invalid_type(unit_expecting<I>());
            if (!r.parse_null()) return false;
            out.template emplace<I>();
            return true;
        } else {
            std::variant_alternative_t<I, T> alt{};
            if (!json::read_value(r, alt.value)) return false;
            out.template emplace<I>(std::move(alt));
            return true;
        }
    }
    static bool payload_text(std::size_t idx, json::Reader& r, T& out) {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            bool ok = true;
            (void)((idx == I ? (ok = payload_text_at<I>(r, out), true) : false) || ...);
            return ok;
        }(std::make_index_sequence<count>{});
    }
    template <std::size_t I>
    static bool payload_content_at(const json::Content& c, T& out, json::Error& err) {
        if constexpr (is_unit<I>()) {
            if (!c.is_null()) return json::content_fail(err, json::invalid_type_message(c.describe(), unit_expecting<I>()));
            out.template emplace<I>();
            return true;
        } else {
            std::variant_alternative_t<I, T> alt{};
            if (!json::read_value(c, alt.value, err)) return false;
            out.template emplace<I>(std::move(alt));
            return true;
        }
    }
    static bool payload_content(std::size_t idx, const json::Content& c, T& out, json::Error& err) {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            bool ok = true;
            (void)((idx == I ? (ok = payload_content_at<I>(c, out, err), true) : false) || ...);
            return ok;
        }(std::make_index_sequence<count>{});
    }

    // ---- from text ----
    static bool read(json::Reader& r, T& out) {
        int c = r.peek();
        if (c == '{') return read_object(r, out);
        if (c == '[') return read_array(r, out);
        return r.fail_invalid_type(expecting());
    }

    // The value of `type`: a tag string, or an object {"tag":null}.
    static bool read_tag_text(json::Reader& r, int& idx) {
        return json::read_unit_variant(r, std::span<const std::string_view>(traits::variants.data(), count), idx);
    }

    static bool read_object(json::Reader& r, T& out) {
        if (!r.begin_object()) return false;
        bool first = true;
        std::string_view key;
        int idx = -1;
        bool have_payload = false;
        std::optional<json::Content> early;  // `value` met before `type`
        for (;;) {
            const json::KeyStatus st = r.next_key(first, key);
            if (st == json::KeyStatus::failed) return false;
            if (st == json::KeyStatus::end) break;
            if (key == tag_key) {
                if (idx >= 0) return r.fail_here(json::duplicate_field_message(tag_key));
                if (!read_tag_text(r, idx)) return false;
                if (early) {
                    json::Error err;
                    if (!payload_content(static_cast<std::size_t>(idx), *early, out, err))
                        return r.fail_with(std::move(err));
                    have_payload = true;
                }
                continue;
            }
            if (key == value_key) {
                if (have_payload || early) return r.fail_here(json::duplicate_field_message(value_key));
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
        if (idx < 0) return r.fail_here(json::missing_field_message(tag_key));
        if (!have_payload) {
            if (!is_unit_index(static_cast<std::size_t>(idx))) return r.fail_here(json::missing_field_message(value_key));
            emplace_unit_index(static_cast<std::size_t>(idx), out);
        }
        return true;
    }

    static bool read_array(json::Reader& r, T& out) {
        if (!r.begin_array()) return false;
        bool first = true;
        int st = r.next_element(first);
        if (st < 0) return false;
        if (st == 0) return r.fail_here(json::invalid_length_message(0, expecting()));
        if (r.peek() != '"') return r.fail_invalid_type("variant identifier");
        std::string_view name;
        if (!r.read_string_view(name)) return false;
        int idx = find(name);
        if (idx < 0) return r.fail_here(unknown(name));
        st = r.next_element(first);
        if (st < 0) return false;
        if (st == 0) return r.fail_here(json::invalid_length_message(1, expecting()));
        if (!payload_text(static_cast<std::size_t>(idx), r, out)) {
            r.fix_position();
            return false;
        }
        return r.end_fixed_array();
    }

    // ---- from a parsed value ----
    // The value of `type`: a tag string, or an object with one member named
    // by the tag whose value is a unit value.
    static int tag_object_form(const json::Content& c, json::Error& err, bool owned) {
        int idx = -1;
        if (!json::read_unit_variant(c, std::span<const std::string_view>(traits::variants.data(), count), idx, err, owned))
            return -1;
        return idx;
    }
    // The first element of the array form: a tag string or a variant index.
    static int tag_array_form(const json::Content& c, json::Error& err) {
        using Kind = json::Content::Kind;
        if (c.kind() == Kind::string) {
            int idx = find(c.as_string());
            if (idx < 0) json::content_fail(err, unknown(c.as_string()));
            return idx;
        }
        if (c.kind() == Kind::unsigned_integer) {
            if (c.as_unsigned() < count) return static_cast<int>(c.as_unsigned());
            std::string expected = "variant index 0 <= i < ";
            json::append_u64(expected, count);
            json::content_fail(err, json::invalid_value_message(json::found_unsigned(c.as_unsigned()), expected));
            return -1;
        }
        json::content_fail(err, json::invalid_type_message(c.describe(), "variant identifier"));
        return -1;
    }

    static bool read(const json::Content& c, T& out, json::Error& err) {
        return read_content(c, out, err, owned_reading(false));
    }
    static bool read(json::Content& c, T& out, json::Error& err) {
        return read_content(c, out, err, owned_reading(true));
    }
    static bool read_content(const json::Content& c, T& out, json::Error& err, bool owned) {
        using Kind = json::Content::Kind;
        if (c.kind() == Kind::object) {
            int idx = -1;
            bool have_payload = false;
            const json::Content* early = nullptr;
            for (const json::ContentMember& m : c.as_object()) {
                if (m.key == tag_key) {
                    if (idx >= 0) return json::content_fail(err, json::duplicate_field_message(tag_key));
                    idx = tag_object_form(m.value, err, owned);
                    if (idx < 0) return false;
                    if (early) {
                        if (!payload_content(static_cast<std::size_t>(idx), *early, out, err)) return false;
                        have_payload = true;
                    }
                } else if (m.key == value_key) {
                    if (have_payload || early) return json::content_fail(err, json::duplicate_field_message(value_key));
                    if (idx >= 0) {
                        if (!payload_content(static_cast<std::size_t>(idx), m.value, out, err)) return false;
                        have_payload = true;
                    } else {
                        early = &m.value;
                    }
                }
            }
            if (idx < 0) return json::content_fail(err, json::missing_field_message(tag_key));
            if (!have_payload) {
                if (!is_unit_index(static_cast<std::size_t>(idx)))
                    return json::content_fail(err, json::missing_field_message(value_key));
                emplace_unit_index(static_cast<std::size_t>(idx), out);
            }
            return true;
        }
        if (c.kind() == Kind::array) {
            const auto& items = c.as_array();
            if (items.empty()) return json::content_fail(err, json::invalid_length_message(0, expecting()));
            int idx = tag_array_form(items[0], err);
            if (idx < 0) return false;
            if (items.size() < 2) return json::content_fail(err, json::invalid_length_message(1, expecting()));
            if (!payload_content(static_cast<std::size_t>(idx), items[1], out, err)) return false;
            if (items.size() > 2)
                return json::content_fail(err, json::invalid_length_message(items.size(), json::elements_in_sequence(2)));
            return true;
        }
        return json::content_fail(err, json::invalid_type_message(c.describe(), expecting()));
    }
};

}  // namespace velmora::pptx::model
