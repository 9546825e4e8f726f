#include "json/error.hpp"

#include <cmath>

#include "json/number.hpp"

namespace velmora::json {

std::string Error::display() const {
  if (line == 0) return message;
  std::string s = message;
  s += " at line ";
  append_u64(s, line);
  s += " column ";
  append_u64(s, column);
  return s;
}

std::string missing_field_message(std::string_view key) {
  std::string s = "missing field `";
  s += key;
  s += '`';
  return s;
}

std::string duplicate_field_message(std::string_view key) {
  std::string s = "duplicate field `";
  s += key;
  s += '`';
  return s;
}

std::string invalid_length_message(std::uint64_t length, std::string_view expected) {
  std::string s = "invalid length ";
  append_u64(s, length);
  s += ", expected ";
  s += expected;
  return s;
}

namespace {

// `a` / `a` or `b` / one of `a`, `b`, `c`
void append_name_list(std::string& s, std::span<const std::string_view> names) {
  if (names.size() == 1) {
    s += '`';
    s += names[0];
    s += '`';
  } else if (names.size() == 2) {
    s += '`';
    s += names[0];
    s += "` or `";
    s += names[1];
    s += '`';
  } else {
    s += "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i) s += ", ";
      s += '`';
      s += names[i];
      s += '`';
    }
  }
}

}  // namespace

std::string unknown_variant_message(std::string_view name, std::span<const std::string_view> variants) {
  std::string s = "unknown variant `";
  s += name;
  s += "`, expected ";
  if (variants.empty()) {
    s += "no variants";
    return s;
  }
  append_name_list(s, variants);
  return s;
}

std::string unknown_field_message(std::string_view key, std::span<const std::string_view> fields) {
  std::string s = "unknown field `";
  s += key;
  if (fields.empty()) {
    s += "`, there are no fields";
    return s;
  }
  s += "`, expected ";
  append_name_list(s, fields);
  return s;
}

std::string invalid_type_message(std::string_view found, std::string_view expected) {
  std::string s = "invalid type: ";
  s += found;
  s += ", expected ";
  s += expected;
  return s;
}

std::string invalid_value_message(std::string_view found, std::string_view expected) {
  std::string s = "invalid value: ";
  s += found;
  s += ", expected ";
  s += expected;
  return s;
}

std::string untagged_message(std::string_view name) {
  std::string s = "data did not match any variant of untagged enum ";
  s += name;
  return s;
}

std::string found_unsigned(std::uint64_t v) {
  std::string s = "integer `";
  append_u64(s, v);
  s += '`';
  return s;
}

std::string found_signed(std::int64_t v) {
  std::string s = "integer `";
  append_i64(s, v);
  s += '`';
  return s;
}

std::string found_float(double v) {
  std::string s = "floating point `";
  if (std::isnan(v)) {
    s += "NaN";
  } else if (std::isinf(v)) {
    s += v < 0 ? "-inf" : "inf";
  } else {
    // Positional digits, with ".0" added to whole numbers.
    std::size_t start = s.size();
    append_repr_double(s, v);
    if (s.find('.', start) == std::string::npos) s += ".0";
  }
  s += '`';
  return s;
}

std::string found_bool(bool v) { return v ? "boolean `true`" : "boolean `false`"; }

std::string found_string(std::string_view v) {
  std::string s = "string ";
  append_debug_quoted(s, v);
  return s;
}

std::string struct_with_elements(std::string_view name, std::size_t n) {
  std::string s = "struct ";
  s += name;
  s += " with ";
  append_u64(s, n);
  s += n == 1 ? " element" : " elements";
  return s;
}

std::string elements_in_sequence(std::size_t n) {
  std::string s;
  append_u64(s, n);
  s += n == 1 ? " element in sequence" : " elements in sequence";
  return s;
}

void append_debug_quoted(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    unsigned c = *p;
    unsigned code = 0;
    bool control = false;
    if (c < 0x20 || c == 0x7f) {
      code = c;
      control = true;
    } else if (c == 0xc2 && p + 1 < end && p[1] >= 0x80 && p[1] <= 0x9f) {
      code = p[1];
      control = true;
    }
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
      ++p;
    } else if (control && c == 0) {
      out += "\\0";
      ++p;
    } else if (control && c == '\n') {
      out += "\\n";
      ++p;
    } else if (control && c == '\r') {
      out += "\\r";
      ++p;
    } else if (control && c == '\t') {
      out += "\\t";
      ++p;
    } else if (control) {
      out += "\\u{";
      if (code >= 16) out.push_back(hex[code >> 4]);
      out.push_back(hex[code & 15]);
      out.push_back('}');
      p += c == 0xc2 ? 2 : 1;
    } else {
      out.push_back(static_cast<char>(c));
      ++p;
    }
  }
  out.push_back('"');
}

Result<double> finite_double(double value, std::string_view what) {
  if (std::isfinite(value)) return value;
  std::string s(what);
  s += " must be a finite number";
  return std::unexpected(Error{ErrorKind::data, std::move(s), 0, 0});
}

}  // namespace velmora::json
