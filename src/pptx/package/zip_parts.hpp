#pragma once
// Reading a package's ZIP archive into its parts, with the entry-name rules.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "opc/package_part.hpp"

namespace velmora::pptx::package {

// The safety test and duplicate key of an archive entry name: backslashes
// become slashes, empty and "." segments are dropped, and the result is
// lower-cased with the full Unicode mapping. Nothing for a name that is
// absolute, has a drive prefix, climbs with "..", or names nothing.
std::optional<std::string> normalize_zip_entry_path(std::string_view name);
// The same written over `key`, for a caller that reuses one string; false
// when the name is unsafe (`key` then holds nothing of use).
bool normalize_zip_entry_path_into(std::string_view name, std::string& key);

// Every file entry of the archive in central-directory order, or the
// container failure message ("zip entry count exceeds 5000", ...).
std::expected<std::vector<opc::PackagePart>, std::string> read_zip_parts(std::span<const std::uint8_t> bytes);

// The parts of the same read, with their places in the archive and without
// their content, which opc::check_zip_entries checks (see
// opc::read_zip_entries).
std::expected<std::vector<opc::PackagePart>, std::string> read_zip_entries(std::span<const std::uint8_t> bytes);

}  // namespace velmora::pptx::package
