// Shapes of a slide in tree order: each deck shape record matched with its
// source element (when its deck id still names one), written with its
// stories, object or table, and a group's members one level deeper; elements
// the deck model does not represent come out in their place as "unknown"
// shapes.
#include <algorithm>
#include <charconv>
#include <map>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "edit/export/contexts.hpp"
#include "edit/inheritance.hpp"
#include "edit/records.hpp"
#include "edit/story.hpp"
#include "pptx/model/graphic_frame.hpp"
#include "pptx/model/json_instances.hpp"
#include "pptx/model/package_json.hpp"

namespace velmora::edit::structured {

namespace {

namespace model = pptx::model;
namespace content = pptx::content;

inline constexpr std::uint32_t kMaxExportedShapeDepth = 64;
inline constexpr std::uint64_t kMaxMergeWork = 1000000;
inline constexpr std::string_view kOleUri = "http://schemas.openxmlformats.org/presentationml/2006/ole";

const model::TextBody* node_text(const model::ShapeNode* node) {
  const auto* shape = node == nullptr ? nullptr : std::get_if<model::Shape>(node);
  return shape != nullptr && shape->text ? &*shape->text : nullptr;
}

const model::TextBody* placeholder_text(const std::vector<model::ShapeNode>* nodes,
                                        const std::optional<model::Placeholder>& placeholder) {
  if (nodes == nullptr || !placeholder) return nullptr;
  return node_text(find_shape_by_placeholder(*nodes, *placeholder));
}

// The "type" member of stored graphic data, read without the rest.
json::Result<std::string> probe_graphic_type(std::string_view text) {
  json::Reader r(text);
  if (r.peek() != '{') {
    r.fail_invalid_type("struct GraphicFrameData");
    return std::unexpected(r.take_error());
  }
  if (!r.begin_object()) return std::unexpected(r.take_error());
  bool first = true;
  for (;;) {
    std::string_view key;
    const json::KeyStatus status = r.next_key(first, key);
    if (status == json::KeyStatus::failed) return std::unexpected(r.take_error());
    if (status == json::KeyStatus::end) break;
    if (key == "type") {
      std::string type;
      if (!json::read_value(r, type)) return std::unexpected(r.take_error());
      return type;
    }
    if (!r.skip_value()) return std::unexpected(r.take_error());
  }
  return std::unexpected(json::Error{json::ErrorKind::data, json::missing_field_message("type"), 0, 0});
}

struct TableState {
  struct Span {
    std::uint64_t row, column, rowSpan, gridSpan;
  };
  std::uint32_t columns = 0;
  std::vector<Span> spans;
  std::uint64_t mergeWork = 0;
  bool tooManyMerges = false;
};

DeckResult<void> export_table(WalkState& state, const SlideContext& slide, ExportShape& shape,
                              const ShapeSnapshot& record, const std::vector<std::string>& story_ids,
                              const content::ShapeSourceFact* entry, const GraphicRecord& graphic) {
  ExportTable probe{0xFFFFFFFFu, {}};
  if (!state.admit_fill(measured_size(probe))) return {};
  shape.table = ExportTable{};
  ExportTable& table = *shape.table;
  TableState tstate;
  // The listed cell stories, and the source entry's inline elements by cell
  // (each list in the entry's order), looked up per cell.
  const std::unordered_set<std::string_view> listed_ids(story_ids.begin(), story_ids.end());
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<const content::UnsupportedInlineElement*>>
      cell_elements;
  if (entry != nullptr)
    for (const content::UnsupportedInlineElement& e : entry->inlineElements)
      if (e.row && e.column) cell_elements[{*e.row, *e.column}].push_back(&e);
  const auto on_row = [&](std::span<const std::int64_t> grid, std::uint64_t r,
                          const model::TableRow& row) -> std::expected<model::RowFlow, DeckError> {
    const std::uint64_t cell_count = row.cells.size();
    tstate.columns = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(0xFFFFFFFFu, std::max<std::uint64_t>({tstate.columns, grid.size(), cell_count})));
    table.columns = tstate.columns;
    std::erase_if(tstate.spans, [&](const TableState::Span& s) { return s.row + s.rowSpan <= r; });
    if (!state.admit(measured_size(ExportTableRow{}), !table.rows.empty(), false)) return model::RowFlow::stop;
    table.rows.emplace_back();
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
      const model::TableCell& cell = row.cells[i];
      const std::uint64_t room = tstate.columns > i ? tstate.columns - i : 1;
      const std::uint64_t grid_span = std::min<std::uint64_t>(std::max<std::uint32_t>(cell.gridSpan, 1), room);
      const std::uint64_t row_span = std::max<std::uint32_t>(cell.rowSpan, 1);
      std::optional<CellPosition> origin;
      if (cell.merged) {
        tstate.mergeWork += tstate.spans.size();
        if (tstate.mergeWork <= kMaxMergeWork) {
          for (const TableState::Span& s : tstate.spans) {
            if (r < s.row + s.rowSpan && i >= s.column && i < s.column + s.gridSpan) {
              origin = CellPosition{static_cast<std::uint32_t>(s.row), static_cast<std::uint32_t>(s.column)};
              break;
            }
          }
        } else {
          tstate.tooManyMerges = true;
        }
      } else if (grid_span >= 2 || row_span >= 2) {
        tstate.spans.push_back({r, i, row_span, grid_span});
      }
      if (state.stopped || !state.visit()) return model::RowFlow::stop;
      const std::string deck_story_id = "story:" + record.id + ":table:" + std::to_string(r) + ":" + std::to_string(i);
      const std::string cell_id = shape.id + ".r" + std::to_string(r) + "c" + std::to_string(i);
      std::optional<StorySnapshot> holder;  // the projection points into it
      std::optional<requests::StoryProjection> projection;
      StoryContext context;
      const bool listed = listed_ids.contains(deck_story_id);
      // A cell story that failed before fails again: the warning, not the work.
      if (auto failed = state.failedStories.find(deck_story_id); listed && failed != state.failedStories.end()) {
        state.push(DiagnosticCode::unsupported_content, DiagnosticSeverity::warning, shape.anchor, failed->second);
      } else if (listed) {
        const std::uint64_t length = VELMORA_TRY(state.records.story_length(deck_story_id));
        if (!state.fits(length) || !state.read_text(length)) return model::RowFlow::stop;
        const StorySnapshot* snapshot = VELMORA_TRY(state.records.story(deck_story_id, holder));
        context.exportId = cell_id + ".t0";
        context.shape = &record;
        if (r <= 0xFFFFFFFFu && i <= 0xFFFFFFFFu)
          if (const auto found = cell_elements.find({static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(i)});
              found != cell_elements.end())
            context.inlineElements = found->second;
        context.sourceBody = requests::find_source_text_body(state.index, slide.slide, record, deck_story_id);
        context.styles.own_body = context.sourceBody;
        projection = project_story_for_export(state, slide, record, *snapshot);
      }
      ExportTableCell out{cell_id,
                          shape.anchor,
                          static_cast<std::uint32_t>(r),
                          static_cast<std::uint32_t>(i),
                          static_cast<std::uint32_t>(grid_span),
                          static_cast<std::uint32_t>(std::min<std::uint64_t>(row_span, 0xFFFFFFFFu)),
                          cell.merged,
                          origin,
                          std::nullopt};
      if (projection) {
        out.anchor =
            make_range_anchor(slide, record, deck_story_id, 0, static_cast<std::uint32_t>(projection->text.size()));
        out.story = ExportStory{context.exportId, out.anchor, {}};
      }
      auto& cells = table.rows.back().cells;
      if (!state.admit(measured_size(out), !cells.empty(), false)) return model::RowFlow::stop;
      cells.push_back(std::move(out));
      if (projection) export_story(state, slide, *cells.back().story, *projection, context);
    }
    return state.stopped ? model::RowFlow::stop : model::RowFlow::proceed;
  };
  // Rows of data already read are handed over in place; stored text is
  // read row by row, up to the row that stops the walk.
  model::StoredRowContext<DeckError> rows;
  json::Result<void> read;
  if (const auto* data = graphic.data != nullptr ? std::get_if<model::Table>(graphic.data) : nullptr) {
    for (std::uint64_t r = 0; r < data->rows.size(); ++r)
      if (VELMORA_TRY(on_row(data->grid, r, data->rows[r])) == model::RowFlow::stop) break;
  } else {
    rows.handler = [&](std::span<const std::int64_t> grid, std::uint64_t r, model::TableRow row) {
      return on_row(grid, r, row);
    };
    json::Reader reader(graphic.text);
    read = model::parse_stored_row_json(reader, rows);
  }
  const std::uint64_t row_count = table.rows.size();
  for (ExportTableRow& row : table.rows)
    for (ExportTableCell& cell : row.cells)
      cell.rowSpan = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(cell.rowSpan, row_count - static_cast<std::uint64_t>(cell.row)));
  if (tstate.tooManyMerges)
    state.push(DiagnosticCode::unsupported_content, DiagnosticSeverity::warning, shape.anchor,
               "The table has too many merged cells to resolve; some merge origins are left out.");
  if (rows.error) return std::unexpected(std::move(*rows.error));
  if (!read) return std::unexpected(json_state_error(read.error()));
  return {};
}

