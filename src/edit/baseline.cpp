#include "edit/baseline.hpp"

#include <cmath>

#include "drawingml/geometry/adjust_values.hpp"
#include "edit/records.hpp"
#include "edit/schema.hpp"
#include "edit/story.hpp"
#include "json/record.hpp"
#include "pptx/style/color_resolution.hpp"

namespace velmora::edit {

namespace {

namespace model = pptx::model;

// The value as the deck reader gets it back from its stored JSON text. A
// value whose numbers are all finite reads back as itself (numbers are
// written in their shortest exact form, sign of zero included), so it is
// copied instead of written and read.
template <class T>
DeckResult<T> through_json(const T& value) {
  if (model::all_numbers_finite(value)) return value;
  auto parsed = json::parse_json<T>(json::to_json(value));
  if (!parsed) return std::unexpected(json_state_error(parsed.error()));
  return std::move(*parsed);
}

template <class T>
DeckResult<std::optional<T>> through_json(const std::optional<T>& value) {
  if (!value) return std::optional<T>();
  return std::optional<T>(VELMORA_TRY(through_json(*value)));
}

// The graphic as the deck reader gets it back from its stored JSON text,
// taken from the known graphic when that text is the same. Without a known
// graphic, one whose numbers are all finite reads back as itself (see
// through_json).
DeckResult<model::GraphicFrameData> graphic_through_json(const model::GraphicFrameData& graphic,
                                                         const KnownGraphic* known) {
  if (!known && model::all_numbers_finite(graphic)) return graphic;
  const std::string text = json::to_json(graphic);
  if (known && known->value && known->json == text) return *known->value;
  auto parsed = json::parse_json<model::GraphicFrameData>(text);
  if (!parsed) return std::unexpected(json_state_error(parsed.error()));
  return std::move(*parsed);
}

DeckResult<std::int64_t> checked_integer(std::int64_t value, const char* name) {
  if (std::fabs(static_cast<double>(value)) > kMaxIntegerMagnitude) {
    return invalid_deck_state(std::string("invalid integer ") + name);
  }
  return value;
}

DeckResult<void> fill_common(ShapeSnapshot& s, const model::ShapeCommon& common) {
  const model::ShapeTransform& t = common.transform;
  s.sourceId = common.id;
  s.name = common.name;
  s.x = VELMORA_TRY(checked_integer(t.x, "x"));
  s.y = VELMORA_TRY(checked_integer(t.y, "y"));
  s.width = VELMORA_TRY(checked_integer(t.width, "width"));
  s.height = VELMORA_TRY(checked_integer(t.height, "height"));
  s.rotationDeg = std::isfinite(t.rotationDeg) ? t.rotationDeg : 0.0;
  s.flipH = t.flipH;
  s.flipV = t.flipV;
  s.hidden = common.hidden;
  s.placeholder = VELMORA_TRY(through_json(common.placeholder));
  return {};
}

DeckResult<void> fill_paint(ShapeSnapshot& s, const std::optional<model::ShapeFill>& fill,
                            const std::optional<model::ShapeOutline>& outline, const model::Theme& chain) {
  s.fill = VELMORA_TRY(through_json(fill));
  s.outline = VELMORA_TRY(through_json(outline));
  if (s.fill && s.fill->type != "none") s.resolvedFillColor = pptx::style::resolve_color_hex(s.fill->color, &chain);
  if (s.outline) s.resolvedOutlineColor = pptx::style::resolve_color_hex(s.outline->color, &chain);
  return {};
}

}  // namespace

DeckResult<ShapeSnapshot> snapshot_source_shape(const std::string& slide_id, const std::string& index_path,
                                                const model::ShapeNode& shape, const model::Theme& chain,
                                                const KnownGraphic* known) {
  ShapeSnapshot s;
  s.id = source_shape_id(slide_id, index_path);
  if (const auto* p = std::get_if<model::Shape>(&shape.as_variant())) {
    s.kind = ShapeKind::shape;
    s.geometry = p->geometry;
    model::AdjustValueMap values = drawingml::default_adjust_values(p->geometry);
    for (const auto& [name, value] : p->adjustValues) values[name] = value;
    s.adjustValues = VELMORA_TRY(through_json(values));
    VELMORA_TRY(fill_paint(s, p->fill.to_optional(), p->outline.to_optional(), chain));
    if (p->text)
      s.textStories.push_back(story_snapshot_from_paragraphs(shape_story_id(s.id), p->text->paragraphs, chain));
  } else if (const auto* p = std::get_if<model::Picture>(&shape.as_variant())) {
    s.kind = ShapeKind::picture;
    s.geometry = "rect";
    VELMORA_TRY(fill_paint(s, p->fill.to_optional(), p->outline.to_optional(), chain));
    if (!p->effects.empty()) s.blipEffects = VELMORA_TRY(through_json(p->effects));
    s.mediaPartPath = p->mediaPartPath;
  } else if (const auto* g = std::get_if<model::GraphicFrame>(&shape.as_variant())) {
    s.kind = ShapeKind::graphicFrame;
    s.geometry = "rect";
    s.graphic = VELMORA_TRY(graphic_through_json(g->data, known));
    if (const auto* table = std::get_if<model::Table>(&g->data)) {
      for (std::size_t r = 0; r < table->rows.size(); ++r) {
        const auto& cells = table->rows[r].cells;
        for (std::size_t c = 0; c < cells.size(); ++c) {
          s.textStories.push_back(
              story_snapshot_from_paragraphs(cell_story_id(s.id, r, c), cells[c].text.paragraphs, chain));
        }
      }
    }
  } else if (const auto* group = std::get_if<model::GroupShape>(&shape.as_variant())) {
    s.kind = ShapeKind::group;
    s.geometry = "group";
    for (std::size_t k = 0; k < group->children.size(); ++k) {
      s.children.push_back(VELMORA_TRY(
          snapshot_source_shape(slide_id, index_path + "." + std::to_string(k), group->children[k], chain)));
    }
  }
  VELMORA_TRY(fill_common(s, shape.common()));
  return s;
}

}  // namespace velmora::edit
