// JSON text form of AnyValue.
#include "crdt/any.hpp"
#include "json/number.hpp"

namespace velmora::crdt {

void write_json_string_escaped(std::string& out, std::string_view text) { json::append_escaped_string(out, text); }

void write_any_json(const AnyValue& value, std::string& out) {
  using K = AnyValue::Kind;
  switch (value.kind()) {
    case K::Null:
    case K::Undefined:
      out += "null";
      break;
    case K::Bool:
      out += value.as_bool() ? "true" : "false";
      break;
    case K::Number:
      json::append_value_double(out, value.as_number());
      break;
    case K::BigInt:
      json::append_i64(out, value.as_bigint());
      break;
    case K::String:
      write_json_string_escaped(out, value.as_string());
      break;
    case K::Buffer: {
      out.push_back('[');
      bool first = true;
      for (unsigned char c : value.as_buffer()) {
        if (!first) out.push_back(',');
        first = false;
        out += std::to_string(c);
      }
      out.push_back(']');
      break;
    }
    case K::Array: {
      out.push_back('[');
      bool first = true;
      for (const auto& v : value.as_array()) {
        if (!first) out.push_back(',');
        first = false;
        write_any_json(v, out);
      }
      out.push_back(']');
      break;
    }
    case K::Map: {
      out.push_back('{');
      bool first = true;
      for (const auto& [k, v] : value.as_map()) {
        if (!first) out.push_back(',');
        first = false;
        write_json_string_escaped(out, k);
        out.push_back(':');
        write_any_json(v, out);
      }
      out.push_back('}');
      break;
    }
  }
}

}  // namespace velmora::crdt
