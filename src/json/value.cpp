#include "json/value.hpp"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>

#include "json/content.hpp"
#include "json/number.hpp"
#include "json/reader.hpp"

namespace velmora::json {

Value::Value(double d) {
  if (std::isfinite(d)) data_ = d;
}

namespace {

template <class O>
inline auto lower_bound_key(O& o, std::string_view key) {
  return std::lower_bound(o.begin(), o.end(), key,
                          [](const ValueMember& m, std::string_view k) { return std::string_view(m.key) < k; });
}

}  // namespace

Value& Value::set(std::string_view key, Value value) {
  if (is_null()) data_ = Object{};
  Object& o = as_object();
  auto it = lower_bound_key(o, key);
  if (it != o.end() && it->key == key) {
    it->value = std::move(value);
    return it->value;
  }
  it = o.insert(it, ValueMember{std::string(key), std::move(value)});
  return it->value;
}

const Value* Value::find(std::string_view key) const {
  if (!is_object()) return nullptr;
  const Object& o = as_object();
  auto it = lower_bound_key(o, key);
  if (it != o.end() && it->key == key) return &it->value;
  return nullptr;
}

Value& Value::push_back(Value value) {
  if (is_null()) data_ = Array{};
  Array& a = as_array();
  a.push_back(std::move(value));
  return a.back();
}

void Value::write_json(std::string& out) const {
  switch (kind()) {
    case Kind::null:
      out += "null";
      break;
    case Kind::boolean:
      out += as_bool() ? "true" : "false";
      break;
    case Kind::unsigned_integer:
      append_u64(out, as_unsigned());
      break;
    case Kind::signed_integer:
      append_i64(out, as_signed());
      break;
    case Kind::number:
      append_answer_double(out, as_double());
      break;
    case Kind::string:
      append_escaped_string(out, as_string());
      break;
    case Kind::array: {
      out.push_back('[');
      bool first = true;
      for (const Value& v : as_array()) {
        if (!first) out.push_back(',');
        first = false;
        v.write_json(out);
      }
      out.push_back(']');
      break;
    }
    case Kind::object: {
      out.push_back('{');
      bool first = true;
      for (const ValueMember& m : as_object()) {
        if (!first) out.push_back(',');
        first = false;
        append_escaped_string(out, m.key);
        out.push_back(':');
        m.value.write_json(out);
      }
      out.push_back('}');
      break;
    }
  }
}

bool operator==(const Value& a, const Value& b) { return a.data_ == b.data_; }

// --- ValueBuilder -------------------------------------------------------------

void ValueBuilder::open(Value v) {
  stack_.push_back(Frame{std::move(v), std::move(pending_key_)});
  pending_key_.clear();
}

void ValueBuilder::close() {
  Frame f = std::move(stack_.back());
  stack_.pop_back();
  pending_key_ = std::move(f.key);
  put(std::move(f.value));
}

void ValueBuilder::put(Value v) {
  if (stack_.empty()) {
    root_ = std::move(v);
    return;
  }
  Value& top = stack_.back().value;
  if (top.is_object()) {
    top.set(pending_key_, std::move(v));
    pending_key_.clear();
  } else {
    top.push_back(std::move(v));
  }
}

void ValueBuilder::raw_number(std::string_view text) {
  if (text == "null") {
    put(Value());
    return;
  }
  double d = 0;
  std::from_chars(text.data(), text.data() + text.size(), d);
  put(Value(d));
}

void ValueBuilder::raw_value(std::string_view text) {
  auto content = parse_content(text);
  put(content ? value_from_content(*content) : Value());
}

// --- AnswerWriter -------------------------------------------------------------

// As ValueBuilder reads it back: "null", or the double the text denotes.
void AnswerWriter::raw_number(std::string_view text) {
  if (text == "null") {
    null();
    return;
  }
  double d = 0;
  std::from_chars(text.data(), text.data() + text.size(), d);
  number(d);
}

// As ValueBuilder reads it back: its value tree, or null when it is not JSON.
void AnswerWriter::raw_value(std::string_view text) {
  auto content = parse_content(text);
  if (!content) {
    null();
    return;
  }
  TextWriter::raw_value(value_from_content(*content).to_json());
}

#ifndef NDEBUG
void AnswerWriter::follows(std::string_view k) {
  assert(!last_keys_.empty());
  std::optional<std::string>& last = last_keys_.back();
  assert(!last || std::string_view(*last) < k);
  last = std::string(k);
}
#endif

Value value_from_content(const Content& c) {
  switch (c.kind()) {
    case Content::Kind::null:
      return Value();
    case Content::Kind::boolean:
      return Value(c.as_bool());
    case Content::Kind::unsigned_integer:
      return Value(c.as_unsigned());
    case Content::Kind::signed_integer:
      return Value(c.as_signed());
    case Content::Kind::number:
      return Value(c.as_double());
    case Content::Kind::string:
      return Value(c.as_string());
    case Content::Kind::array: {
      Value v = Value::array();
      v.as_array().reserve(c.as_array().size());
      for (const Content& e : c.as_array()) v.push_back(value_from_content(e));
      return v;
    }
    case Content::Kind::object: {
      Value v = Value::object();
      for (const ContentMember& m : c.as_object()) v.set(m.key, value_from_content(m.value));
      return v;
    }
  }
  return Value();
}

}  // namespace velmora::json
