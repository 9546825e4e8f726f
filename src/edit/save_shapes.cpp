#include "edit/save_shapes.hpp"

#include <string>
#include <string_view>
#include <unordered_map>

#include "edit/save_paragraphs.hpp"
#include "edit/value_rules.hpp"
#include "json/base64.hpp"
#include "json/try.hpp"
#include "pptx/writer/helpers.hpp"

namespace velmora::edit {

namespace model = pptx::model;
namespace writer = pptx::writer;

namespace {

std::unexpected<DeckError> write_error(std::string text) { return deck_failure(DeckErrorKind::Write, std::move(text)); }

// The shape's own members and stories where they differ from the source
// shape (all of them for a new shape), by the deck's value rules: the save
// writes no value the deck could not hold.
DeckResult<void> check_written_values(const ShapeSnapshot& shape, const ShapeSnapshot* source) {
  auto written = [](DeckResult<void> checked) -> DeckResult<void> {
    if (checked) return {};
    return write_error(checked.error().text);
  };
  VELMORA_TRY(written(check_shape_values(shape, source)));
  std::unordered_map<std::string_view, const StorySnapshot*> stories;
  if (source)
    for (const StorySnapshot& story : source->textStories) stories.emplace(story.id, &story);
  for (const StorySnapshot& story : shape.textStories) {
    auto found = stories.find(story.id);
    VELMORA_TRY(written(check_story_values(story, found == stories.end() ? nullptr : found->second)));
  }
  return {};
}

bool small(const ShapeSnapshot& shape) { return shape.width <= 0 || shape.height <= 0; }

void patch_transform(writer::ShapePatch& patch, const ShapeSnapshot& s, const ShapeSnapshot& r) {
  const bool source_small = small(r);
  if (s.x != r.x || s.y != r.y || (source_small && !small(s))) patch.offset = writer::ShapeOffset{s.x, s.y};
  if (s.width != r.width || s.height != r.height) patch.extent = writer::ShapeExtent{s.width, s.height};
  if (!patch.offset && !patch.extent) return;
  patch.sourceHasTransform = r.inherited.has_value();
  if (!source_small) return;
  // The box is written as the deck reads it. A placeholder that reads without
  // a size (an offset left alone by concurrent undos, say) leaves the size to
  // its layout or master, as reading it does: writing the inherited size here
  // would reopen as a box no replica reads.
  patch.fullTransform = writer::FullTransform{s.x, s.y, s.width, s.height, s.rotationDeg, s.flipH, s.flipV};
  patch.sizeInherited = small(s) && s.placeholder.has_value();
}

// Where a changed story of the shape is written: its own text body for
// "story:{shape}:0", a table cell for "story:{shape}:table:{row}:{column}".
DeckResult<writer::TextBodyPatch> text_body_target(const StorySnapshot& story, const std::string& shape_id) {
  const std::string prefix = "story:" + shape_id + ":";
  if (!std::string_view(story.id).starts_with(prefix))
    return write_error("story " + story.id + " does not match its shape");
  std::string_view rest = std::string_view(story.id).substr(prefix.size());
  writer::TextBodyPatch body;
  if (!rest.starts_with("table:")) return body;
  rest.remove_prefix(6);
  const std::size_t colon = rest.find(':');
  std::optional<std::uint32_t> row;
  std::optional<std::uint32_t> column;
  if (colon != std::string_view::npos) {
    row = writer::parse_plain_u32(rest.substr(0, colon));
    column = writer::parse_plain_u32(rest.substr(colon + 1));
  }
  if (!row || !column) return write_error("story " + story.id + " has no table address");
  body.target = writer::TableCellTarget{*row, *column};
  return body;
}

DeckResult<writer::ShapePatch> make_shape_patch(const ShapeSnapshot& s, const ShapeSnapshot& r,
                                                const model::ShapeNode& package_shape) {
  writer::ShapePatch patch;
  patch_transform(patch, s, r);
  if (!s.fill && r.fill) {
    patch.fill = model::shape_fill_of_type("none");
  } else if (s.fill && (!r.fill || *s.fill != *r.fill)) {
    patch.fill = s.fill;
  }
  if (!s.outline && r.outline) {
    patch.outline = model::ShapeOutline{};
  } else if (s.outline && (!r.outline || *s.outline != *r.outline)) {
    patch.outline = s.outline;
  }
  if (s.adjustValues != r.adjustValues) patch.adjustments = s.adjustValues;

  std::unordered_map<std::string_view, const StorySnapshot*> source_stories;
  for (const StorySnapshot& story : r.textStories) source_stories[story.id] = &story;
  for (const StorySnapshot& story : s.textStories) {
    auto found = source_stories.find(story.id);
    std::optional<StorySnapshot> before;
    if (found != source_stories.end()) {
      if (*found->second == story) continue;
      before = *found->second;
    }
    auto body = VELMORA_TRY(text_body_target(story, s.id));
    auto paragraphs = VELMORA_TRY(write_story_paragraphs(story, before));
    body.paragraphs = std::move(paragraphs);
    patch.textBodies.push_back(std::move(body));
  }

  if (s.children != r.children) {
    static const model::ShapeList no_shapes;
    const auto* group = std::get_if<model::GroupShape>(&package_shape.as_variant());
    auto children = VELMORA_TRY(save_shape_tree(s.children, r.children, group ? group->children : no_shapes));
    patch.children = std::move(children);
  }
  return patch;
}

}  // namespace

DeckResult<std::uint64_t> resolve_source_shape_index(const ShapeSnapshot& shape,
                                                     const model::ShapeList& package_shapes) {
  const std::size_t marker = shape.id.rfind(":shape:");
  if (marker == std::string::npos) return write_error("shape " + shape.id + " has no source index");
  std::string_view path = std::string_view(shape.id).substr(marker + 7);
  if (const std::size_t dot = path.rfind('.'); dot != std::string_view::npos) path.remove_prefix(dot + 1);
  auto index = writer::parse_plain_u64(path);
  if (!index) return write_error("shape " + shape.id + " has no source index");
  if (*index >= package_shapes.size() || package_shapes[*index].common().id != shape.sourceId)
    return write_error("shape " + shape.id + " no longer addresses source shape " + std::to_string(shape.sourceId) +
                       ": this update was seeded by a different parse of the file and has to be re-seeded from it");
  return *index;
}

DeckResult<writer::NewShapeSpec> write_new_shape(const ShapeSnapshot& shape) {
  writer::NewShapeSpec new_shape;
  new_shape.name = shape.name;
  new_shape.x = shape.x;
  new_shape.y = shape.y;
  new_shape.cx = shape.width;
  new_shape.cy = shape.height;
  switch (shape.kind) {
    case ShapeKind::shape: {
      new_shape.geometry = shape.geometry;
      new_shape.adjustments = shape.adjustValues;
      new_shape.fill = shape.fill;
      new_shape.outline = shape.outline;
      if (!shape.textStories.empty()) {
        auto paragraphs = VELMORA_TRY(write_story_paragraphs(shape.textStories.front(), std::nullopt));
        new_shape.paragraphs = std::move(paragraphs);
      }
      return new_shape;
    }
    case ShapeKind::picture: {
      if (!shape.pendingMedia)
        return write_error("shape " + shape.id + " is a picture but carries no pending image data");
      auto bytes = json::base64_decode(shape.pendingMedia->base64);
      if (!bytes) return write_error("invalid pending image data: " + bytes.error());
      new_shape.geometry = "rect";
      new_shape.image = writer::NewImage{std::move(*bytes), shape.pendingMedia->contentType};
      return new_shape;
    }
    case ShapeKind::graphicFrame:
    case ShapeKind::group:
      break;
  }
  return write_error("shape " + shape.id + " cannot be written as a new shape");
}

DeckResult<std::vector<writer::ShapeWrite>> save_shape_tree(const std::vector<ShapeSnapshot>& current,
                                                            const std::vector<ShapeSnapshot>& source,
                                                            const model::ShapeList& package_shapes) {
  std::unordered_map<std::string_view, const ShapeSnapshot*> source_shapes;
  for (const ShapeSnapshot& shape : source) source_shapes[shape.id] = &shape;
  std::vector<writer::ShapeWrite> writes;
  writes.reserve(current.size());
  for (const ShapeSnapshot& shape : current) {
    auto found = source_shapes.find(shape.id);
    if (found == source_shapes.end()) {
      VELMORA_TRY(check_written_values(shape, nullptr));
      auto new_shape = VELMORA_TRY(write_new_shape(shape));
      writes.push_back({writer::NewShape{std::move(new_shape)}});
      continue;
    }
    auto index = VELMORA_TRY(resolve_source_shape_index(shape, package_shapes));
    if (*found->second == shape) {
      writes.push_back({writer::KeepShape{static_cast<std::size_t>(index)}});
      continue;
    }
    VELMORA_TRY(check_written_values(shape, found->second));
    auto patch = VELMORA_TRY(make_shape_patch(shape, *found->second, package_shapes[index]));
    writes.push_back({writer::PatchShape{static_cast<std::size_t>(index), std::move(patch)}});
  }
  return writes;
}

}  // namespace velmora::edit
