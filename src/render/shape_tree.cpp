#include "render/shape_tree.hpp"

#include <algorithm>
#include <vector>

#include "drawingml/style/paragraph_inheritance.hpp"
#include "pptx/model/shape_search.hpp"
#include "pptx/view/inheritance.hpp"
#include "render/graphic_frame.hpp"
#include "render/leaf_shape.hpp"
#include "render/paint.hpp"
#include "render/paragraph_input.hpp"
#include "render/text_frame.hpp"

namespace velmora::render {

namespace {

constexpr PixelMapping kTopLevel{};

// The position members a box is computed from.
struct Placement {
  std::int64_t x = 0, y = 0, width = 0, height = 0;
  double rotation = 0;
  bool flip_h = false, flip_v = false;
};

Placement placement_of(const model::ShapeTransform& t) {
  return {t.x, t.y, t.width, t.height, t.rotationDeg, t.flipH, t.flipV};
}

ItemBase item_box(const Placement& p, const PixelMapping& m) {
  ItemBase box;
  box.x = sanitize_px(static_cast<float>(p.x) * m.scale_x + m.offset_x);
  box.y = sanitize_px(static_cast<float>(p.y) * m.scale_y + m.offset_y);
  box.w = sanitize_extent(static_cast<float>(p.width) * m.scale_x);
  box.h = sanitize_extent(static_cast<float>(p.height) * m.scale_y);
  box.transform = ItemTransform{static_cast<float>(p.rotation), p.flip_h, p.flip_v};
  return box;
}

// The mapping of a group's children from its child space onto its box.
PixelMapping child_mapping(const model::ShapeTransform& group, const ItemBase& box) {
  const std::int64_t f = group.childWidth.value_or(group.width);
  const std::int64_t h = group.childHeight.value_or(group.height);
  if (f == 0 || h == 0) return kTopLevel;
  PixelMapping m;
  m.scale_x = sanitize_px(box.w / static_cast<float>(f));
  m.scale_y = sanitize_px(box.h / static_cast<float>(h));
  m.offset_x = sanitize_px(box.x - static_cast<float>(group.childX.value_or(0)) * m.scale_x);
  m.offset_y = sanitize_px(box.y - static_cast<float>(group.childY.value_or(0)) * m.scale_y);
  return m;
}

ShadowPlacement shadow_placement(const ItemBase& box, const PixelMapping& m) {
  return {box.x,
          box.y,
          box.w,
          box.h,
          m.scale_x,
          m.scale_y,
          box.transform.rotation_deg,
          box.transform.flip_h,
          box.transform.flip_v};
}

std::map<std::string, float> display_adjust_values(const model::AdjustValueMap& values) {
  std::map<std::string, float> out;
  for (const auto& [name, value] : values) out.emplace(name, static_cast<float>(value));
  return out;
}

double box_ratio(const ItemBase& box) { return static_cast<double>(box.w) / static_cast<double>(box.h); }

const model::ShapeEffects* effects_of(const model::ShapeNode* node) {
  if (!node) return nullptr;
  if (const auto* s = std::get_if<model::Shape>(node)) return s->effects ? &*s->effects : nullptr;
  if (const auto* p = std::get_if<model::Picture>(node)) return p->shapeEffects ? &*p->shapeEffects : nullptr;
  return nullptr;
}

const model::TextBody* text_of(const model::ShapeNode* node) {
  const auto* shape = node ? std::get_if<model::Shape>(node) : nullptr;
  return shape && shape->text ? &*shape->text : nullptr;
}

const model::ColorValue* style_font_color(const model::ShapeNode* node) {
  const auto* shape = node ? std::get_if<model::Shape>(node) : nullptr;
  return shape && shape->style && shape->style->fontColor ? &*shape->style->fontColor : nullptr;
}

drawingml::ParagraphStyleSources style_sources(const LayoutContext& context, const model::ShapeNode* own,
                                               const model::ShapeNode* layout_placeholder,
                                               const model::ShapeNode* master_placeholder,
                                               const std::optional<model::Placeholder>& placeholder) {
  drawingml::ParagraphStyleSources sources;
  sources.presentation_default_levels = context.package.presentation.defaultTextStyle;
  if (context.package.presentation.defaultTextParagraph)
    sources.presentation_default_paragraph = &*context.package.presentation.defaultTextParagraph;
  sources.own_body = text_of(own);
  sources.layout_placeholder_body = text_of(layout_placeholder);
  sources.master_placeholder_body = text_of(master_placeholder);
  sources.master = context.master;
  sources.placeholder = placeholder ? &*placeholder : nullptr;
  sources.style_font_color = style_font_color(own);
  return sources;
}

TextFrame text_frame_of(const ItemBase& box, const PixelMapping& m, std::pair<float, float> inset,
                        std::optional<std::string> story_id) {
  TextFrame frame;
  frame.object_id = box.object_id;
  frame.shape_id = box.shape_id;
  frame.story_id = std::move(story_id);
  frame.x = box.x;
  frame.y = box.y;
  frame.w = box.w;
  frame.h = box.h;
  frame.inset_x = inset.first;
  frame.inset_y = inset.second;
  frame.scale_x = m.scale_x;
  frame.scale_y = m.scale_y;
  frame.transform = box.transform;
  return frame;
}

GraphicFrameInput frame_input(const ItemBase& box, const PixelMapping& m, const model::GraphicFrameData* data,
                              std::span<const pptx::view::StorySnapshot> stories) {
  return GraphicFrameInput{box, m.scale_x, m.scale_y, data, stories};
}

// --- Package-model nodes -------------------------------------------------------------------

std::expected<void, LayoutError> layout_model_shape(LayoutContext& context, const model::ShapeNode& node,
                                                    const model::Shape& shape, ItemBase box, const PixelMapping& m) {
  const SourceChain chain{{&node, nullptr, nullptr}};
  ShapeItem item;
  static_cast<ItemBase&>(item) = box;
  const std::optional<model::ShapeFill> fill = resolve_shape_fill(context.theme, context.format_scheme, chain);
  item.fill = fill_paint(fill, context.theme);
  if (auto outline = resolve_shape_outline(context.theme, context.format_scheme, chain))
    item.stroke = convert_outline_stroke(*outline, context.theme);
  std::optional<model::PictureFill> picture_fill;
  if (fill && fill->type == "picture") picture_fill = shape.pictureFill.to_optional();
  if (shape.effects && (picture_fill || item.fill || item.stroke))
    item.shadow = convert_outer_shadow(shape.effects->outerShadow, context.theme, shadow_placement(box, m));
  auto [path, fallback] = preset_path_or_rect(shape.geometry, shape.adjustValues, box_ratio(box));
  item.path = std::move(path);
  item.geometry_fallback = shape.geometry == "custom" && !shape.paths.empty() ? false : fallback;
  item.geometry = shape.geometry;
  item.adjust_values = display_adjust_values(shape.adjustValues);
  if (auto done = layout_leaf_shape(context, std::move(item), shape.paths, picture_fill); !done) return done;
  if (!shape.text) return {};
  const std::vector<ParagraphInput> paragraphs =
      prepare_paragraph_runs(shape.text->paragraphs, context.slide_number, context.theme);
  drawingml::ParagraphStyleSources sources = style_sources(context, &node, nullptr, nullptr, shape.common.placeholder);
  return layout_text_frame(
      context, text_frame_of(box, m, text_inset_for_geometry(&node, box.w, box.h), "inherited:" + *box.shape_id),
      paragraphs, sources);
}

void layout_model_picture(LayoutContext& context, const model::ShapeNode& node, const model::Picture& picture,
                          ItemBase box, const PixelMapping& m) {
  PictureInput input;
  if (auto outline =
          resolve_shape_outline(context.theme, context.format_scheme, SourceChain{{&node, nullptr, nullptr}}))
    input.stroke = convert_outline_stroke(*outline, context.theme);
  input.geometry = picture_clip_geometry(picture, box.w, box.h);
  if (picture.shapeEffects)
    input.shadow = convert_outer_shadow(picture.shapeEffects->outerShadow, context.theme, shadow_placement(box, m));
  input.base = std::move(box);
  input.media_key = picture.mediaPartPath;
  input.effects = picture.effects;
  input.crop = picture.crop;
  layout_picture(context, std::move(input));
}

// --- Slide snapshots ------------------------------------------------------------------------

// The position of a slide shape: its own when it has a size, else that of the
// first of its sources that has one.
Placement settle_position(const pptx::view::ShapeSnapshot& s, const SourceChain& chain) {
  Placement p{s.x, s.y, s.width, s.height, s.rotationDeg, s.flipH, s.flipV};
  if (s.width >= 1 && s.height >= 1) return p;
  for (std::size_t i = 0; i < chain.nodes.size(); ++i) {
    const model::ShapeNode* node = chain.nodes[i];
    if (!node) continue;
    const model::ShapeTransform& t = node->common().transform;
    if (t.width <= 0 || t.height <= 0) continue;
    p.x = t.x;
    p.y = t.y;
    p.width = t.width;
    p.height = t.height;
    const model::ShapeNode* own = chain.nodes[0];
    if (i > 0 && (!own || pptx::view::is_empty_transform(own->common().transform))) {
      p.rotation = t.rotationDeg;
      p.flip_h = t.flipH;
      p.flip_v = t.flipV;
    }
    break;
  }
  return p;
}

const model::Boxed<model::ShapeFill>* explicit_fill_of(const model::ShapeNode* node) {
  if (!node) return nullptr;
  if (const auto* s = std::get_if<model::Shape>(node)) return s->fill ? &s->fill : nullptr;
  if (const auto* p = std::get_if<model::Picture>(node)) return p->fill ? &p->fill : nullptr;
  return nullptr;
}

bool has_fill_reference(const model::ShapeNode* node) {
  if (!node) return false;
  if (const auto* s = std::get_if<model::Shape>(node)) return s->style && s->style->fill;
  if (const auto* p = std::get_if<model::Picture>(node)) return p->style && p->style->fill;
  return false;
}

const model::ShapeOutline* own_outline_of(const model::ShapeNode* node) {
  if (!node) return nullptr;
  if (const auto* s = std::get_if<model::Shape>(node)) return s->outline ? &*s->outline : nullptr;
  if (const auto* p = std::get_if<model::Picture>(node)) return p->outline ? &*p->outline : nullptr;
  return nullptr;
}

std::expected<void, LayoutError> layout_snapshot_leaf(LayoutContext& context, const pptx::view::ShapeSnapshot& s,
                                                      const SourceChain& chain, ItemBase box, const PixelMapping& m) {
  const model::ShapeNode* own = chain.nodes[0];
  if (s.kind == pptx::view::ShapeKind::graphicFrame) {
    return layout_graphic_frame(context, frame_input(box, m, s.graphic ? &*s.graphic : nullptr, s.textStories));
  }
  // Fill: the deck's own, else the inherited one.
  std::optional<model::ShapeFill> fill = s.fill;
  if (!fill) fill = resolve_shape_fill(context.theme, context.format_scheme, chain);
  std::optional<model::PictureFill> picture_fill;
  if (fill && fill->type == "picture") {
    // The image of the node whose fill won; a style reference met first
    // gives none.
    for (const model::ShapeNode* node : chain.nodes) {
      if (!explicit_fill_of(node)) {
        if (has_fill_reference(node)) break;
        continue;
      }
      if (const auto* shape = std::get_if<model::Shape>(node)) picture_fill = shape->pictureFill.to_optional();
      break;
    }
  }
  const std::optional<Paint> paint = fill_paint(fill, context.theme);
  // Outline: a cleared outline stays cleared; one the deck changed is laid
  // over the inherited one.
  std::optional<model::ShapeOutline> outline = resolve_shape_outline(context.theme, context.format_scheme, chain);
  if (s.outline) {
    const model::ShapeOutline* source_outline = own_outline_of(own);
    const bool as_read = source_outline && *s.outline == *source_outline;
    if (!as_read) outline = *s.outline == model::ShapeOutline{} ? *s.outline : merge_shape_outline(*s.outline, outline);
  }
  std::optional<StrokeStyle> stroke = outline ? convert_outline_stroke(*outline, context.theme) : std::nullopt;
  const model::ShapeEffects* effects = nullptr;
  for (const model::ShapeNode* node : chain.nodes)
    if ((effects = effects_of(node))) break;
  std::optional<DropShadow> shadow;
  const bool is_picture = s.kind == pptx::view::ShapeKind::picture;
  if (effects && (is_picture || picture_fill || paint || stroke))
    shadow = convert_outer_shadow(effects->outerShadow, context.theme, shadow_placement(box, m));

  const auto* own_shape = own ? std::get_if<model::Shape>(own) : nullptr;
  if (is_picture) {
    const auto* own_picture = own ? std::get_if<model::Picture>(own) : nullptr;
    PictureInput input;
    input.base = box;
    if (s.mediaPartPath)
      input.media_key = s.mediaPartPath;
    else if (s.pendingMedia)
      input.media_key = std::string(kPendingMediaPrefix) + s.id;
    input.effects = s.blipEffects;
    if (own_picture) {
      input.crop = own_picture->crop;
      input.geometry = picture_clip_geometry(*own_picture, box.w, box.h);
    }
    input.stroke = std::move(stroke);
    input.shadow = std::move(shadow);
    layout_picture(context, std::move(input));
  } else {
    ShapeItem item;
    static_cast<ItemBase&>(item) = box;
    item.fill = paint;
    item.stroke = std::move(stroke);
    item.shadow = std::move(shadow);
    auto [path, fallback] = preset_path_or_rect(s.geometry, s.adjustValues, box_ratio(box));
    item.path = std::move(path);
    item.geometry_fallback = s.geometry == "custom" && own_shape && !own_shape->paths.empty() ? false : fallback;
    item.geometry = s.geometry;
    item.adjust_values = display_adjust_values(s.adjustValues);
    std::span<const model::CustomGeometryPath> paths;
    if (own_shape) paths = own_shape->paths;
    if (auto done = layout_leaf_shape(context, std::move(item), paths, picture_fill); !done) return done;
  }
  if (s.textStories.empty()) return {};
  const pptx::view::StorySnapshot& story = s.textStories.front();
  const std::vector<ParagraphInput> paragraphs = parse_bullet_json_for_layout(story.paragraphs);
  const drawingml::ParagraphStyleSources sources =
      style_sources(context, own, chain.nodes[1], chain.nodes[2], s.placeholder);
  return layout_text_frame(context, text_frame_of(box, m, text_inset_for_geometry(own, box.w, box.h), story.id),
                           paragraphs, sources);
}

SourceChain chain_of(const LayoutContext& context, const pptx::view::ShapeSnapshot& s) {
  SourceChain chain;
  if (s.sourceId != 0 && context.slide) chain.nodes[0] = model::find_shape_by_id(context.slide->shapes, s.sourceId);
  if (s.placeholder) {
    if (context.layout) chain.nodes[1] = model::find_shape_by_placeholder(context.layout->shapes, *s.placeholder);
    if (context.master) chain.nodes[2] = model::find_shape_by_placeholder(context.master->shapes, *s.placeholder);
  }
  return chain;
}

}  // namespace

std::pair<float, float> text_inset_for_geometry(const model::ShapeNode* node, float w, float h) {
  const auto* shape = node ? std::get_if<model::Shape>(node) : nullptr;
  if (!shape) return {0, 0};
  constexpr float k = 0.29289323f;
  if (shape->geometry == "ellipse") return {w * k * 0.5f, h * k * 0.5f};
  if (shape->geometry == "roundRect" || shape->geometry == "round1Rect" || shape->geometry == "round2SameRect" ||
      shape->geometry == "round2DiagRect") {
    const auto it = shape->adjustValues.find("adj");
    const double adj = it == shape->adjustValues.end() ? 0.16667 : it->second;
    const float a = static_cast<float>(std::clamp(adj, 0.0, 0.5));
    const float d = std::min(w, h) * a * k;
    return {d, d};
  }
  return {0, 0};
}

PictureGeometry picture_clip_geometry(const model::Picture& picture, float w, float h) {
  if (picture.geometry.empty() || picture.geometry == "rect" || h <= 0) return {};
  auto [path, fallback] =
      preset_path_or_rect(picture.geometry, picture.adjustValues, static_cast<double>(w) / static_cast<double>(h));
  PictureGeometry geometry;
  if (!path.empty()) geometry.path = std::move(path);
  geometry.geometry_fallback = fallback;
  return geometry;
}

std::expected<void, LayoutError> layout_inherited_shape_tree(LayoutContext& context, const model::ShapeNode& root,
                                                             std::string root_id, PixelMapping root_mapping) {
  // The groups being walked: their children, the next child, the mapping of
  // their child space and their shape id.
  struct Level {
    const std::vector<model::ShapeNode>* children;
    std::size_t next;
    PixelMapping mapping;
    std::string shape_id;
  };
  std::vector<Level> stack;
  const model::ShapeNode* node = &root;
  std::string shape_id = std::move(root_id);
  PixelMapping mapping = root_mapping;
  for (;;) {
    if (node) {
      if (auto counted = context.count_shape(); !counted) return counted;
      const model::ShapeCommon& common = node->common();
      if (!common.hidden) {
        ItemBase box = item_box(placement_of(common.transform), mapping);
        box.object_id = common.id;
        box.shape_id = shape_id;
        box.name = common.name;
        if (const auto* group = std::get_if<model::GroupShape>(node)) {
          stack.push_back(Level{&group->children, 0, child_mapping(common.transform, box), std::move(shape_id)});
        } else if (const auto* shape = std::get_if<model::Shape>(node)) {
          if (auto done = layout_model_shape(context, *node, *shape, std::move(box), mapping); !done) return done;
        } else if (const auto* picture = std::get_if<model::Picture>(node)) {
          layout_model_picture(context, *node, *picture, std::move(box), mapping);
        } else {
          const auto& frame = std::get<model::GraphicFrame>(*node);
          if (auto done = layout_graphic_frame(context, frame_input(box, mapping, &frame.data, {})); !done) return done;
        }
      }
      node = nullptr;
    }
    if (stack.empty()) return {};
    Level& level = stack.back();
    if (level.next == level.children->size()) {
      stack.pop_back();
      continue;
    }
    const std::size_t index = level.next++;
    node = &(*level.children)[index];
    shape_id = level.shape_id + ":" + std::to_string(index);
    mapping = level.mapping;
  }
}

std::expected<void, LayoutError> layout_slide_shape_tree(LayoutContext& context, const pptx::view::ShapeSnapshot& root,
                                                         PixelMapping root_mapping) {
  struct Level {
    const std::vector<pptx::view::ShapeSnapshot>* children;
    std::size_t next;
    PixelMapping mapping;
  };
  std::vector<Level> stack;
  const pptx::view::ShapeSnapshot* shape = &root;
  PixelMapping mapping = root_mapping;
  for (;;) {
    if (shape) {
      if (auto counted = context.count_shape(); !counted) return counted;
      if (!shape->hidden) {
        const SourceChain chain = chain_of(context, *shape);
        ItemBase box = item_box(settle_position(*shape, chain), mapping);
        box.object_id = shape->sourceId;
        box.shape_id = shape->id;
        box.name = shape->name;
        if (shape->kind == pptx::view::ShapeKind::group) {
          const model::ShapeNode* source_group = nullptr;
          for (const model::ShapeNode* node : chain.nodes) {
            if (node && std::holds_alternative<model::GroupShape>(*node)) {
              source_group = node;
              break;
            }
          }
          const PixelMapping inner = source_group ? child_mapping(source_group->common().transform, box) : mapping;
          stack.push_back(Level{&shape->children, 0, inner});
        } else if (auto done = layout_snapshot_leaf(context, *shape, chain, std::move(box), mapping); !done) {
          return done;
        }
      }
      shape = nullptr;
    }
    if (stack.empty()) return {};
    Level& level = stack.back();
    if (level.next == level.children->size()) {
      stack.pop_back();
      continue;
    }
    shape = &(*level.children)[level.next++];
    mapping = level.mapping;
  }
}

}  // namespace velmora::render