void export_unsupported_element(WalkState& state, std::vector<ExportShape>& target, std::uint64_t x,
                                const content::UnrepresentedElement& element, const SlideContext& slide,
                                const ShapeContext& parent) {
  if (!slide.source) return;
  const bool hidden = element.hidden() || parent.parentHidden;
  if (hidden && !state.options.includeHiddenShapes) {
    ++state.hiddenShapesOnSlide;
    return;
  }
  if (state.stopped || !state.visit()) return;
  const PptxAnchor anchor = SourcePartAnchor{slide.source->part, slide.source->partSha256, element.path.to_vector()};
  ExportShape shape;
  shape.id = parent.parentExportId + ".x" + std::to_string(x);
  shape.anchor = anchor;
  shape.kind = ExportShapeKind::unknown;
  shape.name = element.name().value_or("");
  shape.description = element.description();
  shape.hidden = hidden;
  shape.provenance = shape_source_provenance(slide, element.path.to_vector(), std::nullopt);
  shape.object = build_export_object(slide, shape.id, ExportObjectKind::unknown, element.element.str(), std::nullopt,
                                     element.relationshipIds());
  if (!state.admit(measured_size(shape), !target.empty(), true)) return;
  target.push_back(std::move(shape));
  state.push(DiagnosticCode::unsupported_content, DiagnosticSeverity::warning, anchor,
             element.element.str() + " in the shape tree is not represented in the export.");
}

