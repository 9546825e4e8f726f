#pragma once
// The colour of the document model, kept the way the deck states it: an
// explicit six-digit value or a theme colour reference, plus the DrawingML
// colour transforms that follow it. Nothing is resolved here; layout turns a
// ColorValue into a concrete colour against the theme.
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "json/record.hpp"

namespace velmora::pptx::model {

struct ColorValue {
  std::optional<std::string> rgb;              // six hex digits, e.g. "FF0000"
  std::optional<std::string> themeColor;       // scheme colour name ("accent1", "phClr", ...)
  std::optional<std::string> themeTint;        // two upper-case hex digits, 0..255 scale
  std::optional<std::string> themeShade;       // encoded like themeTint
  std::optional<bool> autoColor;               // JSON member "auto" (a C++ keyword)
  std::optional<double> luminanceModulation;   // 1.0 = 100 %
  std::optional<double> luminanceOffset;       // 1.0 = 100 %
  std::optional<double> saturationModulation;  // 1.0 = 100 %
  std::optional<double> alpha;                 // 1.0 opaque, 0.0 transparent

  // Member by member; doubles compare as IEEE values (NaN equals nothing,
  // 0.0 equals -0.0), absent equals only absent.
  bool operator==(const ColorValue&) const = default;
};

}  // namespace velmora::pptx::model

// JSON form: the present members in declaration order ({} when none is); in
// the array form the first five positions must be there (null allowed) and the
// four numbers may be left off the end.
template <>
struct velmora::json::record_traits<velmora::pptx::model::ColorValue> {
  using C = velmora::pptx::model::ColorValue;
  static constexpr std::string_view name = "ColorValue";
  static constexpr auto members = std::tuple{
      json::member("rgb", &C::rgb).omit_absent(),
      json::member("themeColor", &C::themeColor).omit_absent(),
      json::member("themeTint", &C::themeTint).omit_absent(),
      json::member("themeShade", &C::themeShade).omit_absent(),
      json::member("auto", &C::autoColor).omit_absent(),
      json::member("luminanceModulation", &C::luminanceModulation).omit_absent().defaulted(),
      json::member("luminanceOffset", &C::luminanceOffset).omit_absent().defaulted(),
      json::member("saturationModulation", &C::saturationModulation).omit_absent().defaulted(),
      json::member("alpha", &C::alpha).omit_absent().defaulted(),
  };
};

namespace velmora::pptx::model {

// True when every number a record carries is finite. Non-finite numbers are
// written as null and would not read back, so edit paths refuse them before
// they are stored. Works for every described record of this model.
namespace detail {
struct FiniteCheck {
  bool finite = true;
  void begin_object() {}
  void end_object() {}
  void begin_array() {}
  void end_array() {}
  void key(std::string_view) {}
  void plain_key(std::string_view) {}
  void null() {}
  void boolean(bool) {}
  void unsigned_integer(std::uint64_t) {}
  void signed_integer(std::int64_t) {}
  void number(double v) {
    if (!std::isfinite(v)) finite = false;
  }
  void string(std::string_view) {}
  void raw_number(std::string_view) {}
  void raw_value(std::string_view) {}
  void charge_value(std::uint64_t) {}
};
}  // namespace detail

template <class T>
bool all_numbers_finite(const T& record) {
  detail::FiniteCheck check;
  json::write_value(check, record);
  return check.finite;
}

}  // namespace velmora::pptx::model
