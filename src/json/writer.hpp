#pragma once
// The writing sinks. Every JSON writer in the engine talks to one of three
// sinks through the same calls, so one record description drives all of them:
//
//   TextWriter  appends compact JSON text to one growing byte buffer (the
//               stored package text and the compact snapshot text are the
//               same bytes);
//   Measurer    writes nothing and charges the byte length of that same text
//               to a Budget through reserve_json_bytes;
//   ValueBuilder (json/value.hpp) builds a Value tree whose objects keep their
//               keys in ascending byte order.
//
// Sink calls: begin_object / key / <value> ... end_object, begin_array /
// <value> ... end_array. Commas are placed by the sink: a key or an array
// element that follows another member or element is preceded by ",".
// Values: null(), boolean(b), unsigned_integer(u), signed_integer(i),
// number(d) (the package double rule; non-finite as null), string(s), and
// raw_number(text) for a number already formatted under another rule.
//
// Example:
//   std::string out;
//   json::TextWriter w(out);
//   w.begin_object(); w.key("x"); w.number(0.5); w.key("ids"); w.begin_array();
//   w.unsigned_integer(1); w.unsigned_integer(2); w.end_array(); w.end_object();
//   // out == R"({"x":0.5,"ids":[1,2]})"
#include <cstdint>
#include <cstring>
#include <expected>
#include <string>
#include <string_view>

#include "json/error.hpp"
#include "json/number.hpp"

namespace velmora::json {

// --- Text -------------------------------------------------------------------

class TextWriter {
public:
    // Appends to `out`; `out` holds exactly the text written so far at every
    // moment (each piece is written in place with one capacity check).
    explicit TextWriter(std::string& out) : out_(&out) {}

    std::string& buffer() { return *out_; }

    void begin_object() { put_open('{'); }
    void end_object() { put_close('}'); }
    void begin_array() { put_open('['); }
    void end_array() { put_close(']'); }
    // Writes the key (escaped) and ':'.
    void key(std::string_view k) {
        put_string(k);
        put_close(':');
        need_comma_ = false;
    }
    // A key known to need no escaping (record keys): writes "key":.
    [[gnu::always_inline]] void plain_key(std::string_view k) {
        const bool comma = need_comma_;
        emit(k.size() + 4, [&](char* p) {
            if (comma) *p++ = ',';
            *p++ = '"';
            std::memcpy(p, k.data(), k.size());
            p += k.size();
            *p++ = '"';
            *p++ = ':';
            return p;
        });
        need_comma_ = false;
    }
    void null() { raw_value("null"); }
    void boolean(bool b) { raw_value(b ? std::string_view("true") : std::string_view("false")); }
    [[gnu::always_inline]] void unsigned_integer(std::uint64_t v) {
        const bool comma = need_comma_;
        emit(24, [&](char* p) {
            if (comma) *p++ = ',';
            return p + format_u64(v, p);
        });
        need_comma_ = true;
    }
    [[gnu::always_inline]] void signed_integer(std::int64_t v) {
        const bool comma = need_comma_;
        emit(24, [&](char* p) {
            if (comma) *p++ = ',';
            return p + format_i64(v, p);
        });
        need_comma_ = true;
    }
    // Package double rule (json/number.hpp): 12700.0, 1e+16, null when not finite.
    [[gnu::always_inline]] void number(double v) {
        const bool comma = need_comma_;
        emit(max_number_chars + 1, [&](char* p) {
            if (comma) *p++ = ',';
            return p + format_model_double(v, p);
        });
        need_comma_ = true;
    }
    void string(std::string_view s) {
        put_string(s);
        need_comma_ = true;
    }
    // A value already in its final JSON form (a number under another rule).
    void raw_number(std::string_view text) { raw_value(text); }
    [[gnu::always_inline]] void raw_value(std::string_view text) {
        const bool comma = need_comma_;
        emit(text.size() + 1, [&](char* p) {
            if (comma) *p++ = ',';
            std::memcpy(p, text.data(), text.size());
            return p + text.size();
        });
        need_comma_ = true;
    }
    // A value appended by `append(std::string&)` in its final form (e.g. a
    // Base64 string written straight into the buffer).
    template <class F>
    void value_with(F&& append) {
        if (need_comma_) out_->push_back(',');
        append(*out_);
        need_comma_ = true;
    }
    // Writing never fails.
    bool ok() const { return true; }

private:
    // Appends at most `max` bytes written by `write(char* at) -> char* end`.
    template <class F>
    [[gnu::always_inline]] void emit(std::size_t max, F&& write) {
        const std::size_t old = out_->size();
#if defined(__cpp_lib_string_resize_and_overwrite)
        out_->resize_and_overwrite(old + max, [&](char* data, std::size_t) {
            return static_cast<std::size_t>(write(data + old) - data);
        });
#else
        out_->resize(old + max);
        out_->resize(static_cast<std::size_t>(write(out_->data() + old) - out_->data()));
#endif
    }
    [[gnu::always_inline]] void put_open(char c) {
        const bool comma = need_comma_;
        emit(2, [&](char* p) {
            if (comma) *p++ = ',';
            *p++ = c;
            return p;
        });
        need_comma_ = false;
    }
    [[gnu::always_inline]] void put_close(char c) {
        out_->push_back(c);
        need_comma_ = true;
    }
    // Separator (when due) and the quoted, escaped string.
    void put_string(std::string_view s);