DeckResult<void> export_graphic_frame(WalkState& state, const SlideContext& slide, ExportShape& shape,
                                      const ShapeSnapshot& record, const std::vector<std::string>& story_ids,
                                      const content::ShapeSourceFact* entry) {
  const auto graphic = VELMORA_TRY(state.records.graphic(record.id));
  ExportObjectKind kind = ExportObjectKind::unknown;
  std::vector<std::string> data_relationships;
  std::optional<std::string> uri;
  std::optional<std::string> further_part;
  if (graphic) {
    if (!state.read_text(graphic->textBytes)) return {};
    std::optional<model::GraphicFrameData> read;
    const model::GraphicFrameData* data = graphic->data;
    if (data == nullptr) {
      auto type = probe_graphic_type(graphic->text);
      if (!type) return std::unexpected(json_state_error(type.error()));
      if (*type == "table") return export_table(state, slide, shape, record, story_ids, entry, *graphic);
      auto parsed = json::parse_json<model::GraphicFrameData>(graphic->text);
      if (!parsed) return std::unexpected(json_state_error(parsed.error()));
      data = &read.emplace(std::move(*parsed));
    } else if (std::holds_alternative<model::Table>(*data)) {
      return export_table(state, slide, shape, record, story_ids, entry, *graphic);
    }
    if (const auto* chart = std::get_if<model::GraphicChart>(data)) {
      kind = ExportObjectKind::chart;
      data_relationships = {chart->relationshipId};
      further_part = chart->partPath;
    } else if (const auto* diagram = std::get_if<model::GraphicDiagram>(data)) {
      kind = ExportObjectKind::smartArt;
      data_relationships = diagram->relationshipIds;
    } else if (const auto* unknown = std::get_if<model::GraphicUnknown>(data)) {
      kind = unknown->uri == kOleUri ? ExportObjectKind::embeddedObject : ExportObjectKind::unknown;
      uri = unknown->uri;
      if (unknown->picture) further_part = unknown->picture->mediaPartPath;
    }
  }
  if (!uri && entry != nullptr) uri = entry->uri;
  ExportObject object =
      build_export_object(slide, shape.id, kind, entry != nullptr ? entry->element : "p:graphicFrame", std::move(uri),
                          entry != nullptr ? entry->relationshipIds : std::move(data_relationships));
  if (further_part && std::find(object.parts.begin(), object.parts.end(), *further_part) == object.parts.end())
    object.parts.push_back(*further_part);
  std::string message;
  switch (kind) {
    case ExportObjectKind::chart:
      message = "Charts are exported as placeholders, without their data.";
      break;
    case ExportObjectKind::smartArt:
      message = "SmartArt is exported as a placeholder, without its content.";
      break;
    case ExportObjectKind::embeddedObject:
      message = "Embedded objects are exported as placeholders, without their data.";
      break;
    default:
      message = "This graphic frame's content is not represented in the export.";
  }
  attach_export_object(state, shape, std::move(object), DiagnosticCode::unsupported_content,
                       DiagnosticSeverity::warning, std::move(message));
  return {};
}

