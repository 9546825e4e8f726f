#include "render/paint.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "pptx/style/color_resolution.hpp"
#include "render/layout_context.hpp"

namespace velmora::render {

namespace {

const model::ShapeStyle* style_of(const model::ShapeNode& node) {
  if (const auto* s = std::get_if<model::Shape>(&node)) return s->style ? &*s->style : nullptr;
  if (const auto* p = std::get_if<model::Picture>(&node)) return p->style ? &*p->style : nullptr;
  return nullptr;
}
const model::Boxed<model::ShapeFill>* fill_of(const model::ShapeNode& node) {
  if (const auto* s = std::get_if<model::Shape>(&node)) return &s->fill;
  if (const auto* p = std::get_if<model::Picture>(&node)) return &p->fill;
  return nullptr;
}
const model::ShapeOutline* outline_of(const model::ShapeNode& node) {
  if (const auto* s = std::get_if<model::Shape>(&node)) return s->outline ? &*s->outline : nullptr;
  if (const auto* p = std::get_if<model::Picture>(&node)) return p->outline ? &*p->outline : nullptr;
  return nullptr;
}
bool paints(const model::ShapeNode* node) {
  return node && (std::holds_alternative<model::Shape>(*node) || std::holds_alternative<model::Picture>(*node));
}

// The base line a line reference gives.
std::optional<model::ShapeOutline> theme_line(const model::Theme& theme, const model::ThemeFormatScheme& scheme,
                                              const model::StyleReference& reference) {
  if (reference.index == 0) return model::ShapeOutline{};
  const std::optional<model::ColorValue> ref_color = pptx::style::resolve_reference_color(reference, &theme);
  const std::size_t at = reference.index - 1;
  if (at < scheme.lines.size() && scheme.lines[at]) {
    model::ShapeOutline line = *scheme.lines[at];
    if (!line.width) line.width = 9525;
    line.color = pptx::style::substitute_placeholder_color(line.color, ref_color);
    if (line.gradient) {
      for (model::GradientStop& stop : line.gradient->stops) {
        if (auto c = pptx::style::substitute_placeholder_color(stop.color, ref_color)) stop.color = std::move(*c);
      }
    }
    return line;
  }
  model::ShapeOutline line;
  line.width = 9525;
  line.color = ref_color;
  return line;
}

}  // namespace

std::optional<model::ShapeFill> resolve_shape_fill(const model::Theme& theme, const model::ThemeFormatScheme& scheme,
                                                   const SourceChain& chain) {
  // A node's own fill (or its switch that turns fills off) wins over its
  // style reference, and either wins over what the nodes after it hold: a
  // shape's style is not hidden by a fill its placeholders set.
  for (const model::ShapeNode* node : chain.nodes) {
    if (!paints(node)) continue;
    const model::ShapeStyle* style = style_of(*node);
    if (style && style->fillDisabled) return model::shape_fill_of_type("none");
    if (const auto* fill = fill_of(*node); fill && *fill) return **fill;
    if (style && style->fill) return pptx::style::resolve_fill_reference(scheme, *style->fill, &theme);
  }
  return std::nullopt;
}

std::optional<model::ShapeOutline> resolve_shape_outline(const model::Theme& theme,
                                                         const model::ThemeFormatScheme& scheme,
                                                         const SourceChain& chain) {
  // The first node with a line reference gives the base; the outlines of
  // that node and of the nodes before it are laid over it, while the nodes
  // after it take no part.
  std::optional<model::ShapeOutline> outline;
  std::size_t end = chain.nodes.size();
  for (std::size_t i = 0; i < chain.nodes.size(); ++i) {
    if (!paints(chain.nodes[i])) continue;
    const model::ShapeStyle* style = style_of(*chain.nodes[i]);
    if (style && style->line) {
      outline = theme_line(theme, scheme, *style->line);
      end = i + 1;
      break;
    }
  }
  for (std::size_t i = end; i-- > 0;) {
    const model::ShapeNode* node = chain.nodes[i];
    if (!paints(node)) continue;
    const model::ShapeStyle* style = style_of(*node);
    if (style && style->lineDisabled) outline = model::ShapeOutline{};
    if (const model::ShapeOutline* own = outline_of(*node)) outline = merge_shape_outline(*own, outline);
  }
  return outline;
}

model::ShapeOutline merge_shape_outline(const model::ShapeOutline& over,
                                        const std::optional<model::ShapeOutline>& base) {
  if (!base) return over;
  model::ShapeOutline out;
  out.width = over.width ? over.width : base->width;
  if (over.color || over.gradient) {
    out.color = over.color;
    out.gradient = over.gradient;
  } else {
    out.color = base->color;
    out.gradient = base->gradient;
  }
  out.style = over.style ? over.style : base->style;
  out.cap = over.cap ? over.cap : base->cap;
  out.join = over.join ? over.join : base->join;
  out.headEnd = over.headEnd ? over.headEnd : base->headEnd;
  out.tailEnd = over.tailEnd ? over.tailEnd : base->tailEnd;
  return out;
}

std::optional<std::string> display_color_text(const std::optional<model::ColorValue>& color,
                                              const model::Theme& theme) {
  if (!color) return std::nullopt;
  std::optional<std::string> text = pptx::style::format_color_with_alpha(*color, &theme);
  if (text && text->size() == 9 && text->ends_with("FF")) text->resize(7);
  return text;
}

std::optional<Paint> convert_gradient_paint(const model::GradientFill& gradient, const model::Theme& theme) {
  GradientPaint paint;
  if (gradient.type == "radial")
    paint.gradient_type = GradientType::radial;
  else if (gradient.type == "rectangular")
    paint.gradient_type = GradientType::rectangular;
  else if (gradient.type == "path")
    paint.gradient_type = GradientType::path;
  for (const model::GradientStop& stop : gradient.stops) {
    std::optional<std::string> color = display_color_text(stop.color, theme);
    if (!color) continue;
    const float position = std::clamp(static_cast<float>(stop.position) / 100000.0f, 0.0f, 1.0f);
    paint.stops.push_back(PaintStop{std::move(*color), position});
  }
  if (paint.stops.empty()) return std::nullopt;
  std::stable_sort(paint.stops.begin(), paint.stops.end(),
                   [](const PaintStop& a, const PaintStop& b) { return a.position < b.position; });
  if (gradient.angle) paint.angle_deg = static_cast<float>(*gradient.angle);
  return paint;
}

std::optional<Paint> fill_paint(const std::optional<model::ShapeFill>& fill, const model::Theme& theme) {
  if (!fill || fill->type == "none") return std::nullopt;
  if (fill->gradient)
    if (std::optional<Paint> paint = convert_gradient_paint(*fill->gradient, theme)) return paint;
  if (std::optional<std::string> color = display_color_text(fill->color, theme)) return SolidPaint{std::move(*color)};
  return std::nullopt;
}

std::optional<StrokeStyle> convert_outline_stroke(const model::ShapeOutline& outline, const model::Theme& theme) {
  StrokeStyle stroke;
  if (std::optional<std::string> color = display_color_text(outline.color, theme)) {
    stroke.color = std::move(*color);
  } else {
    std::optional<Paint> paint = outline.gradient ? convert_gradient_paint(*outline.gradient, theme) : std::nullopt;
    if (!paint) return std::nullopt;
    stroke.color = std::get<GradientPaint>(*paint).stops.front().color;
    stroke.paint = std::move(paint);
  }
  // A width that is absent, negative, or not finite as f64 or as f32 draws
  // one pixel wide.
  stroke.width = 1.0f;
  if (outline.width) {
    const float emu = static_cast<float>(*outline.width);
    if (std::isfinite(emu) && !(emu < 0)) stroke.width = sanitize_px(emu / 9525.0f);
  }
  stroke.dashed = outline.style && *outline.style != "solid";
  stroke.join = outline.join;
  stroke.head_end = convert_line_end(outline.headEnd, stroke.width);
  stroke.tail_end = convert_line_end(outline.tailEnd, stroke.width);
  return stroke;
}

std::optional<StrokeEnd> convert_line_end(const std::optional<model::LineEnd>& end, float stroke_width) {
  if (!end || end->type == "none") return std::nullopt;
  const float w = std::max(stroke_width, 2.6456692f);
  auto factor = [](const std::optional<std::string>& size) {
    if (size == "sm") return 2.0f;
    if (size == "lg") return 5.0f;
    return 3.0f;
  };
  return StrokeEnd{end->type, w * factor(end->width), w * factor(end->length)};
}

std::optional<DropShadow> convert_outer_shadow(const std::optional<model::OuterShadow>& shadow,
                                               const model::Theme& theme, const ShadowPlacement& at) {
  if (!shadow) return std::nullopt;
  std::optional<std::string> color = display_color_text(shadow->color, theme);
  if (!color || (color->size() == 9 && color->ends_with("00"))) return std::nullopt;
  const double theta = static_cast<double>(shadow->direction) / 60000.0 * std::numbers::pi / 180.0;
  const double distance = static_cast<double>(shadow->distance);
  float ox = static_cast<float>(distance * std::cos(theta)) * at.scale_x;
  float oy = static_cast<float>(distance * std::sin(theta)) * at.scale_y;
  if (shadow->rotateWithShape) {
    if (at.flip_h) ox = -ox;
    if (at.flip_v) oy = -oy;
    const float r = at.rotation * (std::numbers::pi_v<float> / 180.0f);
    const float c = std::cos(r), s = std::sin(r);
    const float rx = ox * c - oy * s;
    const float ry = oy * c + ox * s;
    ox = rx;
    oy = ry;
  }
  float sx = static_cast<float>(shadow->scaleX);
  float sy = static_cast<float>(shadow->scaleY);
  if (!std::isfinite(sx)) sx = 1;
  if (!std::isfinite(sy)) sy = 1;
  if (sx == 0 || sy == 0) return std::nullopt;
  const std::string& a = shadow->alignment;
  float ax = at.x + at.w / 2;
  if (a == "l" || a == "tl" || a == "bl") ax = at.x;
  if (a == "r" || a == "tr" || a == "br") ax = at.x + at.w;
  float ay = at.y + at.h;
  if (a == "t" || a == "tl" || a == "tr") ay = at.y;
  if (a == "l" || a == "r" || a == "ctr") ay = at.y + at.h / 2;
  DropShadow out;
  out.color = std::move(*color);
  out.blur = sanitize_px(static_cast<float>(shadow->blurRadius) * (at.scale_x + at.scale_y) * 0.5f);
  out.dx = sanitize_px(ox + (1 - sx) * ax);
  out.dy = sanitize_px(oy + (1 - sy) * ay);
  out.scale_x = sx;
  out.scale_y = sy;
  return out;
}

}  // namespace velmora::render
