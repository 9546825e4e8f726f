#include "edit/shape_edits.hpp"

#include <algorithm>
#include <cmath>

#include "edit/inheritance.hpp"
#include "edit/reader.hpp"
#include "edit/schema.hpp"
#include "edit/story.hpp"
#include "json/hex.hpp"
#include "json/number.hpp"
#include "pptx/style/color_resolution.hpp"

namespace velmora::edit {

namespace {

namespace model = pptx::model;

std::unexpected<DeckError> geometry_error(std::string text) {
  return deck_failure(DeckErrorKind::InvalidGeometry, std::move(text));
}

std::unexpected<DeckError> adjustment_error(std::string text) {
  return deck_failure(DeckErrorKind::InvalidAdjustment, std::move(text));
}

std::unexpected<DeckError> coordinate_error(std::int64_t v) {
  return geometry_error("coordinate " + std::to_string(v) + " exceeds the safe range");
}

// "adj", or "adj" and 1 to 32 without sign or leading zero.
bool accepted_guide_name(std::string_view name) {
  if (name.substr(0, 3) != "adj") return false;
  const std::string_view digits = name.substr(3);
  if (digits.empty()) return true;
  if (digits.size() > 2 || digits.front() == '0') return false;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  int number = 0;
  for (char c : digits) number = number * 10 + (c - '0');
  return number <= 32;
}

// Opens the edit's transaction and finds the shape among the slide's
// top-level shapes.
struct ShapeEditFrame {
  crdt::WriteTransaction txn;
  crdt::SharedMap record;
};

DeckResult<ShapeEditFrame> open_shape_edit(DeckSession& session, EditOrigin origin, const std::string& slide_id,
                                           const std::string& shape_id) {
  auto txn = VELMORA_TRY(deck_result(open_origin_transaction(session, origin)));
  VELMORA_TRY(check_shape_on_slide(txn.store(), slide_id, shape_id));
  crdt::SharedMap record = VELMORA_TRY(get_shape_map(txn.store(), shape_id));
  return ShapeEditFrame{std::move(txn), record};
}

}  // namespace

DeckResult<void> check_rect_safe_range(const Rect& rect) {
  if (outside_safe_range(rect.x)) return coordinate_error(rect.x);
  if (outside_safe_range(rect.y)) return coordinate_error(rect.y);
  if (rect.width <= 0 || rect.height <= 0) return geometry_error("shape width and height must be positive");
  if (rect.width > kSafeCoordinate) return coordinate_error(rect.width);
  if (rect.height > kSafeCoordinate) return coordinate_error(rect.height);
  return {};
}

DeckResult<model::ColorValue> parse_rrggbb_argument(const std::string& text) {
  if (!json::read_hex_color(text)) return geometry_error("color " + text + " must be a six-digit hex value");
  // Kept as the digits written, in upper case, without the "#".
  std::string rgb(text.starts_with('#') ? text.substr(1) : text);
  for (char& c : rgb) c = (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
  model::ColorValue color;
  color.rgb = std::move(rgb);
  return color;
}

DeckResult<model::ShapeFill> parse_fill_argument(const std::optional<std::string>& argument) {
  if (!argument) return model::shape_fill_of_type("none");
  model::ShapeFill fill = model::shape_fill_of_type("solid");
  fill.color = VELMORA_TRY(parse_rrggbb_argument(*argument));
  return fill;
}

std::optional<std::string> fill_color_hex(const model::ShapeFill& fill) {
  if (fill.type == "none") return std::nullopt;
  return pptx::style::resolve_color_hex(fill.color, nullptr);
}

DeckResult<model::ShapeOutline> outline_from_stroke(const std::optional<model::ShapeOutline>& existing,
                                                    const StrokeArguments& arguments) {
  std::optional<model::ColorValue> color;
  if (arguments.color) color = VELMORA_TRY(parse_rrggbb_argument(*arguments.color));
  if (arguments.widthPt) {
    const double w = *arguments.widthPt;
    if (!(std::isfinite(w) && w >= 0.0 && w <= 1000.0)) {
      std::string shown;
      json::append_repr_double(shown, w);
      return geometry_error("stroke width " + shown + "pt is outside the safe range");
    }
  }
  if (!arguments.color && !arguments.widthPt) return model::ShapeOutline{};
  model::ShapeOutline outline = existing.value_or(model::ShapeOutline{});
  if (color) {
    if (!outline.width) outline.width = kEmuPerPoint;
    outline.color = std::move(color);
    outline.gradient.reset();
  } else if (!outline.color && !outline.gradient) {
    outline.color = *parse_rrggbb_argument("#000000");
  }
  if (arguments.widthPt) outline.width = *arguments.widthPt * kEmuPerPoint;
  return outline;
}

std::optional<Stroke> stroke_from_outline(const model::ShapeOutline& outline) {
  auto color = pptx::style::resolve_color_hex(outline.color, nullptr);
  if (!color) return std::nullopt;
  std::optional<double> width;
  if (outline.width) width = *outline.width / kEmuPerPoint;
  return Stroke{std::move(*color), width};
}

DeckResult<void> check_adjustments(const model::AdjustValueMap& adjustments) {
  if (adjustments.size() > kMaxAdjustments) {
    return adjustment_error("at most " + std::to_string(kMaxAdjustments) + " values are allowed");
  }
  for (const auto& [name, value] : adjustments) {
    if (!accepted_guide_name(name)) return adjustment_error("unrecognized guide name " + name);
    if (!std::isfinite(value)) return adjustment_error("guide " + name + " must be finite");
  }
  return {};
}

DeckResult<TransformEdit> edit_set_shape_rect(DeckSession& session, EditOrigin origin, const std::string& slide_id,
                                              const std::string& shape_id, const Rect& rect) {
  VELMORA_TRY(check_rect_safe_range(rect));
  auto [txn, record] = VELMORA_TRY(open_shape_edit(session, origin, slide_id, shape_id));
  VELMORA_TRY(resolve_shape_rect(*session.package, txn, slide_id, record));
  const Rect before = VELMORA_TRY(read_shape_rect(record));
  VELMORA_TRY(deck_result(record.insert_number(txn, "x", static_cast<double>(rect.x))));
  VELMORA_TRY(deck_result(record.insert_number(txn, "y", static_cast<double>(rect.y))));
  VELMORA_TRY(deck_result(record.insert_number(txn, "width", static_cast<double>(rect.width))));
  VELMORA_TRY(deck_result(record.insert_number(txn, "height", static_cast<double>(rect.height))));
  return TransformEdit{slide_id, shape_id, before, rect};
}

DeckResult<FillEdit> edit_set_shape_fill(DeckSession& session, EditOrigin origin, const std::string& slide_id,
                                         const std::string& shape_id, const std::optional<std::string>& argument) {
  const model::ShapeFill fill = VELMORA_TRY(parse_fill_argument(argument));
  auto [txn, record] = VELMORA_TRY(open_shape_edit(session, origin, slide_id, shape_id));
  VELMORA_TRY(require_shape_kind(record));
  const auto stored = VELMORA_TRY(read_json_member<model::ShapeFill>(record, "fillJson"));
  FillEdit edit{slide_id, shape_id, stored ? fill_color_hex(*stored) : std::nullopt, fill_color_hex(fill)};
  VELMORA_TRY(deck_result(write_fill_json(record, txn, fill)));
  return edit;
}

DeckResult<StrokeEdit> edit_set_shape_stroke(DeckSession& session, EditOrigin origin, const std::string& slide_id,
                                             const std::string& shape_id, const StrokeArguments& arguments) {
  VELMORA_TRY(outline_from_stroke(std::nullopt, arguments));
  auto [txn, record] = VELMORA_TRY(open_shape_edit(session, origin, slide_id, shape_id));
  VELMORA_TRY(require_shape_kind(record));
  const auto existing = VELMORA_TRY(load_shape_outline(record));
  const model::ShapeOutline outline = VELMORA_TRY(outline_from_stroke(existing, arguments));
  StrokeEdit edit{slide_id, shape_id, existing ? stroke_from_outline(*existing) : std::nullopt,
                  stroke_from_outline(outline)};
  VELMORA_TRY(deck_result(write_outline_json(record, txn, outline)));
  return edit;
}

DeckResult<AdjustEdit> edit_set_shape_adjust(DeckSession& session, EditOrigin origin, const std::string& slide_id,
                                             const std::string& shape_id, const model::AdjustValueMap& adjustments) {
  VELMORA_TRY(check_adjustments(adjustments));
  auto [txn, record] = VELMORA_TRY(open_shape_edit(session, origin, slide_id, shape_id));
  VELMORA_TRY(require_shape_kind(record));
  const std::string geometry = VELMORA_TRY(get_shape_geometry(record));
  if (geometry == "custom") return geometry_error("custom geometry does not support shape adjustments");
  if (get_map_bool(record, "hasPresetGeometry") == false) {
    return geometry_error("shape without preset geometry does not support shape adjustments");
  }
  AdjustEdit edit{
      slide_id, shape_id, VELMORA_TRY(load_shape_adjust_values(record)).value_or(model::AdjustValueMap{}), {}};
  for (const auto& [name, value] : adjustments) {
    const double limit = geometry == "roundRect" && name == "adj" ? 0.5 : 1.0;
    edit.after.emplace(name, std::clamp(value, 0.0, limit));
  }
  VELMORA_TRY(deck_result(write_adjust_values_json(record, txn, edit.after)));
  return edit;
}

DeckResult<RenderSlideInput> read_deck_for_render(const DeckSession& session, std::uint64_t index) {
  auto txn = VELMORA_TRY(deck_result(session.document.transact()));
  const crdt::BlockStore& store = txn.store();
  const crdt::SharedMap meta = VELMORA_TRY(get_root_map(store, kMetaRoot));
  const crdt::SharedArray order = VELMORA_TRY(get_slide_order(store));
  const SlideRoots roots = VELMORA_TRY(get_slide_roots(store));
  const std::vector<std::string> slide_ids = live_array_ids(order, roots.slides);
  if (index >= slide_ids.size()) {
    DeckError error = DeckError::index_out_of_range(0, 0);
    error.first = std::min<std::uint64_t>(index, 4294967295ULL);
    error.second = slide_ids.size();
    return std::unexpected(std::move(error));
  }
  ReadBudget budget;
  RenderSlideInput input;
  input.slide = VELMORA_TRY(read_slide_snapshot(roots, *session.package, slide_ids[index], budget));
  input.index = index;
  input.widthEmu = VELMORA_TRY(get_required_integer(meta, "widthEmu"));
  input.heightEmu = VELMORA_TRY(get_required_integer(meta, "heightEmu"));
  return input;
}

}  // namespace velmora::edit