void export_picture(WalkState& state, const SlideContext& slide, ExportShape& shape, const ShapeSnapshot& record,
                    const model::ShapeNode* node, const content::ShapeSourceFact* entry) {
  ExportObjectKind kind = ExportObjectKind::picture;
  DiagnosticCode code = DiagnosticCode::image_data_omitted;
  DiagnosticSeverity severity = DiagnosticSeverity::info;
  std::string message = "Image data is not exported; the picture keeps its alternative text.";
  std::string element = "p:pic";
  std::vector<std::string> relationships;
  if (entry != nullptr) {
    element = entry->element;
    relationships = entry->relationshipIds;
    if (entry->mediaKind == content::MediaKind::video) {
      kind = ExportObjectKind::video;
      code = DiagnosticCode::unsupported_content;
      severity = DiagnosticSeverity::warning;
      message = "Video is exported as a placeholder, without its media or poster image.";
    } else if (entry->mediaKind == content::MediaKind::audio) {
      kind = ExportObjectKind::audio;
      code = DiagnosticCode::unsupported_content;
      severity = DiagnosticSeverity::warning;
      message = "Audio is exported as a placeholder, without its media.";
    }
  } else if (const auto* picture = node == nullptr ? nullptr : std::get_if<model::Picture>(node)) {
    if (picture->relationshipId) relationships.push_back(*picture->relationshipId);
  }
  ExportObject object =
      build_export_object(slide, shape.id, kind, std::move(element), std::nullopt, std::move(relationships));
  if (record.mediaPartPath &&
      std::find(object.parts.begin(), object.parts.end(), *record.mediaPartPath) == object.parts.end())
    object.parts.push_back(*record.mediaPartPath);
  attach_export_object(state, shape, std::move(object), code, severity, std::move(message));
}

}  // namespace

