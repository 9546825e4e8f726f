#pragma once
// Edits of a top-level shape's box, fill, outline and preset adjust values,
// and the read of one slide for rendering. Each edit is one write
// transaction with the caller's origin; its argument checks need no document
// and run before the transaction opens (edit batches and shape creation call
// them on their own too).
#include <cstdint>
#include <optional>
#include <string>

#include "edit/deck_error.hpp"
#include "edit/records.hpp"
#include "edit/session.hpp"
#include "edit/snapshot.hpp"
#include "pptx/model/adjust_values.hpp"
#include "pptx/model/color.hpp"
#include "pptx/model/fill.hpp"
#include "pptx/model/outline.hpp"

namespace velmora::edit {

// A colour text as "#RRGGBB" and the width in points.
struct Stroke {
  std::string color;
  std::optional<double> widthPt;
  bool operator==(const Stroke&) const = default;
};

struct StrokeArguments {
  std::optional<std::string> color;  // six hex digits, one "#" allowed
  std::optional<double> widthPt;
};

struct TransformEdit {
  std::string slideId;
  std::string shapeId;
  Rect before;
  Rect after;
};

struct FillEdit {
  std::string slideId;
  std::string shapeId;
  std::optional<std::string> before;
  std::optional<std::string> after;
};

struct StrokeEdit {
  std::string slideId;
  std::string shapeId;
  std::optional<Stroke> before;
  std::optional<Stroke> after;
};

struct AdjustEdit {
  std::string slideId;
  std::string shapeId;
  pptx::model::AdjustValueMap before;
  pptx::model::AdjustValueMap after;
};

inline constexpr std::int64_t kSafeCoordinate = 1000000000000000;
inline bool outside_safe_range(std::int64_t v) { return v > kSafeCoordinate || v < -kSafeCoordinate; }
inline constexpr double kEmuPerPoint = 12700.0;
inline constexpr std::size_t kMaxAdjustments = 32;

// Positions within 10^15 EMU in magnitude; sizes positive and within 10^15.
DeckResult<void> check_rect_safe_range(const Rect& rect);
// Six hex digits after at most one "#", upper-cased into `rgb`.
DeckResult<pptx::model::ColorValue> parse_rrggbb_argument(const std::string& text);
// None is a fill of type "none"; a colour a solid fill.
DeckResult<pptx::model::ShapeFill> parse_fill_argument(const std::optional<std::string>& argument);
std::optional<std::string> fill_color_hex(const pptx::model::ShapeFill& fill);
// The outline a stroke edit stores, from the shape's current one.
DeckResult<pptx::model::ShapeOutline> outline_from_stroke(const std::optional<pptx::model::ShapeOutline>& existing,
                                                          const StrokeArguments& arguments);
// None when the outline's colour does not resolve, whatever its width.
std::optional<Stroke> stroke_from_outline(const pptx::model::ShapeOutline& outline);
// InvalidAdjustment for more than 32 values, a name other than "adj" and
// adj1 to adj32, or a value that is not finite.
DeckResult<void> check_adjustments(const pptx::model::AdjustValueMap& adjustments);

DeckResult<TransformEdit> edit_set_shape_rect(DeckSession& session, EditOrigin origin, const std::string& slide_id,
                                              const std::string& shape_id, const Rect& rect);
DeckResult<FillEdit> edit_set_shape_fill(DeckSession& session, EditOrigin origin, const std::string& slide_id,
                                         const std::string& shape_id, const std::optional<std::string>& fill);
DeckResult<StrokeEdit> edit_set_shape_stroke(DeckSession& session, EditOrigin origin, const std::string& slide_id,
                                             const std::string& shape_id, const StrokeArguments& arguments);
// Stores exactly the requested guides, each clamped to 0-1 (0-0.5 for "adj"
// of a rounded rectangle).
DeckResult<AdjustEdit> edit_set_shape_adjust(DeckSession& session, EditOrigin origin, const std::string& slide_id,
                                             const std::string& shape_id,
                                             const pptx::model::AdjustValueMap& adjustments);

// The slide at a position of the slide order, each id counted at its first
// place only.
DeckResult<RenderSlideInput> read_deck_for_render(const DeckSession& session, std::uint64_t index);

}  // namespace velmora::edit
