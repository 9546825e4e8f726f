#pragma once
// Relationships of the package's parts, keyed by the path of the part that owns
// them ("" for the package's own relationships, "_rels/.rels").
#include <map>
#include <optional>
#include <string>
#include <vector>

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