std::optional<std::uint64_t> source_index_of(std::string_view id, const std::optional<std::string>& prefix) {
  if (!prefix || !id.starts_with(*prefix)) return std::nullopt;
  std::string_view rest = id.substr(prefix->size());
  if (rest.starts_with('+')) rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
  if (ec != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
  return n;
}

std::optional<SourceProvenance> shape_source_provenance(const SlideContext& slide,
                                                        const std::vector<std::uint32_t>& path,
                                                        std::optional<std::uint32_t> source_id) {
  if (!slide.source) return std::nullopt;
  return SourceProvenance{slide.source->part, slide.source->partSha256, path, slide.source->sldId, source_id};
}

ExportObject build_export_object(const SlideContext& slide, const std::string& shape_id, ExportObjectKind kind,
                                 std::string element, std::optional<std::string> uri,
                                 std::vector<std::string> relationship_ids) {
  ExportObject object{shape_id + ".o", kind, std::move(element), std::move(uri), std::move(relationship_ids), {}, {}};
  for (const std::string& id : object.relationshipIds) {
    const model::Relationship* rel = find_slide_relationship(slide, id);
    if (rel == nullptr) continue;
    if (rel->targetMode != model::TargetMode::external && rel->resolvedTarget)
      object.parts.push_back(*rel->resolvedTarget);
    else
      object.externalTargets.push_back(rel->target);
  }
  return object;
}

void set_slide_relationships(SlideContext& slide, const std::vector<model::Relationship>* relationships) {
  slide.relationshipsById.clear();
  if (relationships == nullptr) return;
  slide.relationshipsById.reserve(relationships->size());
  for (const model::Relationship& rel : *relationships) slide.relationshipsById.try_emplace(rel.id, &rel);
}

const model::Relationship* find_slide_relationship(const SlideContext& slide, std::string_view id) {
  const auto it = slide.relationshipsById.find(id);
  return it == slide.relationshipsById.end() ? nullptr : it->second;
}

void attach_export_object(WalkState& state, ExportShape& shape, ExportObject object, DiagnosticCode code,
                          DiagnosticSeverity severity, std::string message) {
  if (!state.admit_fill(measured_size(object))) return;
  shape.object = std::move(object);
  state.push(code, severity, shape.anchor, std::move(message));
}

DeckResult<void> export_shapes(WalkState& state, std::vector<ExportShape>& target, const std::vector<std::string>& ids,
                               const SlideContext& slide, const ShapeContext& parent, std::uint32_t depth) {
  static const std::vector<content::UnrepresentedElement> kNoElements;
  const auto& unsupported = parent.unsupported != nullptr ? *parent.unsupported : kNoElements;
  std::size_t cursor = 0;
  for (std::size_t p = 0; p < ids.size(); ++p) {
    if (state.stopped) return {};
    const std::string& id = ids[p];
    const auto source_index = source_index_of(id, parent.deckIdPrefix);
    if (source_index) {
      while (cursor < unsupported.size() && unsupported[cursor].precedingShapes <= *source_index) {
        export_unsupported_element(state, target, cursor, unsupported[cursor], slide, parent);
        ++cursor;
        if (state.stopped) return {};
      }
    }
    if (!state.visit()) return {};
    const ShapeRecord& read = *VELMORA_TRY(state.records.shape(id));
    const ShapeSnapshot& record = *read.shape;
    const std::vector<std::string>& story_ids = read.storyIds;
    const model::ShapeNode* node = nullptr;
    const content::ShapeSourceFact* entry = nullptr;
    if (source_index) {
      if (parent.nodes != nullptr && *source_index < parent.nodes->size() &&
          (*parent.nodes)[*source_index].common().id == record.sourceId)
        node = &(*parent.nodes)[*source_index];
      if (node != nullptr && parent.entries != nullptr && *source_index < parent.entries->size() &&
          (*parent.entries)[*source_index].id == record.sourceId)
        entry = &(*parent.entries)[*source_index];
    }
    const PptxAnchor anchor = ShapeAnchor{slide.slide.id, id};
    if (source_index && entry == nullptr && !state.parts.empty())
      state.push(DiagnosticCode::provenance_unavailable, DiagnosticSeverity::warning, anchor,
                 "This shape no longer matches its source element; its source provenance is unavailable.");
    const bool hidden = record.hidden || parent.parentHidden;
    if (hidden && !state.options.includeHiddenShapes) {
      ++state.hiddenShapesOnSlide;
      continue;
    }
    if (depth >= kMaxExportedShapeDepth) {
      state.push(DiagnosticCode::unsupported_content, DiagnosticSeverity::warning, anchor,
                 "Shapes nested deeper than " + std::to_string(kMaxExportedShapeDepth) + " levels are not exported.");
      continue;
    }
    ExportShape shape;
    shape.id = parent.parentExportId + ".h" + std::to_string(p);
    shape.anchor = anchor;
    shape.kind = static_cast<ExportShapeKind>(record.kind);
    shape.name = record.name;
    if (entry != nullptr) {
      shape.title = entry->title;
      shape.description = entry->description;
    } else if (node != nullptr) {
      shape.description = node->common().description;
    }
    shape.hidden = hidden;
    if (record.placeholder)
      shape.placeholder = ExportPlaceholder{record.placeholder->placeholderType, record.placeholder->index};
    if (entry != nullptr) shape.provenance = shape_source_provenance(slide, entry->path, record.sourceId);
    if (!state.admit(measured_size(shape), !target.empty(), true)) return {};
    target.push_back(std::move(shape));
    const std::size_t at = target.size() - 1;
    switch (record.kind) {
      case ShapeKind::shape: {
        StoryContext context;
        context.shape = &record;
        context.styles.presentation_default_levels = state.package.presentation.defaultTextStyle;
        if (state.package.presentation.defaultTextParagraph)
          context.styles.presentation_default_paragraph = &*state.package.presentation.defaultTextParagraph;
        context.styles.own_body = node_text(node);
        if (record.placeholder) {
          context.styles.placeholder = &*record.placeholder;
          if (slide.models.layout != nullptr)
            context.styles.layout_placeholder_body = placeholder_text(&slide.models.layout->shapes, record.placeholder);
          if (slide.models.master != nullptr)
            context.styles.master_placeholder_body = placeholder_text(&slide.models.master->shapes, record.placeholder);
        }
        context.styles.master = slide.models.master;
        if (entry != nullptr)
          for (const content::UnsupportedInlineElement& e : entry->inlineElements)
            if (!e.row && !e.column) context.inlineElements.push_back(&e);
        for (std::size_t k = 0; k < story_ids.size(); ++k) {
          if (state.stopped) return {};
          context.exportId = target[at].id + ".t" + std::to_string(k);
          context.sourceBody = requests::find_source_text_body(state.index, slide.slide, record, story_ids[k]);
          VELMORA_TRY(export_shape_story(state, slide, target[at].stories, story_ids[k], context));
        }
        break;
      }
      case ShapeKind::picture:
        export_picture(state, slide, target[at], record, node, entry);
        break;
      case ShapeKind::graphicFrame:
        VELMORA_TRY(export_graphic_frame(state, slide, target[at], record, story_ids, entry));
        break;
      case ShapeKind::group: {
        ShapeContext members;
        members.parentExportId = target[at].id;
        if (source_index) members.deckIdPrefix = id + ".";
        if (entry != nullptr) {
          members.unsupported = &entry->childElements;
          members.entries = &entry->children;
        }
        if (const auto* group = node == nullptr ? nullptr : std::get_if<model::GroupShape>(node))
          members.nodes = &group->children;
        members.parentHidden = target[at].hidden;
        VELMORA_TRY(export_shapes(state, target[at].children, read.childIds, slide, members, depth + 1));
        break;
      }
    }
  }
  while (!state.stopped && cursor < unsupported.size()) {
    export_unsupported_element(state, target, cursor, unsupported[cursor], slide, parent);
    ++cursor;
  }
  return {};
}

}  // namespace velmora::edit::structured