    std::string* out_;
    bool need_comma_ = false;
};

// --- Byte budget ------------------------------------------------------------

// A budget writer: one signed 64-bit count of remaining bytes, set by its owner.
struct Budget {
    std::int64_t remaining = 0;
};

// Charges n bytes. n = 0 succeeds at once. When fewer than n bytes remain it
// fails with "over budget" (ErrorKind::over_budget) and leaves the count
// unchanged; otherwise it subtracts n.
inline std::expected<void, Error> reserve_json_bytes(Budget& budget, std::uint64_t n) {
    if (n == 0) return {};
    if (budget.remaining < 0 || static_cast<std::uint64_t>(budget.remaining) < n) {
        return std::unexpected(Error{ErrorKind::over_budget, "over budget", 0, 0});
    }
    budget.remaining -= static_cast<std::int64_t>(n);
    return {};
}

// Charges exactly the bytes TextWriter would write, piece by piece, and stops
// at the first piece that does not fit (later calls charge nothing).
class Measurer {
public:
    explicit Measurer(Budget& budget) : budget_(&budget) {}

    void begin_object() { charge(sep() + 1, false); }
    void end_object() { charge(1, true); }
    void begin_array() { charge(sep() + 1, false); }
    void end_array() { charge(1, true); }
    void key(std::string_view k) { charge(sep() + escaped_string_length(k) + 1, false); }
    void null() { charge(sep() + 4, true); }
    void boolean(bool b) { charge(sep() + (b ? 4 : 5), true); }
    void unsigned_integer(std::uint64_t v) { charge(sep() + u64_length(v), true); }
    void signed_integer(std::int64_t v) { charge(sep() + i64_length(v), true); }
    void number(double v) { charge(sep() + model_double_length(v), true); }
    void string(std::string_view s) { charge(sep() + escaped_string_length(s), true); }
    void raw_number(std::string_view text) { charge(sep() + text.size(), true); }
    void raw_value(std::string_view text) { charge(sep() + text.size(), true); }
    void plain_key(std::string_view k) { charge(sep() + k.size() + 3, false); }
    // A value of n bytes that is not built (e.g. a Base64 string, its quotes included).
    void charge_value(std::uint64_t n) { charge(sep() + n, true); }

    bool ok() const { return !failed_; }
    // Success, or the "over budget" error of the first piece that did not fit.
    std::expected<void, Error> result() const {
        if (failed_) return std::unexpected(Error{ErrorKind::over_budget, "over budget", 0, 0});
        return {};
    }

private:
    std::uint64_t sep() const { return need_comma_ ? 1 : 0; }
    // The separator and the piece are charged as two pieces, as the text
    // writer appends them.
    void charge(std::uint64_t n, bool value_done) {
        if (failed_) return;
        std::uint64_t s = sep();
        if (s && !reserve_json_bytes(*budget_, 1)) {
            failed_ = true;
            return;
        }
        if (!reserve_json_bytes(*budget_, n - s)) {
            failed_ = true;
            return;
        }
        need_comma_ = value_done;
    }
    Budget* budget_;
    bool need_comma_ = false;
    bool failed_ = false;
};

}  // namespace velmora::json
