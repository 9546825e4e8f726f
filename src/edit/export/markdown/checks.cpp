// What the Markdown writer relies on, checked before a byte is written:
// unique ids, anchors that name the record's own place, paragraphs and runs
// that tile their texts, cells inside their grids, a bounded number of
// records and a bounded shape nesting.
#include <algorithm>
#include <limits>
#include <unordered_set>

#include "edit/export/markdown/markdown.hpp"
#include "json/try.hpp"
#include "json/utf8.hpp"

namespace velmora::edit::structured {

namespace {

using json::utf16_length;

std::unexpected<ExportFailure> invalid(std::string message) {
  return std::unexpected(ExportFailure{ExportFailureCode::invalid_content, std::nullopt, std::move(message)});
}

using Check = std::expected<void, ExportFailure>;

class ContentChecks {
 public:
  explicit ContentChecks(bool truncated) : truncated_(truncated) {}

  Check count(std::uint64_t n) {
    records_ = n > std::numeric_limits<std::uint64_t>::max() - records_ ? std::numeric_limits<std::uint64_t>::max()
                                                                        : records_ + n;
    if (records_ > kMaxContentRecords)
      return std::unexpected(ExportFailure{
          ExportFailureCode::limit_exceeded, std::nullopt,
          "content may hold at most " + std::to_string(kMaxContentRecords) + " records and metadata entries"});
    return {};
  }

  Check register_id(const std::string& id) {
    VELMORA_TRY(count(1));
    if (!seen_.insert(id).second) return invalid("id " + id + " occurs more than once");
    return {};
  }

  Check slide(const ExportSlide& slide) {
    VELMORA_TRY(register_id(slide.id));
    const auto* anchor = std::get_if<SlideAnchor>(&slide.anchor.as_variant());
    if (anchor == nullptr) return invalid("slide " + slide.id + " is not anchored to a slide");
    const std::string& s = anchor->slideId;
    for (const ExportShape& shape : slide.shapes) VELMORA_TRY(this->shape(shape, s, 0));
    if (slide.notes) {
      VELMORA_TRY(register_id(slide.notes->id));
      if (slide.notes->anchor != PptxAnchor(NotesAnchor{s, {0, utf16_length(slide.notes->text)}}))
        return invalid("notes " + slide.notes->id + " are not anchored to their text");
    }
    for (const ExportComment& comment : slide.comments) {
      VELMORA_TRY(register_id(comment.id));
      if (comment.anchor != PptxAnchor(CommentAnchor{s, comment.commentId, {0, utf16_length(comment.text)}}))
        return invalid("comment " + comment.id + " is not anchored to its text");
    }
    return {};
  }

  Check diagnostic(const ExportDiagnostic& diagnostic) {
    VELMORA_TRY(count(1));
    if (!diagnostic.anchor) return {};
    const auto& anchor = diagnostic.anchor->as_variant();
    std::optional<std::pair<std::uint32_t, std::uint32_t>> range;
    if (const auto* part = std::get_if<SourcePartAnchor>(&anchor)) VELMORA_TRY(count(part->path.size()));
    if (const auto* text = std::get_if<TextRange>(&anchor)) range = {text->start, text->end};
    if (const auto* notes = std::get_if<NotesAnchor>(&anchor)) range = {notes->range.start, notes->range.end};
    if (const auto* comment = std::get_if<CommentAnchor>(&anchor)) range = {comment->range.start, comment->range.end};
    if (range && range->first > range->second)
      return invalid("anchor range " + std::to_string(range->first) + ".." + std::to_string(range->second) +
                     " ends before it starts");
    return {};
  }

 private:
  Check shape(const ExportShape& shape, const std::string& s, std::uint32_t depth) {
    VELMORA_TRY(register_id(shape.id));
    if (depth >= kMaxContentNesting)
      return invalid("shapes nest deeper than " + std::to_string(kMaxContentNesting) + " levels");
    std::optional<std::string> shape_id;
    const auto& anchor = shape.anchor.as_variant();
    if (const auto* own = std::get_if<ShapeAnchor>(&anchor);
        own && own->slideId == s && shape.kind != ExportShapeKind::unknown) {
      shape_id = own->shapeId;
    } else if (const auto* part = std::get_if<SourcePartAnchor>(&anchor);
               part && shape.kind == ExportShapeKind::unknown) {
      VELMORA_TRY(count(part->path.size()));
    } else {
      return invalid("shape " + shape.id + " is not anchored to itself on its slide");
    }
    if (shape.object) {
      VELMORA_TRY(register_id(shape.object->id));
      VELMORA_TRY(count(shape.object->relationshipIds.size()));
      VELMORA_TRY(count(shape.object->parts.size()));
      VELMORA_TRY(count(shape.object->externalTargets.size()));
    }
    for (const ExportStory& story : shape.stories) VELMORA_TRY(this->story(story, s, shape_id));
    if (shape.table) VELMORA_TRY(table(*shape.table, s, shape_id, shape.anchor));
    for (const ExportShape& child : shape.children) VELMORA_TRY(this->shape(child, s, depth + 1));
    return {};
  }

  // A range anchor on the slide, of the shape and (when given) the story.
  static const TextRange* in_story(const PptxAnchor& anchor, const std::string& s,
                                   const std::optional<std::string>& shape_id, const std::string* story_id) {
    const auto* range = std::get_if<TextRange>(&anchor.as_variant());
    if (range == nullptr || range->slideId != s || !shape_id || range->shapeId != *shape_id) return nullptr;
    if (story_id != nullptr && range->storyId != *story_id) return nullptr;
    return range;
  }

