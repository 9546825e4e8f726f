#pragma once
// Saving a deck as PPTX bytes without regenerating the package: the source
// parts that must change are patched and re-serialised, new parts are added,
// parts the deck no longer reaches are dropped, and every other entry is
// copied from the source archive in its stored form.
#include <cstdint>
#include <expected>
#include <string>
#include <unordered_set>
#include <vector>

#include "pptx/base/error.hpp"
#include "pptx/model/package.hpp"
#include "pptx/writer/save_plan.hpp"
#include "pptx/writer/staging.hpp"

namespace velmora::pptx::writer {

// Applies the plan to the source package in one pass. No output is made when
// any step fails, and the source is never changed.
std::expected<std::vector<std::uint8_t>, PackageError> write_pptx(const SourcePackage& source, const SavePlan& plan);

// The package's source parts written back as they were read: unchanged
// entries are copied from the source archive.
std::expected<std::vector<std::uint8_t>, PackageError> package_to_bytes(const model::PptxPackage& package);

// The part names reachable from the package root over the relationships,
// never entering an excluded name; external targets are not followed.
std::unordered_set<std::string> collect_reachable_parts(const model::RelationshipMap& relationships,
                                                        const std::unordered_set<std::string>& excluded);

}  // namespace velmora::pptx::writer
