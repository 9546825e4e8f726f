#include "json/codecs.hpp"

namespace velmora::json {

namespace {

int find_name(std::span<const std::string_view> names, std::string_view name) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  return -1;
}

}  // namespace

bool read_unit_variant(Reader& r, std::span<const std::string_view> names, int& index) {
  int c = r.peek();
  std::string_view name;
  if (c == '"') {
    if (!r.read_string_view(name)) return false;
    index = find_name(names, name);
    if (index < 0) return r.fail_here(unknown_variant_message(name, names));
    return true;
  }
  if (c == '{') {
    if (!r.begin_object()) return false;
    if (r.peek() == '}') return r.fail_syntax("expected value");
    bool first = true;
    if (r.next_key(first, name) == KeyStatus::failed) return false;
    index = find_name(names, name);
    if (index < 0) return r.fail_here(unknown_variant_message(name, names));
    if (r.peek() != 'n') return r.fail_invalid_type("unit");
    if (!r.parse_null()) return false;
    c = r.peek();
    if (c == '}') {
      r.advance();
      r.leave();
      return true;
    }
    if (c == -1) return r.fail_eof("EOF while parsing an object");
    return r.fail_syntax("expected value");
  }
  if (c == -1) return r.fail_eof("EOF while parsing a value");
  return r.fail_syntax("expected value");
}

bool read_unit_variant(const Content& c, std::span<const std::string_view> names, int& index, Error& err, bool owned) {
  if (c.kind() == Content::Kind::string) {
    index = find_name(names, c.as_string());
    if (index < 0) return content_fail(err, unknown_variant_message(c.as_string(), names));
    return true;
  }
  if (c.kind() == Content::Kind::object) {
    const auto& members = c.as_object();
    if (members.size() != 1) return content_fail(err, invalid_value_message(found_map, "map with a single key"));
    index = find_name(names, members[0].key);
    if (index < 0) return content_fail(err, unknown_variant_message(members[0].key, names));
    const Content& unit = members[0].value;
    const bool empty_object = owned && unit.kind() == Content::Kind::object && unit.as_object().empty();
    if (!unit.is_null() && !empty_object) return content_fail(err, invalid_type_message(unit.describe(), "unit"));
    return true;
  }
  return content_fail(err, invalid_type_message(c.describe(), "string or map"));
}

}  // namespace velmora::json
