#include "edit/requests/projection.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

#include "crdt/bytes.hpp"
#include "edit/requests/search.hpp"
#include "json/utf8.hpp"

namespace velmora::edit::requests {

namespace model = pptx::model;

namespace {

BatchFailure failure(BatchFailureCode code, std::string message, const EditTarget& echo) {
  return make_batch_failure(std::move(message), code, &echo);
}

void append_utf16(std::u16string& out, std::string_view utf8) {
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    std::int32_t cp = json::decode_utf8(utf8, pos);
    if (cp < 0) cp = 0xFFFD;
    if (cp >= 0x10000) {
      const auto v = static_cast<std::uint32_t>(cp - 0x10000);
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
}

// A decimal index with an optional leading "+"; nothing for anything else or
// a value past 64 bits.
std::optional<std::uint64_t> parse_index(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool consume(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// The next component of a dotted or colon-separated path.
std::optional<std::uint64_t> next_component(std::string_view& text, char separator) {
  const std::size_t cut = text.find(separator);
  const std::string_view component = text.substr(0, cut);
  text = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
  return parse_index(component);
}

}  // namespace

std::string utf16_to_utf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    std::uint32_t cp = units[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    json::append_utf8(out, cp);
  }
  return out;
}

DeckIndex::DeckIndex(SlideList slides, const model::PptxPackage& package) : slides_in_order_(std::move(slides)) {
  slides_.reserve(slides_in_order_.size());
  for (const SlideSnapshot* slide : slides_in_order_) slides_.try_emplace(slide->id, slide);
  package_slides_.reserve(package.slides.size());
  for (const model::Slide& slide : package.slides) package_slides_.try_emplace(slide.partPath, &slide);
}

const SlideSnapshot* DeckIndex::slide(std::string_view id) const {
  const auto it = slides_.find(id);
  return it == slides_.end() ? nullptr : it->second;
}

const model::Slide* DeckIndex::package_slide(std::string_view part_path) const {
  const auto it = package_slides_.find(part_path);
  return it == package_slides_.end() ? nullptr : it->second;
}

std::expected<const StoryProjection*, std::string> DeckIndex::projection(const SlideSnapshot& slide,
                                                                         const ShapeSnapshot& shape,
                                                                         const StorySnapshot& story) const {
  if (const auto it = projections_.find(&story); it != projections_.end()) return &it->second;
  StoryProjection projection = VELMORA_TRY(project_story_text(*this, slide, shape, story));
  return &projections_.emplace(&story, std::move(projection)).first->second;
}

std::optional<FoundShape> find_shape_in_tree(const std::vector<ShapeSnapshot>& shapes, std::string_view shape_id) {
  std::vector<FoundShape> stack;
  for (auto it = shapes.rbegin(); it != shapes.rend(); ++it) stack.push_back({&*it, 1});
  while (!stack.empty()) {
    const FoundShape top = stack.back();
    stack.pop_back();
    if (top.shape->id == shape_id) return top;
    const auto& children = top.shape->children;
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({&*it, top.depth + 1});
  }
  return std::nullopt;
}

std::vector<const ShapeSnapshot*> flatten_shape_tree(const std::vector<const ShapeSnapshot*>& shapes) {
  std::vector<const ShapeSnapshot*> out;
  out.reserve(shapes.size());  // every top-level shape, at least
  std::vector<const ShapeSnapshot*> stack(shapes.rbegin(), shapes.rend());
  while (!stack.empty()) {
    const ShapeSnapshot* shape = stack.back();
    stack.pop_back();
    out.push_back(shape);
    for (auto it = shape->children.rbegin(); it != shape->children.rend(); ++it) stack.push_back(&*it);
  }
  return out;
}

std::vector<const ShapeSnapshot*> top_level_shapes(const SlideSnapshot& slide) {
  std::vector<const ShapeSnapshot*> out;
  out.reserve(slide.shapes.size());
  for (const ShapeSnapshot& shape : slide.shapes) out.push_back(&shape);
  return out;
}

Resolved<const SlideSnapshot*> find_slide_target(const DeckIndex& index, std::string_view slide_id,
                                                 const EditTarget& echo) {
  if (const SlideSnapshot* slide = index.slide(slide_id)) return slide;
  return std::unexpected(
      failure(BatchFailureCode::missing_target, "slide " + quote_for_message(slide_id) + " was not found", echo));
}

Resolved<ResolvedShapeTarget> resolve_shape_target(const DeckIndex& index, const ShapeTarget& target,
                                                   const EditTarget& echo) {
  const SlideSnapshot* slide = VELMORA_TRY(find_slide_target(index, target.slideId, echo));
  if (const auto found = find_shape_in_tree(slide->shapes, target.shapeId)) {
    if (found->depth > kMaxAddressableDepth) {
      return std::unexpected(failure(
          BatchFailureCode::limit_exceeded,
          "shapes nested deeper than " + std::to_string(kMaxAddressableDepth) + " levels are not addressable", echo));
    }
    return ResolvedShapeTarget{slide, found->shape, found->depth == 1};
  }
  for (const SlideSnapshot* other : index.slides()) {
    if (find_shape_in_tree(other->shapes, target.shapeId)) {
      return std::unexpected(failure(BatchFailureCode::invalid_step,
                                     "shape " + quote_for_message(target.shapeId) + " belongs to slide " +
                                         quote_for_message(other->id) + ", not " + quote_for_message(target.slideId),
                                     echo));
    }
  }
  return std::unexpected(
      failure(BatchFailureCode::missing_target, "shape " + quote_for_message(target.shapeId) + " was not found", echo));
}

Resolved<StoryProjection> resolve_story_target(const DeckIndex& index, const StoryTarget& target,
                                               const EditTarget& echo) {
  return *VELMORA_TRY(resolve_story_projection(index, target, echo));
}

Resolved<const StoryProjection*> resolve_story_projection(const DeckIndex& index, const StoryTarget& target,
                                                          const EditTarget& echo) {
  const ResolvedShapeTarget shape =
      VELMORA_TRY(resolve_shape_target(index, ShapeTarget{target.slideId, target.shapeId}, echo));
  for (const StorySnapshot& story : shape.shape->textStories) {
    if (story.id != target.storyId) continue;
    auto projection = index.projection(*shape.slide, *shape.shape, story);
    if (!projection)
      return std::unexpected(failure(BatchFailureCode::unsupported, std::move(projection.error()), echo));
    return *projection;
  }
  for (const SlideSnapshot* slide : index.slides()) {
    for (const ShapeSnapshot* holder : flatten_shape_tree(top_level_shapes(*slide))) {
      for (const StorySnapshot& story : holder->textStories) {
        if (story.id != target.storyId) continue;
        return std::unexpected(failure(BatchFailureCode::invalid_step,
                                       "story " + quote_for_message(target.storyId) + " belongs to shape " +
                                           quote_for_message(holder->id) + ", not " + quote_for_message(target.shapeId),
                                       echo));
      }
    }
  }
  return std::unexpected(
      failure(BatchFailureCode::missing_target, "story " + quote_for_message(target.storyId) + " was not found", echo));
}

namespace {

// Whether the offset falls between the two units of a surrogate pair of the
// projected text, tested on the UTF-8 text of the paragraph holding it.
bool offset_splits_pair(const StoryProjection& projection, std::uint32_t offset) {
  const ParagraphProjection* paragraph = paragraph_at(projection, offset);
  if (paragraph == nullptr || offset <= paragraph->start) return false;
  const std::string_view text =
      std::string_view(projection.text8).substr(paragraph->byteStart, paragraph->byteEnd - paragraph->byteStart);
  return crdt::splits_surrogate_pair(text, offset - paragraph->start);
}

Resolved<ResolvedTextTarget> resolve_range(const DeckIndex& index, const TextRange& range, const EditTarget& echo) {
  const StoryProjection* projection =
      VELMORA_TRY(resolve_story_projection(index, StoryTarget{range.slideId, range.shapeId, range.storyId}, echo));
  const std::u16string& text = projection->text;
  const auto length = static_cast<std::uint32_t>(text.size());
  if (range.end < range.start) {
    return std::unexpected(
        failure(BatchFailureCode::invalid_step,
                "range end " + std::to_string(range.end) + " precedes its start " + std::to_string(range.start), echo));
  }
  if (range.end > length) {
    return std::unexpected(failure(
        BatchFailureCode::invalid_step,
        "offset " + std::to_string(range.end) + " exceeds the story's text length " + std::to_string(length), echo));
  }
  if (offset_splits_pair(*projection, range.start) || offset_splits_pair(*projection, range.end)) {
    return std::unexpected(
        failure(BatchFailureCode::invalid_step, "range offsets must not split a surrogate pair", echo));
  }
  return ResolvedTextTarget{projection, range.start, range.end};
}

Resolved<ResolvedTextTarget> resolve_search(const DeckIndex& index, const SearchTarget& search,
                                            const EditTarget& echo) {
  if (search.text.empty())
    return std::unexpected(failure(BatchFailureCode::invalid_step, "search text must not be empty", echo));
  const StoryProjection* projection = VELMORA_TRY(resolve_story_projection(index, search.within, echo));
  const std::uint32_t units = utf16_length(search.text);
  std::uint32_t found = 0;
  std::uint32_t first = 0;
  for (const ParagraphProjection& paragraph : projection->paragraphs) {
    const std::string_view text =
        std::string_view(projection->text8).substr(paragraph.byteStart, paragraph.byteEnd - paragraph.byteStart);
    search_paragraph(search.text, units, text, paragraph.start, paragraph.end - paragraph.start,
                     [&](std::uint32_t start) {
                       if (found++ == 0) first = start;
                       return found < 2;
                     });
    if (found >= 2) break;
  }
  if (found == 0) {
    return std::unexpected(failure(BatchFailureCode::missing_target,
                                   "search text " + quote_for_message(search.text) + " was not found", echo));
  }
  if (found > 1) {
    return std::unexpected(failure(BatchFailureCode::ambiguous_target,
                                   "search text " + quote_for_message(search.text) + " occurs more than once", echo));
  }
  return ResolvedTextTarget{projection, first, first + units};
}

}  // namespace

Resolved<ResolvedTextTarget> resolve_text_target(const DeckIndex& index, const TextTarget& target,
                                                 const EditTarget& echo) {
  if (const auto* range = std::get_if<TextRange>(&target)) return resolve_range(index, *range, echo);
  return resolve_search(index, std::get<SearchTarget>(target), echo);
}

Resolved<std::vector<StoryProjection>> project_stories(const DeckIndex& index, const SlideSnapshot& slide,
                                                       const std::vector<const ShapeSnapshot*>& shapes) {
  const std::vector<const ShapeSnapshot*> flat = flatten_shape_tree(shapes);
  std::size_t count = 0;
  for (const ShapeSnapshot* shape : flat) count += shape->textStories.size();
  std::vector<StoryProjection> out;
  out.reserve(count);
  for (const ShapeSnapshot* shape : flat) {
    for (const StorySnapshot& story : shape->textStories) {
      auto projection = project_story_text(index, slide, *shape, story);
      if (!projection) {
        const EditTarget echo = StoryTarget{slide.id, shape->id, story.id};
        return std::unexpected(failure(BatchFailureCode::unsupported, std::move(projection.error()), echo));
      }
      out.push_back(std::move(*projection));
    }
  }
  return out;
}

std::expected<StoryProjection, std::string> project_story_text(const DeckIndex& index, const SlideSnapshot& slide,
                                                               const ShapeSnapshot& shape, const StorySnapshot& story) {
  const model::TextBody* source = find_source_text_body(index, slide, shape, story.id);
  StoryProjection projection;
  projection.slide = &slide;
  projection.shape = &shape;
  projection.story = &story;
  projection.paragraphs.reserve(story.paragraphs.size());
  // The text's size in bytes, separators included, sizes both buffers at
  // once (a UTF-16 text has at most as many units as its UTF-8 has bytes).
  std::size_t bytes = story.paragraphs.empty() ? 0 : story.paragraphs.size() - 1;
  for (const ParagraphSnapshot& snapshot : story.paragraphs)
    for (const RunSnapshot& run : snapshot.runs) bytes += run.text.size();
  projection.text.reserve(bytes);
  projection.text8.reserve(bytes);
  std::string paragraph_text;
  for (std::size_t i = 0; i < story.paragraphs.size(); ++i) {
    const ParagraphSnapshot& snapshot = story.paragraphs[i];
    if (i > 0) {
      projection.text.push_back(u'\n');
      projection.text8.push_back('\n');
    }
    paragraph_text.clear();
    for (const RunSnapshot& run : snapshot.runs) paragraph_text += run.text;
    ParagraphProjection paragraph;
    paragraph.paragraphId = snapshot.id;
    paragraph.alignment = snapshot.alignment;
    paragraph.start = static_cast<std::uint32_t>(projection.text.size());
    paragraph.byteStart = projection.text8.size();
    append_utf16(projection.text, paragraph_text);
    projection.text8 += paragraph_text;
    paragraph.end = static_cast<std::uint32_t>(projection.text.size());
    paragraph.byteEnd = projection.text8.size();
    for (std::uint32_t at = paragraph.start; at < paragraph.end; ++at)
      if (projection.text[at] == u'\n') paragraph.lineBreaks.push_back(at);
    const model::TextParagraph* source_paragraph =
        source == nullptr ? nullptr : parse_paragraph_id(source->paragraphs, story.id, snapshot.id);
    if (source_paragraph != nullptr) {
      const auto spans = carry_source_fields(*source_paragraph, paragraph_text);
      if (!spans) {
        paragraph.editable = false;
      } else {
        json::Utf16Offsets units(paragraph_text);
        for (const ByteSpan& span : *spans) {
          paragraph.fields.push_back(
              {span.fieldType, paragraph.start + units.at(span.start), paragraph.start + units.at(span.end)});
          if (span.start >= span.end) paragraph.editable = false;
        }
      }
    }
    projection.paragraphs.push_back(std::move(paragraph));
  }
  if (projection.text.size() + 1 != story.length) {
    return std::unexpected("story " + quote_for_message(story.id) +
                           " holds content its text projection cannot address");
  }
  return projection;
}

const ParagraphProjection* paragraph_at(const StoryProjection& projection, std::uint32_t offset) {
  const auto it = std::partition_point(projection.paragraphs.begin(), projection.paragraphs.end(),
                                       [&](const ParagraphProjection& p) { return p.end < offset; });
  return it == projection.paragraphs.end() ? nullptr : &*it;
}

std::vector<const ParagraphProjection*> paragraphs_touching_range(const StoryProjection& projection,
                                                                  std::uint32_t start, std::uint32_t end) {
  // Paragraphs are in text order: the first that does not end before the
  // range, then on while they begin inside it.
  std::vector<const ParagraphProjection*> out;
  const auto first = std::partition_point(projection.paragraphs.begin(), projection.paragraphs.end(),
                                          [&](const ParagraphProjection& p) { return p.end < start; });
  for (auto it = first; it != projection.paragraphs.end(); ++it) {
    const bool touches = start == end ? it->start <= start : it->start < end;
    if (!touches) break;
    out.push_back(&*it);
  }
  return out;
}

const model::TextBody* find_source_text_body(const DeckIndex& index, const SlideSnapshot& slide,
                                             const ShapeSnapshot& shape, std::string_view story_id) {
  if (!slide.sourcePartPath) return nullptr;
  const model::Slide* package_slide = index.package_slide(*slide.sourcePartPath);
  if (package_slide == nullptr) return nullptr;
  std::string_view path = shape.id;
  if (!consume(path, slide.id) || !consume(path, ":shape:")) return nullptr;
  const model::ShapeNode* node = nullptr;
  const std::vector<model::ShapeNode>* list = &package_slide->shapes;
  while (true) {
    const auto component = next_component(path, '.');
    if (!component || list == nullptr || *component >= list->size()) return nullptr;
    node = &(*list)[*component];
    if (path.empty()) break;
    const auto* group = std::get_if<model::GroupShape>(node);
    list = group == nullptr ? nullptr : &group->children;
  }
  if (node->common().id != shape.sourceId) return nullptr;
  std::string_view rest = story_id;
  if (!consume(rest, "story:") || !consume(rest, shape.id)) return nullptr;
  if (rest == ":0") {
    const auto* plain = std::get_if<model::Shape>(node);
    return plain != nullptr && plain->text ? &*plain->text : nullptr;
  }
  if (!consume(rest, ":table:")) return nullptr;
  const auto* frame = std::get_if<model::GraphicFrame>(node);
  if (frame == nullptr) return nullptr;
  const auto* table = std::get_if<model::Table>(&frame->data);
  if (table == nullptr) return nullptr;
  const std::size_t colon = rest.find(':');
  if (colon == std::string_view::npos) return nullptr;
  const auto row = parse_index(rest.substr(0, colon));
  const auto column = parse_index(rest.substr(colon + 1));
  if (!row || !column || *row >= table->rows.size() || *column >= table->rows[*row].cells.size()) return nullptr;
  return &table->rows[*row].cells[*column].text;
}

const model::TextParagraph* parse_paragraph_id(const std::vector<model::TextParagraph>& paragraphs,
                                               std::string_view story_id, std::string_view paragraph_id) {
  if (!consume(paragraph_id, "para:") || !consume(paragraph_id, story_id) || !consume(paragraph_id, ":"))
    return nullptr;
  const auto index = parse_index(paragraph_id);
  if (!index || *index >= paragraphs.size()) return nullptr;
  return &paragraphs[*index];
}

AffixLengths common_affix_lengths(std::string_view a, std::string_view b) {
  const auto is_continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
  std::size_t prefix = 0;
  const std::size_t shorter = std::min(a.size(), b.size());
  while (prefix < shorter && a[prefix] == b[prefix]) ++prefix;
  while (prefix > 0 && prefix < a.size() && is_continuation(a[prefix])) --prefix;
  if (prefix == a.size()) return {prefix, 0};
  const std::size_t room = std::min(a.size(), b.size()) - prefix;
  std::size_t suffix = 0;
  while (suffix < room && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) ++suffix;
  while (suffix > 0 && is_continuation(a[a.size() - suffix])) --suffix;
  return {prefix, suffix};
}

std::optional<std::vector<ByteSpan>> carry_source_fields(const model::TextParagraph& source, std::string_view current) {
  // A paragraph without fields carries none, whatever its text became: its
  // text is then not gathered.
  const auto is_field = [](const model::TextRun& run) { return run.fieldId || run.fieldType; };
  if (std::ranges::none_of(source.runs, is_field)) return std::vector<ByteSpan>{};
  std::string text;
  std::vector<ByteSpan> spans;
  for (const model::TextRun& run : source.runs) {
    if (is_field(run)) spans.push_back({run.fieldType, text.size(), text.size() + run.text.size()});
    text += run.text;
  }
  const AffixLengths affix = common_affix_lengths(text, current);
  const std::size_t source_tail = text.size() - affix.suffix;
  const std::size_t current_tail = current.size() - affix.suffix;
  for (ByteSpan& span : spans) {
    if (span.end <= affix.prefix) continue;
    if (span.start < source_tail) return std::nullopt;
    const std::size_t length = span.end - span.start;
    span.start = span.start - source_tail + current_tail;
    span.end = span.start + length;
  }
  return spans;
}

}  // namespace velmora::edit::requests
