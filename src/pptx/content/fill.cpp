// Fills, gradient stops, picture fills and outlines.
#include <algorithm>
#include <cmath>
#include <compare>

#include "pptx/content/readers.hpp"

namespace velmora::pptx::content {

namespace {

constexpr std::string_view kSvgExtensionUri = "{96dac541-7b7a-43d3-8b79-37d633b846f1}";

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// "r:embed", or else the first attribute whose local name is "embed".
const xml::XmlName* embed_id(const xml::XmlElement& element) {
  if (const xml::XmlName* v = xml::attribute(element, "r:embed")) return v;
  return xml::attribute_by_local_name(element, "embed");
}

const xml::XmlName* svg_embed_id(const xml::XmlElement& blip) {
  const xml::XmlElement* ext_lst = xml::child_by_local_name(blip, "extLst");
  if (!ext_lst) return nullptr;
  for (const xml::XmlNode& node : ext_lst->children) {
    const xml::XmlElement* ext = node.element();
    if (!ext || xml::local_name(ext->name) != "ext") continue;
    const xml::XmlName* uri = xml::attribute(*ext, "uri");
    if (!uri || !equals_ignoring_ascii_case(*uri, kSvgExtensionUri)) continue;
    if (const xml::XmlElement* svg = xml::child_by_local_name(*ext, "svgBlip")) return embed_id(*svg);
  }
  return nullptr;
}

bool usable_id(const RelationshipList& relationships, std::string_view id) {
  for (const model::Relationship& r : relationships)
    if (r.id == id) return r.resolvedTarget.has_value();
  return false;
}

double read_tile_scale(const xml::XmlElement& tile, std::string_view name) {
  const xml::XmlName* v = xml::attribute(tile, name);
  if (!v) return 1.0;
  auto parsed = parse_number(trim_white_space(*v));
  if (!parsed) return 1.0;
  const double scale = *parsed / 100000.0;
  if (!std::isfinite(scale) || scale <= 0 || scale > 100) return 1.0;
  return scale;
}

}  // namespace

bool is_fill_element(std::string_view qualified_name) {
  const std::string_view local = xml::local_name(qualified_name);
  return local_is(local, "noFill") || local_is(local, "solidFill") || local_is(local, "gradFill") ||
         local_is(local, "blipFill") || local_is(local, "pattFill") || local_is(local, "grpFill");
}

std::optional<model::ShapeFill> read_fill(const xml::XmlElement& element) {
  const std::string_view local = xml::local_name(element.name);
  if (local_is(local, "noFill")) return model::ShapeFill{"none", std::nullopt, std::nullopt};
  if (local_is(local, "solidFill")) return model::ShapeFill{"solid", first_child_color(element), std::nullopt};
  if (local_is(local, "gradFill")) return read_gradient_fill(element.children);
  if (local_is(local, "blipFill")) return model::ShapeFill{"picture", std::nullopt, std::nullopt};
  if (local_is(local, "grpFill")) return model::ShapeFill{"group", std::nullopt, std::nullopt};
  return std::nullopt;
}

std::optional<model::ShapeFill> first_child_fill(const xml::XmlElement* element) {
  if (!element) return std::nullopt;
  for (const xml::XmlNode& node : element->children) {
    const xml::XmlElement* e = node.element();
    if (!e) continue;
    if (auto fill = read_fill(*e)) return fill;
  }
  return std::nullopt;
}

std::optional<model::PictureFill> first_child_picture_fill(const xml::XmlElement* element,
                                                           const RelationshipList& relationships) {
  if (!element) return std::nullopt;
  for (const xml::XmlNode& node : element->children) {
    const xml::XmlElement* e = node.element();
    if (e && is_fill_element(e->name)) return read_blip_fill(*e, relationships);
  }
  return std::nullopt;
}

model::ShapeFill read_gradient_fill(std::span<const xml::XmlNode> children) {
  model::GradientFill gradient;
  gradient.type = "linear";
  if (const xml::XmlElement* path = xml::child_by_local_name_in(children, "path")) {
    if (const xml::XmlName* kind = xml::attribute(*path, "path")) {
      gradient.type = *kind == "circle" ? "radial" : *kind == "rect" ? "rectangular" : "path";
    }
  }
  if (const xml::XmlElement* lin = xml::child_by_local_name_in(children, "lin")) {
    if (auto ang = attr_finite(lin, "ang")) gradient.angle = *ang / 60000.0;
  }
  if (const xml::XmlElement* gs_lst = xml::child_by_local_name_in(children, "gsLst")) {
    const auto is_stop = [](const xml::XmlNode& node) {
      const xml::XmlElement* e = node.element();
      return e && xml::local_name(e->name) == "gs";
    };
    gradient.stops.reserve(
        static_cast<std::size_t>(std::count_if(gs_lst->children.begin(), gs_lst->children.end(), is_stop)));
    for (const xml::XmlNode& node : gs_lst->children)
      if (is_stop(node)) append_gradient_stop(*node.element(), gradient.stops);
  }
  return model::ShapeFill{"gradient", std::nullopt, std::move(gradient)};
}

void append_gradient_stop(const xml::XmlElement& gs, std::vector<model::GradientStop>& stops) {
  auto pos = attr_finite(&gs, "pos");
  if (!pos || *pos < 0 || *pos > 100000) return;
  const xml::XmlElement* color = first_color_child(gs);
  if (!color) return;
  model::GradientStop& stop = stops.emplace_back();
  stop.position = *pos;
  read_color_into(*color, stop.color);
}

std::optional<model::ColorValue> first_gradient_stop_color(std::span<const xml::XmlNode> children) {
  model::ShapeFill fill = read_gradient_fill(children);
  auto& stops = fill.gradient->stops;
  if (stops.empty()) return std::nullopt;
  std::stable_sort(stops.begin(), stops.end(), [](const model::GradientStop& a, const model::GradientStop& b) {
    return std::strong_order(a.position, b.position) < 0;
  });
  return std::move(stops.front().color);
}

std::optional<std::string> read_blip_embed(const xml::XmlElement& blip, const RelationshipList& relationships) {
  const xml::XmlName* raster = embed_id(blip);
  const xml::XmlName* svg = svg_embed_id(blip);
  if (!raster || raster->empty()) return svg ? std::optional<std::string>(*svg) : std::nullopt;
  if (relationships.empty() || usable_id(relationships, *raster)) return raster->str();
  if (svg && usable_id(relationships, *svg)) return svg->str();
  return raster->str();
}

std::optional<model::PictureFill> read_blip_fill(const xml::XmlElement& element,
                                                 const RelationshipList& relationships) {
  if (xml::local_name(element.name) != "blipFill") return std::nullopt;
  const xml::XmlElement* blip = xml::child_by_local_name(element, "blip");
  if (!blip) return std::nullopt;
  auto id = read_blip_embed(*blip, relationships);
  if (!id) return std::nullopt;
  model::PictureFill fill;
  fill.mediaPartPath = resolved_target_of(relationships, *id);
  fill.relationshipId = std::move(*id);
  fill.crop = read_crop(xml::child_by_local_name(element, "srcRect"));
  fill.fillRect = read_crop(child(xml::child_by_local_name(element, "stretch"), "fillRect"));
  if (const xml::XmlElement* tile = xml::child_by_local_name(element, "tile")) {
    fill.tile = model::PictureTile{read_tile_scale(*tile, "sx"), read_tile_scale(*tile, "sy")};
  }
  return fill;
}

std::optional<std::int32_t> read_crop_edge(const xml::XmlElement& element, std::string_view name) {
  const xml::XmlName* v = xml::attribute(element, name);
  return v ? parse_i32(*v) : std::nullopt;
}

model::PictureCrop read_crop(const xml::XmlElement* element) {
  model::PictureCrop crop;
  if (!element) return crop;
  crop.left = read_crop_edge(*element, "l").value_or(0);
  crop.top = read_crop_edge(*element, "t").value_or(0);
  crop.right = read_crop_edge(*element, "r").value_or(0);
  crop.bottom = read_crop_edge(*element, "b").value_or(0);
  return crop;
}

model::ShapeOutline read_outline(const xml::XmlElement& ln) {
  model::ShapeOutline outline;
  if (xml::child_by_local_name(ln, "noFill")) return outline;
  // Infinite and not-a-number widths are left out: the package JSON has no
  // form for them.
  outline.width = attr_finite(&ln, "w");
  if (const xml::XmlElement* solid = xml::child_by_local_name(ln, "solidFill"))
    outline.color = first_child_color(*solid);
  outline.gradient = read_line_gradient(ln.children);
  outline.style = attr_copy(xml::child_by_local_name(ln, "prstDash"), "val");
  outline.cap = attr_copy(&ln, "cap");
  for (const xml::XmlNode& node : ln.children) {
    const xml::XmlElement* e = node.element();
    if (!e) continue;
    const std::string_view local = xml::local_name(e->name);
    if (local_is(local, "round") || local_is(local, "bevel") || local_is(local, "miter")) {
      outline.join = std::string(local);
      break;
    }
  }
  if (const xml::XmlElement* head = xml::child_by_local_name(ln, "headEnd")) outline.headEnd = read_line_end(*head);
  if (const xml::XmlElement* tail = xml::child_by_local_name(ln, "tailEnd")) outline.tailEnd = read_line_end(*tail);
  return outline;
}

model::LineEnd read_line_end(const xml::XmlElement& element) {
  model::LineEnd end;
  end.type = attr_copy(&element, "type").value_or("none");
  end.width = attr_copy(&element, "w");
  end.length = attr_copy(&element, "len");
  return end;
}

std::optional<model::GradientFill> read_line_gradient(std::span<const xml::XmlNode> children) {
  const xml::XmlElement* grad = xml::child_by_local_name_in(children, "gradFill");
  if (!grad) return std::nullopt;
  model::ShapeFill fill = read_gradient_fill(grad->children);
  if (fill.gradient->stops.empty()) return std::nullopt;
  return std::move(fill.gradient);
}

}  // namespace velmora::pptx::content