  static std::uint64_t run_length(const ExportRun& run) {
    return std::visit(
        [](const auto& r) -> std::uint64_t {
          using R = std::decay_t<decltype(r)>;
          if constexpr (std::is_same_v<R, LineBreakRun>)
            return 1;
          else if constexpr (std::is_same_v<R, UnsupportedRun>)
            return 0;
          else
            return utf16_length(r.text);
        },
        run.as_variant());
  }

  Check story(const ExportStory& story, const std::string& s, const std::optional<std::string>& shape_id) {
    VELMORA_TRY(register_id(story.id));
    const TextRange* own = in_story(story.anchor, s, shape_id, nullptr);
    if (own == nullptr || own->start != 0) return invalid("story " + story.id + " is not anchored to its shape's text");
    const std::string& t = own->storyId;
    const std::uint64_t e = own->end;
    std::uint64_t p = 0;
    std::uint64_t last_end = 0;
    for (const ExportParagraph& paragraph : story.paragraphs) {
      VELMORA_TRY(register_id(paragraph.id));
      const TextRange* range = in_story(paragraph.anchor, s, shape_id, &t);
      if (range == nullptr) return invalid("paragraph " + paragraph.id + " is not anchored in its story");
      if (range->start != p || range->end < range->start || range->end > e)
        return invalid("paragraph " + paragraph.id + " is out of order or outside its story");
      VELMORA_TRY(count(paragraph.runs.size()));
      std::uint64_t r = range->start;
      for (const ExportRun& run : paragraph.runs) {
        const RunCommon& common = run.common();
        if (common.marks) {
          unsigned kinds = 0;
          for (const ExportMark& mark : *common.marks) {
            const unsigned bit = 1u << mark.as_variant().index();
            if (kinds & bit)
              return invalid("a run of paragraph " + paragraph.id + " carries a formatting mark more than once");
            kinds |= bit;
          }
        }
        const TextRange* at = in_story(common.anchor, s, shape_id, &t);
        if (at == nullptr) return invalid("a run of paragraph " + paragraph.id + " is not anchored in its story");
        if (at->start != r || at->end < at->start || at->end - at->start != run_length(run))
          return invalid("a run of paragraph " + paragraph.id + " does not match its range");
        r = at->end;
      }
      if (r != range->end) return invalid("the runs of paragraph " + paragraph.id + " do not cover its range");
      p = static_cast<std::uint64_t>(range->end) + 1;
      last_end = range->end;
    }
    if (last_end != e && !truncated_) return invalid("the paragraphs of story " + story.id + " do not cover its text");
    return {};
  }

  Check table(const ExportTable& table, const std::string& s, const std::optional<std::string>& shape_id,
              const PptxAnchor& shape_anchor) {
    const std::uint64_t columns = table.columns;
    const std::uint64_t rows = table.rows.size();
    for (std::uint64_t i = 0; i < rows; ++i) {
      const auto& cells = table.rows[i].cells;
      for (std::size_t k = 0; k < cells.size(); ++k) {
        const ExportTableCell& cell = cells[k];
        VELMORA_TRY(register_id(cell.id));
        // Spans are added in 64 bits: a stored span of 2^32 - 1 never wraps.
        const bool fits = cell.row == i && (k == 0 || cell.column > cells[k - 1].column) && cell.column < columns &&
                          cell.gridSpan >= 1 && cell.rowSpan >= 1 &&
                          static_cast<std::uint64_t>(cell.column) + cell.gridSpan <= columns &&
                          i + cell.rowSpan <= rows;
        bool ok = fits;
        if (cell.mergeOrigin) {
          ok = ok && cell.merged && cell.mergeOrigin->row < rows;
          if (ok) {
            const auto& origin_row = table.rows[cell.mergeOrigin->row].cells;
            auto it =
                std::lower_bound(origin_row.begin(), origin_row.end(), cell.mergeOrigin->column,
                                 [](const ExportTableCell& c, std::uint32_t column) { return c.column < column; });
            ok = it != origin_row.end() && it->column == cell.mergeOrigin->column && !it->merged;
            if (ok) {
              const std::uint64_t r = it->row, c = it->column;
              ok = cell.row >= r && cell.row < r + it->rowSpan && cell.column >= c && cell.column < c + it->gridSpan &&
                   !(cell.row == r && cell.column == c);
            }
          }
        }
        if (!ok) return invalid("table cell " + cell.id + " does not fit its table's grid");
        if (cell.story) {
          if (cell.anchor != cell.story->anchor)
            return invalid("table cell " + cell.id + " is not anchored to its story");
          VELMORA_TRY(story(*cell.story, s, shape_id));
        } else if (cell.anchor != shape_anchor) {
          return invalid("table cell " + cell.id + " is not anchored to its table");
        }
      }
    }
    return {};
  }

  bool truncated_;
  std::uint64_t records_ = 0;
  std::unordered_set<std::string_view> seen_;
};

}  // namespace

std::expected<void, ExportFailure> check_markdown_content(const PptxStructuredContent& content) {
  if (content.schemaVersion != kSchemaVersion) return invalid(SchemaVersionCodec::unsupported(content.schemaVersion));
  ContentChecks checks(content.truncated);
  for (const ExportSlide& slide : content.slides) VELMORA_TRY(checks.slide(slide));
  for (const ExportDiagnostic& diagnostic : content.diagnostics) VELMORA_TRY(checks.diagnostic(diagnostic));
  return {};
}

}  // namespace velmora::edit::structured
