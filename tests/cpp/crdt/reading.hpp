#pragma once
// Test helper: what a document shows, in a canonical text form, nested types
// included, so that two documents can be compared by what they read.
#include <map>
#include <string>
#include <vector>

#include "crdt/crdt.hpp"

namespace velmora::crdt::testing {

inline std::string read_value(const SharedValue& v);

inline std::string read_branch(Branch* b, SharedValue::Kind kind) {
  std::string out;
  switch (kind) {
    case SharedValue::Kind::Map: {
      std::map<std::string, std::string> sorted;
      for (auto& [k, v] : SharedMap(b).entries()) sorted[k] = read_value(v);
      out = "{";
      for (auto& [k, v] : sorted) out += k + "=" + v + ";";
      return out + "}";
    }
    case SharedValue::Kind::Array:
      out = "[";
      for (auto& v : SharedArray(b).to_vector()) out += read_value(v) + ",";
      return out + "]";
    case SharedValue::Kind::Text:
      for (auto& chunk : SharedText(b).to_delta()) {
        out += read_value(chunk.insert);
        if (chunk.attributes) {
          std::map<std::string, std::string> attrs;
          for (auto& [k, v] : *chunk.attributes) attrs[k] = any_to_json(v);
          out += "{";
          for (auto& [k, v] : attrs) out += k + ":" + v + ",";
          out += "}";
        }
        out += "/";
      }
      return "\"" + out + "\"";
    default:
      return "<type>";
  }
}

inline std::string read_value(const SharedValue& v) {
  if (v.kind == SharedValue::Kind::Any) return any_to_json(v.value);
  return v.branch ? read_branch(v.branch, v.kind) : "<type>";
}

struct Root {
  std::string name;
  SharedValue::Kind kind;
};

// The named roots of a document, each read as the given kind (an absent
// root reads as an empty one).
inline std::string read_roots(const Document& doc, const std::vector<Root>& roots) {
  auto r = doc.transact();
  std::string out;
  for (const auto& root : roots) {
    out += root.name + ":";
    if (Branch* b = r->store().get_root(root.name))
      out += read_branch(b, root.kind);
    else
      out += root.kind == SharedValue::Kind::Map ? "{}" : root.kind == SharedValue::Kind::Array ? "[]" : "\"\"";
    out += "|";
  }
  return out;
}

}  // namespace velmora::crdt::testing
