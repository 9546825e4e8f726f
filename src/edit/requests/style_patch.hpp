#pragma once
// The run formatting a text edit applies: each member set changes that
// attribute, each member left unset leaves it as it is. Read leniently
// (unknown keys skipped).
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "json/record.hpp"

namespace velmora::edit {

struct TextStylePatch {
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<double> fontSizePt;
  std::optional<std::string> color;
  std::optional<std::string> fontFamily;
  std::optional<std::string> underline;
  std::optional<double> spacingPt;
  std::optional<double> baselinePct;
  bool operator==(const TextStylePatch&) const = default;
};

}  // namespace velmora::edit

// bold to underline always written (null when unset); spacingPt and
// baselinePct only when set.
template <>
struct velmora::json::record_traits<velmora::edit::TextStylePatch> {
  using R = velmora::edit::TextStylePatch;
  static constexpr std::string_view name = "TextStylePatch";
  static constexpr auto members = std::tuple{
      json::member("bold", &R::bold),
      json::member("italic", &R::italic),
      json::member("fontSizePt", &R::fontSizePt),
      json::member("color", &R::color),
      json::member("fontFamily", &R::fontFamily),
      json::member("underline", &R::underline),
      json::member("spacingPt", &R::spacingPt).omit_absent(),
      json::member("baselinePct", &R::baselinePct).omit_absent(),
  };
};
