#pragma once
// The `limits` dictionary of the open methods: its eleven names and the
// message for any other.
#include <cstdint>
#include <string>
#include <string_view>

#include "pptx/base/limits.hpp"

namespace velmora::python {

// The field a limit name sets, exact and case-sensitive; null for any other.
std::uint64_t* parse_limit_field(pptx::ParseLimits& limits, std::string_view name);
// "unknown parse limit {}" with the name quoted.
std::string unknown_parse_limit_message(std::string_view name);

}  // namespace velmora::python
