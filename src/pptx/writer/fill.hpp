#pragma once
// Shape fills, gradients and outlines written as DrawingML elements from the
// model; where they go inside a shape's properties is the shape writers'
// business.
#include <expected>
#include <optional>
#include <string_view>

#include "pptx/base/error.hpp"
#include "pptx/model/fill.hpp"
#include "pptx/model/outline.hpp"
#include "pptx/xml/tree.hpp"

namespace velmora::pptx::writer {

// "solidFill", "noFill" or "gradFill"; anything the element cannot express
// fails as WriteFailed naming `part_path`.
std::expected<xml::XmlElement, PackageError> write_fill(const model::ShapeFill& fill, std::string_view prefix,
                                                        std::string_view part_path);

// Absent when a stop's colour gives no colour element.
std::optional<xml::XmlElement> write_gradient_fill(const model::GradientFill& gradient, std::string_view prefix);

// An outline with nothing set is written as "no line".
xml::XmlElement write_outline(const model::ShapeOutline& outline, std::string_view prefix);

}  // namespace velmora::pptx::writer
