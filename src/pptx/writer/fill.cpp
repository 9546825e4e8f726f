#include "pptx/writer/fill.hpp"

#include <string>
#include <utility>

#include "pptx/writer/run_properties.hpp"

namespace velmora::pptx::writer {

using xml::XmlElement;

namespace {

XmlElement fill_holding(std::string_view prefix, std::string_view local, XmlElement child) {
  XmlElement e(qualified_name(prefix, local));
  e.children.emplace_back(std::move(child));
  return e;
}

XmlElement line_end(std::string_view prefix, std::string_view local, const model::LineEnd& end) {
  XmlElement e(qualified_name(prefix, local));
  xml::set_attribute(e, "type", end.type);
  if (end.width) xml::set_attribute(e, "w", *end.width);
  if (end.length) xml::set_attribute(e, "len", *end.length);
  return e;
}

}  // namespace

std::optional<XmlElement> write_gradient_fill(const model::GradientFill& gradient, std::string_view prefix) {
  XmlElement stops(qualified_name(prefix, "gsLst"));
  for (const model::GradientStop& stop : gradient.stops) {
    auto color = write_color(stop.color, prefix);
    if (!color) return std::nullopt;
    XmlElement gs = fill_holding(prefix, "gs", std::move(*color));
    xml::set_attribute_owned(gs, "pos", format_scaled(stop.position));
    stops.children.emplace_back(std::move(gs));
  }
  XmlElement shade;
  if (gradient.type == "linear") {
    shade = XmlElement(qualified_name(prefix, "lin"));
    const double angle = gradient.angle.value_or(0.0);
    xml::set_attribute_owned(shade, "ang", format_scaled(angle, 60000));
    xml::set_attribute(shade, "scaled", "1");
  } else {
    shade = XmlElement(qualified_name(prefix, "path"));
    xml::set_attribute(shade, "path",
                       gradient.type == "radial"        ? "circle"
                       : gradient.type == "rectangular" ? "rect"
                                                        : "shape");
  }
  XmlElement grad(qualified_name(prefix, "gradFill"));
  grad.children.emplace_back(std::move(stops));
  grad.children.emplace_back(std::move(shade));
  return grad;
}

std::expected<XmlElement, PackageError> write_fill(const model::ShapeFill& fill, std::string_view prefix,
                                                   std::string_view part_path) {
  auto failed = [&](std::string message) {
    return std::unexpected(PackageError::write_failed(std::string(part_path), std::move(message)));
  };
  if (fill.type == "solid") {
    std::optional<XmlElement> color = fill.color ? write_color(*fill.color, prefix) : std::nullopt;
    if (!color) return failed("solid fill without a serializable color");
    return fill_holding(prefix, "solidFill", std::move(*color));
  }
  if (fill.type == "none") return XmlElement(qualified_name(prefix, "noFill"));
  if (fill.type == "gradient") {
    if (!fill.gradient) return failed("gradient fill without stops");
    auto grad = write_gradient_fill(*fill.gradient, prefix);
    if (!grad) return failed("gradient stop without a color");
    return std::move(*grad);
  }
  return failed("unsupported fill type " + fill.type);
}

XmlElement write_outline(const model::ShapeOutline& outline, std::string_view prefix) {
  XmlElement ln(qualified_name(prefix, "ln"));
  if (outline == model::ShapeOutline{}) {
    ln.children.emplace_back(XmlElement(qualified_name(prefix, "noFill")));
    return ln;
  }
  if (outline.width) xml::set_attribute_owned(ln, "w", format_scaled(*outline.width));
  if (outline.cap) xml::set_attribute(ln, "cap", *outline.cap);
  std::optional<XmlElement> fill;
  if (outline.color)
    if (auto color = write_color(*outline.color, prefix)) fill = fill_holding(prefix, "solidFill", std::move(*color));
  if (!fill && outline.gradient) fill = write_gradient_fill(*outline.gradient, prefix);
  if (fill) ln.children.emplace_back(std::move(*fill));
  if (outline.style)
    ln.children.emplace_back(
        xml::with_attribute(XmlElement(qualified_name(prefix, "prstDash")), "val", *outline.style));
  // The join is an element named after it; only the three names DrawingML
  // knows are written, so a stray text never becomes an element name.
  if (outline.join && (*outline.join == "round" || *outline.join == "bevel" || *outline.join == "miter"))
    ln.children.emplace_back(XmlElement(qualified_name(prefix, *outline.join)));
  if (outline.headEnd) ln.children.emplace_back(line_end(prefix, "headEnd", *outline.headEnd));
  if (outline.tailEnd) ln.children.emplace_back(line_end(prefix, "tailEnd", *outline.tailEnd));
  return ln;
}

}  // namespace velmora::pptx::writer
