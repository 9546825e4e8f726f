#pragma once
// The records through which a save tells the slide writers what to write: the
// paragraphs of a text body, the shapes a slide gains, and the list of kept,
// patched and new shapes of a shape tree (or of a group) in their new order.
// They are built from deck snapshots and only read by the writers.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "pptx/model/adjust_values.hpp"
#include "pptx/model/fill.hpp"
#include "pptx/model/outline.hpp"
#include "pptx/model/text_bullet.hpp"
#include "pptx/model/text_run.hpp"

namespace velmora::pptx::writer {

// One run of a paragraph to write; a line feed inside the text is a line
// break.
struct RunPatch {
  model::RunProperties properties;
  std::string text;
};

// One paragraph to write. `sourceIndex` counts the "p" elements of the source
// text body; it is absent for a paragraph the source did not have.
struct ParagraphPatch {
  std::optional<std::size_t> sourceIndex;
  std::vector<RunPatch> runs;
  std::optional<std::string> alignment;
  std::optional<model::Bullet> bullet;
  std::uint32_t level = 0;
  // Unchanged paragraphs are left as the source has them.
  bool changed = false;
  // Alignment, level or bullet differ from the source paragraph's.
  bool propertiesChanged = false;
};

struct NewImage {
  std::vector<std::uint8_t> bytes;
  std::string contentType;
};

// A shape the deck gained since it was opened. With an image it is a picture
// and only the name, position and size are read besides the image.
struct NewShapeSpec {
  std::string name;
  std::string geometry = "rect";
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t cx = 0;
  std::int64_t cy = 0;
  model::AdjustValueMap adjustments;
  std::optional<model::ShapeFill> fill;
  std::optional<model::ShapeOutline> outline;
  std::optional<std::vector<ParagraphPatch>> paragraphs;
  std::optional<NewImage> image;
};

struct ShapeOffset {
  std::int64_t x = 0;
  std::int64_t y = 0;
};

struct ShapeExtent {
  std::int64_t cx = 0;
  std::int64_t cy = 0;
};

// A shape's complete transform; rotation in degrees.
struct FullTransform {
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::int64_t cx = 0;
  std::int64_t cy = 0;
  double rotation = 0;
  bool flipH = false;
  bool flipV = false;
};

// The shape's own text body.
struct ShapeBodyTarget {};
// The text body of a table cell of a graphic frame, rows and columns from 0.
struct TableCellTarget {
  std::uint32_t row = 0;
  std::uint32_t column = 0;
};

struct TextBodyPatch {
  std::variant<ShapeBodyTarget, TableCellTarget> target;
  std::vector<ParagraphPatch> paragraphs;
};

struct ShapeWrite;

// What to change in one source shape.
struct ShapePatch {
  std::optional<ShapeOffset> offset;
  std::optional<ShapeExtent> extent;
  std::optional<model::AdjustValueMap> adjustments;
  std::optional<model::ShapeOutline> outline;
  std::optional<model::ShapeFill> fill;
  std::vector<TextBodyPatch> textBodies;
  // A group's children in their new order; empty leaves them as they are.
  std::vector<ShapeWrite> children;
  std::optional<FullTransform> fullTransform;
  // Rotation and flips of `fullTransform` also go onto an existing transform.
  bool sourceHasTransform = false;
  // The size is left to placeholder inheritance: no extent is added from
  // `fullTransform`, so an offset alone may start a new transform.
  bool sizeInherited = false;
};

// `sourceIndex` numbers the shapes of the source container in document order
// (shapes inside alternate content counted through their chosen branch).
struct KeepShape {
  std::size_t sourceIndex = 0;
};
struct PatchShape {
  std::size_t sourceIndex = 0;
  ShapePatch patch;
};
struct NewShape {
  NewShapeSpec new_shape;
};

struct ShapeWrite {
  std::variant<KeepShape, PatchShape, NewShape> value;
};

}  // namespace velmora::pptx::writer
