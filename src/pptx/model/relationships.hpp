#pragma once
// Relationships of the package's parts, keyed by the path of the part that owns
// them ("" for the package's own relationships, "_rels/.rels").
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
namespace velmora::pptx::model {

enum class TargetMode { internal, external };

struct Relationship {
  std::string id;
  std::string relationshipType;
  std::string target;  // as the relationships part writes it
  TargetMode targetMode = TargetMode::internal;
  // Package-relative path of an internal target; absent for external ones.
  std::optional<std::string> resolvedTarget;

  bool operator==(const Relationship&) const = default;
};

// Ordered by the bytes of the source part path (std::string compares as
// unsigned char), which is the order in which the map is written.
using RelationshipMap = std::map<std::string, std::vector<Relationship>, std::less<>>;

}  // namespace velmora::pptx::model

template <>
struct velmora::json::enum_traits<velmora::pptx::model::TargetMode> {
  static constexpr std::array<std::string_view, 2> variants{"internal", "external"};
};

template <>
struct velmora::json::record_traits<velmora::pptx::model::Relationship> {
  using R = velmora::pptx::model::Relationship;
  static constexpr std::string_view name = "Relationship";
  static constexpr auto members = std::tuple{
      json::member("id", &R::id),
      json::member("relationshipType", &R::relationshipType),
      json::member("target", &R::target),
      json::member("targetMode", &R::targetMode),
      json::member("resolvedTarget", &R::resolvedTarget),
  };
};
