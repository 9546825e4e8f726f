#pragma once
// The reading limits of an open, by name: the eleven names a host may set
// and the refusal of any other.
#include <cstdint>
#include <string_view>

#include "pptx/base/limits.hpp"
#include "presentation/error.hpp"

namespace velmora::presentation {

using ParseLimits = pptx::ParseLimits;

// Sets the limit a name (exact and case-sensitive) names; InvalidValue
// "unknown parse limit {}" with the name quoted for any other.
Result<void> set_parse_limit(ParseLimits& limits, std::string_view name, std::uint64_t value);

}  // namespace velmora::presentation
