#pragma once
// A colour mapping from colour names to theme colour names. It keeps the order
// in which entries were first inserted; setting an existing key replaces its
// value in place.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/record.hpp"
namespace velmora::pptx::model {

struct ColorMap {
  std::vector<std::pair<std::string, std::string>> entries;

  bool empty() const { return entries.empty(); }
  std::size_t size() const { return entries.size(); }

  const std::string* find(std::string_view key) const {
    for (const auto& [k, v] : entries)
      if (k == key) return &v;
    return nullptr;
  }

  void set(std::string key, std::string value) {
    for (auto& [k, v] : entries) {
      if (k == key) {
        v = std::move(value);
        return;
      }
    }
    entries.emplace_back(std::move(key), std::move(value));
  }

  bool operator==(const ColorMap&) const = default;
};

}  // namespace velmora::pptx::model

// JSON form: an object of the entries in map order; on reading a repeated key
// keeps its first position and takes the later value.
template <>
struct velmora::json::codec<velmora::pptx::model::ColorMap>
    : velmora::json::entries_map_codec<velmora::pptx::model::ColorMap, &velmora::pptx::model::ColorMap::entries> {};
