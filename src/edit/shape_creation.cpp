#include "edit/shape_creation.hpp"

#include "drawingml/geometry/adjust_values.hpp"
#include "drawingml/geometry/preset_path.hpp"
#include "drawingml/geometry/preset_subpaths.hpp"
#include "edit/inheritance.hpp"
#include "edit/removal.hpp"
#include "edit/schema.hpp"
#include "edit/story.hpp"
#include "edit/text_edits.hpp"

namespace velmora::edit {

namespace {

namespace model = pptx::model;

// The members every new shape record starts with, in record order, up to
// its geometry.
DeckResult<crdt::SharedMap> insert_shape_record(crdt::WriteTransaction& txn, crdt::SharedMap& shapes,
                                                const std::string& shape_id, const std::string& name, const Rect& rect,
                                                const std::string& geometry) {
  crdt::SharedMap record = VELMORA_TRY(deck_result(shapes.insert_new_map(txn, shape_id)));
  VELMORA_TRY(deck_result(record.insert_str(txn, "id", shape_id)));
  VELMORA_TRY(deck_result(record.insert_number(txn, "sourceId", 0)));
  VELMORA_TRY(deck_result(record.insert_str(txn, "kind", "shape")));
  VELMORA_TRY(deck_result(record.insert_str(txn, "name", name)));
  VELMORA_TRY(deck_result(record.insert_number(txn, "x", static_cast<double>(rect.x))));
  VELMORA_TRY(deck_result(record.insert_number(txn, "y", static_cast<double>(rect.y))));
  VELMORA_TRY(deck_result(record.insert_number(txn, "width", static_cast<double>(rect.width))));
  VELMORA_TRY(deck_result(record.insert_number(txn, "height", static_cast<double>(rect.height))));
  VELMORA_TRY(deck_result(record.insert_number(txn, "rotationDeg", 0)));
  VELMORA_TRY(deck_result(record.insert_bool(txn, "flipH", false)));
  VELMORA_TRY(deck_result(record.insert_bool(txn, "flipV", false)));
  VELMORA_TRY(deck_result(record.insert_str(txn, "geometry", geometry)));
  return record;
}

// The record's "textStories" (as given) and "children" (none), stored as list
// values like the records of the source file.
DeckResult<void> write_id_lists(crdt::WriteTransaction& txn, crdt::SharedMap& record, crdt::AnyValue::Array stories) {
  VELMORA_TRY(deck_result(record.insert(txn, "textStories", crdt::AnyValue::array(std::move(stories)))));
  VELMORA_TRY(deck_result(record.insert(txn, "children", crdt::AnyValue::array({}))));
  return {};
}

// The slide's "shapes" array and its length, looked up before anything is
// written.
struct SlideShapes {
  crdt::SharedArray order;
  std::uint32_t index = 0;
};

DeckResult<SlideShapes> slide_shapes(crdt::WriteTransaction& txn, const std::string& slide_id) {
  const crdt::SharedMap slide = VELMORA_TRY(get_slide_map(txn.store(), slide_id));
  crdt::SharedArray order = VELMORA_TRY(get_slide_shapes_array(slide));
  return SlideShapes{order, order.len()};
}

// Writes the keys of the box that change and reports the box before and after.
DeckResult<TransformEdit> place_shape(DeckSession& session, EditOrigin origin, const std::string& slide_id,
                                      const std::string& shape_id,
                                      std::optional<std::pair<std::int64_t, std::int64_t>> at,
                                      std::optional<std::pair<std::int64_t, std::int64_t>> size) {
  auto txn = VELMORA_TRY(deck_result(open_origin_transaction(session, origin)));
  VELMORA_TRY(check_shape_on_slide(txn.store(), slide_id, shape_id));
  crdt::SharedMap record = VELMORA_TRY(get_shape_map(txn.store(), shape_id));
  VELMORA_TRY(resolve_shape_rect(*session.package, txn, slide_id, record));
  const Rect before = VELMORA_TRY(read_shape_rect(record));
  Rect after = before;
  if (at) {
    after.x = at->first;
    after.y = at->second;
    VELMORA_TRY(deck_result(record.insert_number(txn, "x", static_cast<double>(after.x))));
    VELMORA_TRY(deck_result(record.insert_number(txn, "y", static_cast<double>(after.y))));
  }
  if (size) {
    after.width = size->first;
    after.height = size->second;
    VELMORA_TRY(deck_result(record.insert_number(txn, "width", static_cast<double>(after.width))));
    VELMORA_TRY(deck_result(record.insert_number(txn, "height", static_cast<double>(after.height))));
  }
  return TransformEdit{slide_id, shape_id, before, after};
}

}  // namespace

DeckResult<void> check_preset_geometry(std::string_view geometry, const Rect& rect) {
  const double ratio = static_cast<double>(rect.width) / static_cast<double>(rect.height);
  if (drawingml::build_preset_path(geometry, {}, ratio)) return {};
  if (drawingml::build_preset_subpaths(geometry, {}, ratio)) return {};
  return deck_failure(DeckErrorKind::InvalidGeometry, "unsupported preset geometry " + std::string(geometry));
}

DeckResult<ShapeEdit> edit_add_shape(DeckSession& session, EditOrigin origin, const std::string& slide_id,
                                     const std::string& geometry, const Rect& rect,
                                     const std::optional<std::string>& fill, const std::optional<std::string>& name) {
  const std::string shape_name = name.value_or(geometry);
  VELMORA_TRY(check_rect_safe_range(rect));
  VELMORA_TRY(check_xml_text(shape_name));
  VELMORA_TRY(check_preset_geometry(geometry, rect));
  const model::ShapeFill shape_fill = VELMORA_TRY(parse_fill_argument(fill));
  const model::AdjustValueMap adjust = drawingml::default_adjust_values(geometry);
  auto txn = VELMORA_TRY(deck_result(open_origin_transaction(session, origin)));
  crdt::SharedMap shapes = VELMORA_TRY(get_root_map(txn.store(), kShapesRoot));
  const std::string shape_id = new_local_id(session, "shape", &shapes);
  auto [order, index] = VELMORA_TRY(slide_shapes(txn, slide_id));
  crdt::SharedMap record = VELMORA_TRY(insert_shape_record(txn, shapes, shape_id, shape_name, rect, geometry));
  VELMORA_TRY(deck_result(write_adjust_values_json(record, txn, adjust)));
  VELMORA_TRY(deck_result(write_fill_json(record, txn, shape_fill)));
  VELMORA_TRY(write_id_lists(txn, record, {}));
  VELMORA_TRY(deck_result(order.push_back_str(txn, shape_id)));
  return ShapeEdit{slide_id, shape_id, index};
}

DeckResult<ShapeEdit> edit_add_text_box(DeckSession& session, EditOrigin origin, const std::string& slide_id,
                                        const Rect& rect, std::string_view text, const std::optional<std::string>& name,
                                        const TextStyle& style) {
  const std::string shape_name = name.value_or("TextBox");
  VELMORA_TRY(check_rect_safe_range(rect));
  VELMORA_TRY(check_xml_text(shape_name));
  VELMORA_TRY(check_xml_text(text));
  VELMORA_TRY(validate_text_style_patch(style.fontFamily, style.underline, style.color, style.fontSizePt,
                                        style.spacingPt, style.baselinePct));
  auto txn = VELMORA_TRY(deck_result(open_origin_transaction(session, origin)));
  crdt::SharedMap shapes = VELMORA_TRY(get_root_map(txn.store(), kShapesRoot));
  crdt::SharedMap stories = VELMORA_TRY(get_root_map(txn.store(), kStoriesRoot));
  const std::string shape_id = new_local_id(session, "shape", &shapes);
  const std::string story_id = "story:" + shape_id + ":0";
  const std::string paragraph_id = new_local_id(session, "para");
  auto [order, index] = VELMORA_TRY(slide_shapes(txn, slide_id));
  VELMORA_TRY(create_text_story(stories, txn, story_id, paragraph_id, text, style));
  crdt::SharedMap record = VELMORA_TRY(insert_shape_record(txn, shapes, shape_id, shape_name, rect, "rect"));
  VELMORA_TRY(deck_result(write_fill_json(record, txn, model::shape_fill_of_type("none"))));
  VELMORA_TRY(write_id_lists(txn, record, {crdt::AnyValue::string(story_id)}));
  VELMORA_TRY(deck_result(order.push_back_str(txn, shape_id)));
  return ShapeEdit{slide_id, shape_id, index};
}

DeckResult<ShapeEdit> edit_remove_shape(DeckSession& session, EditOrigin origin, const std::string& slide_id,
                                        const std::string& shape_id) {
  const std::uint32_t index = VELMORA_TRY(remove_shape(session, origin, slide_id, shape_id));
  return ShapeEdit{slide_id, shape_id, index};
}

DeckResult<TransformEdit> edit_move_shape(DeckSession& session, EditOrigin origin, const std::string& slide_id,
                                          const std::string& shape_id, std::int64_t x, std::int64_t y) {
  for (std::int64_t v : {x, y}) {
    if (outside_safe_range(v)) {
      return deck_failure(DeckErrorKind::InvalidGeometry,
                          "coordinate " + std::to_string(v) + " exceeds the safe range");
    }
  }
  return place_shape(session, origin, slide_id, shape_id, std::pair{x, y}, std::nullopt);
}

DeckResult<TransformEdit> edit_resize_shape(DeckSession& session, EditOrigin origin, const std::string& slide_id,
                                            const std::string& shape_id, std::int64_t width, std::int64_t height) {
  VELMORA_TRY(check_rect_safe_range(Rect{0, 0, width, height}));
  return place_shape(session, origin, slide_id, shape_id, std::nullopt, std::pair{width, height});
}

}  // namespace velmora::edit
