#pragma once
// Writing run properties and colours as DrawingML elements, and the integer
// texts of every attribute the slide writers set. New elements are named with
// the caller's DrawingML prefix; existing ones are recognised by local name.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "pptx/model/color.hpp"
#include "pptx/model/text_run.hpp"
#include "pptx/model/theme.hpp"
#include "pptx/writer/staging.hpp"
#include "pptx/xml/tree.hpp"

namespace velmora::pptx::writer {

// A slide's colour context (its theme with the colour map in force), which
// the writers only use to compare colours that differ. It is resolved on
// first use, since resolving it copies the theme and most writes compare no
// such colours; a theme already at hand (or none) is taken as it is.
class ColorContext {
 public:
  ColorContext(const model::Theme* theme) : theme_(theme), resolved_(true) {}
  ColorContext(const model::PptxPackage& package, std::string_view slide_path)
      : package_(&package), slide_path_(slide_path) {}
  ColorContext(const ColorContext&) = delete;

  const model::Theme* theme() const;

 private:
  const model::PptxPackage* package_ = nullptr;
  std::string_view slide_path_;
  mutable std::optional<model::Theme> chain_;
  mutable const model::Theme* theme_ = nullptr;
  mutable bool resolved_ = false;
};

// value × factor rounded to the nearest integer, halves away from zero,
// saturated to the signed 64-bit range; NaN gives 0.
std::int64_t scaled_integer(double value, double factor = 1.0);
// Decimal text: "-" before a negative value, no leading zeros, no plus sign.
std::string format_signed_integer(std::int64_t value);
// format_signed_integer of scaled_integer.
std::string format_scaled(double value, double factor = 1.0);

// Removes every element child whose local name is one of `locals`; text
// children and the order of the rest stay.
void remove_children_named(xml::XmlElement& element, std::initializer_list<std::string_view> locals);

// "srgbClr" for an explicit colour, else "schemeClr" (bg1, bg2, tx1, tx2 for
// the long scheme names) with its transforms; absent when the colour has
// neither an explicit value nor a scheme colour.
std::optional<xml::XmlElement> write_color(const model::ColorValue& color, std::string_view prefix);

// The "rPr" of a run. With an existing element that is not to be rebuilt (or
// that carries a gradient text fill) the model's members are patched onto a
// copy of it, so whatever the model does not describe survives; otherwise the
// element is built from the model alone and is absent when it would be empty.
std::optional<xml::XmlElement> write_run_properties(const model::RunProperties& properties, bool rebuild,
                                                    const xml::XmlElement* existing, const ColorContext& colors,
                                                    std::string_view prefix);

}  // namespace velmora::pptx::writer
