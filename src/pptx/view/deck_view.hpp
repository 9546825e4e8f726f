#pragma once
// The read-only view of a deck that slide layout reads: slides, their shape
// trees with the placeholder geometry they inherit, text stories with typed
// paragraph and run styles, and pictures waiting for their media. Plain data
// copied out of the committed deck, built fresh by every read and owned by
// the caller. Equality is structural over every member: texts byte for byte,
// floats numerically (0.0 equals -0.0, NaN equals nothing), optionals both
// absent or both equal, lists pairwise in order.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pptx/model/adjust_values.hpp"
#include "pptx/model/fill.hpp"
#include "pptx/model/graphic_frame.hpp"
#include "pptx/model/outline.hpp"
#include "pptx/model/picture_effects.hpp"
#include "pptx/model/shape_common.hpp"
#include "pptx/model/text_run.hpp"

namespace velmora::pptx::view {

enum class ShapeKind : std::uint8_t { shape, picture, graphicFrame, group };

std::string_view shape_kind_name(ShapeKind kind);

struct TextStyle {
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<double> fontSizePt;
  std::optional<std::string> color;
  std::optional<std::string> fontFamily;
  std::optional<std::string> underline;
  std::optional<double> spacingPt;
  std::optional<double> baselinePct;
  std::optional<model::TextCaps> caps;
  bool operator==(const TextStyle&) const = default;
};

struct RunSnapshot {
  std::string text;
  TextStyle style;
  bool operator==(const RunSnapshot&) const = default;
};

struct ParagraphSnapshot {
  std::string id;
  std::optional<std::string> alignment;
  std::uint32_t level = 0;
  std::optional<std::string> bulletJson;
  std::vector<RunSnapshot> runs;
  bool operator==(const ParagraphSnapshot&) const = default;
};

struct StorySnapshot {
  std::string id;
  std::uint32_t length = 0;  // UTF-16 units, paragraph marks included
  std::vector<ParagraphSnapshot> paragraphs;
  bool operator==(const StorySnapshot&) const = default;
};

struct InheritedTransform {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  double rotationDeg = 0.0;
  bool flipH = false;
  bool flipV = false;
  bool operator==(const InheritedTransform&) const = default;
};

struct PendingMedia {
  std::string contentType;
  std::string base64;
  bool operator==(const PendingMedia&) const = default;
};

struct ShapeSnapshot {
  std::string id;
  std::uint32_t sourceId = 0;
  ShapeKind kind = ShapeKind::shape;
  std::string name;
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  double rotationDeg = 0.0;
  bool flipH = false;
  bool flipV = false;
  std::optional<InheritedTransform> inherited;
  bool hidden = false;
  std::string geometry;
  model::AdjustValueMap adjustValues;
  std::optional<model::Placeholder> placeholder;
  std::optional<model::ShapeFill> fill;
  std::optional<std::string> resolvedFillColor;
  std::optional<model::ShapeOutline> outline;
  std::optional<std::string> resolvedOutlineColor;
  std::optional<std::string> mediaPartPath;
  std::optional<PendingMedia> pendingMedia;
  std::vector<model::BlipEffect> blipEffects;
  std::optional<model::GraphicFrameData> graphic;
  std::vector<StorySnapshot> textStories;
  std::vector<ShapeSnapshot> children;  // at most 128 levels deep
  bool operator==(const ShapeSnapshot&) const = default;
};

struct SlideSnapshot {
  std::string id;
  std::optional<std::string> sourcePartPath;
  std::optional<std::string> layoutPartPath;
  std::optional<std::string> name;
  std::string notes;
  std::vector<ShapeSnapshot> shapes;
  bool operator==(const SlideSnapshot&) const = default;
};

// One slide as layout takes it: the slide, its position in the slide order
// and the deck's slide size.
struct RenderSlideInput {
  SlideSnapshot slide;
  std::uint64_t index = 0;
  std::int64_t widthEmu = 0;
  std::int64_t heightEmu = 0;
};

}  // namespace velmora::pptx::view
