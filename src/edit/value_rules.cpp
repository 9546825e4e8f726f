#include "edit/value_rules.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "edit/shape_creation.hpp"
#include "edit/shape_edits.hpp"
#include "edit/source_records.hpp"
#include "edit/text_edits.hpp"
#include "json/base64.hpp"
#include "json/hex.hpp"
#include "json/record_text_reading.hpp"
#include "pptx/model/text_bullet.hpp"
#include "pptx/writer/helpers.hpp"
#include "pptx/writer/new_shape.hpp"

namespace velmora::edit {

namespace {

namespace model = pptx::model;

constexpr std::array<std::string_view, 18> kUnderlineNames{
    "none",      "words",    "sng",           "dbl",     "heavy",        "dotted",     "dottedHeavy",     "dash",
    "dashHeavy", "dashLong", "dashLongHeavy", "dotDash", "dotDashHeavy", "dotDotDash", "dotDotDashHeavy", "wavy",
    "wavyHeavy", "wavyDbl"};
constexpr std::array<std::string_view, 7> kAlignmentNames{"l", "ctr", "r", "just", "dist", "justLow", "thaiDist"};
// The scheme colour names as DrawingML states them, and the long names the
// colour reader gives the four it renames.
constexpr std::array<std::string_view, 22> kSchemeColorNames{
    "bg1",     "tx1",     "bg2",   "tx2",         "accent1",     "accent2", "accent3", "accent4",
    "accent5", "accent6", "hlink", "folHlink",    "phClr",       "dk1",     "lt1",     "dk2",
    "lt2",     "text1",   "text2", "background1", "background2", "phClr"};
constexpr std::array<std::string_view, 11> kDashNames{"solid",   "dot",        "dash",         "lgDash",
                                                      "dashDot", "lgDashDot",  "lgDashDotDot", "sysDash",
                                                      "sysDot",  "sysDashDot", "sysDashDotDot"};
constexpr std::array<std::string_view, 3> kCapNames{"rnd", "sq", "flat"};
constexpr std::array<std::string_view, 3> kJoinNames{"round", "bevel", "miter"};
constexpr std::array<std::string_view, 6> kLineEndNames{"none", "triangle", "stealth", "diamond", "oval", "arrow"};
constexpr std::array<std::string_view, 3> kLineEndSizes{"sm", "med", "lg"};
constexpr std::array<std::string_view, 4> kGradientKinds{"linear", "radial", "rectangular", "path"};
// The widest line DrawingML allows, in EMU (1584 points).
constexpr double kMaxLineWidthEmu = 20116800.0;

template <std::size_t N>
bool named(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::unexpected<DeckError> refused_value(std::string text) {
  return deck_failure(DeckErrorKind::InvalidGeometry, std::move(text));
}

std::unexpected<DeckError> text_error(std::string text) {
  return deck_failure(DeckErrorKind::InvalidText, std::move(text));
}

// Whether a value differs from the same member of every known state of its
// record; only such a value is judged.
template <class Record, class Member>
bool changed(const Record& now, const std::type_identity_t<Record>* before, const std::type_identity_t<Record>* source,
             Member Record::* member) {
  if (before && before->*member == now.*member) return false;
  if (source && source->*member == now.*member) return false;
  return true;
}

DeckResult<void> check_named(std::string_view what, std::string_view value, bool known) {
  if (known) return {};
  return refused_value("unrecognized " + std::string(what) + " " + std::string(value));
}

DeckResult<void> check_line_end(const model::LineEnd& end) {
  VELMORA_TRY(check_named("line end", end.type, named(kLineEndNames, end.type)));
  if (end.width) VELMORA_TRY(check_named("line end size", *end.width, named(kLineEndSizes, *end.width)));
  if (end.length) VELMORA_TRY(check_named("line end size", *end.length, named(kLineEndSizes, *end.length)));
  return {};
}

DeckResult<void> check_gradient(const model::GradientFill& gradient) {
  VELMORA_TRY(check_named("gradient kind", gradient.type, named(kGradientKinds, gradient.type)));
  if (gradient.angle && !std::isfinite(*gradient.angle)) return refused_value("gradient angle must be finite");
  if (gradient.stops.empty()) return refused_value("gradient fill without stops");
  for (const model::GradientStop& stop : gradient.stops) {
    if (!std::isfinite(stop.position)) return refused_value("gradient stop position must be finite");
    VELMORA_TRY(check_color_value(stop.color));
  }
  return {};
}

DeckResult<void> check_bullet(const std::string& bullet_json) {
  auto bullet = json::parse_json<model::Bullet>(bullet_json);
  if (!bullet) return text_error("unreadable bullet: " + bullet.error().display());
  if (const auto* character = std::get_if<model::BulletCharacter>(&*bullet)) return check_xml_text(character->value);
  if (const auto* number = std::get_if<model::BulletAutoNumber>(&*bullet)) return check_xml_text(number->scheme);
  return {};
}

bool source_only_fill(std::string_view type) { return type == "picture" || type == "group" || type == "theme"; }

// "story:{shape}:..." is the shape's text body, "story:{shape}:table:{row}:{column}"
// one of its table cells: where the save writes the story.
DeckResult<void> check_story_address(std::string_view story_id, std::string_view shape_id) {
  const std::string prefix = "story:" + std::string(shape_id) + ":";
  if (!story_id.starts_with(prefix)) return text_error("story " + std::string(story_id) + " does not match its shape");
  std::string_view rest = story_id.substr(prefix.size());
  if (!rest.starts_with("table:")) return {};
  rest.remove_prefix(6);
  const std::size_t colon = rest.find(':');
  if (colon != std::string_view::npos && pptx::writer::parse_plain_u32(rest.substr(0, colon)) &&
      pptx::writer::parse_plain_u32(rest.substr(colon + 1)))
    return {};
  return text_error("story " + std::string(story_id) + " has no table address");
}

DeckResult<void> check_outline_members(const model::ShapeOutline& outline, const model::ShapeOutline* before,
                                       const model::ShapeOutline* source) {
  using O = model::ShapeOutline;
  if (outline.width && changed(outline, before, source, &O::width) &&
      !(std::isfinite(*outline.width) && *outline.width >= 0.0 && *outline.width <= kMaxLineWidthEmu))
    return refused_value("line width is outside the range DrawingML allows");
  if (outline.color && changed(outline, before, source, &O::color)) VELMORA_TRY(check_color_value(*outline.color));
  if (outline.gradient && changed(outline, before, source, &O::gradient))
    VELMORA_TRY(check_gradient(*outline.gradient));
  if (outline.style && changed(outline, before, source, &O::style))
    VELMORA_TRY(check_named("line dash", *outline.style, named(kDashNames, *outline.style)));
  if (outline.cap && changed(outline, before, source, &O::cap))
    VELMORA_TRY(check_named("line cap", *outline.cap, named(kCapNames, *outline.cap)));
  if (outline.join && changed(outline, before, source, &O::join))
    VELMORA_TRY(check_named("line join", *outline.join, named(kJoinNames, *outline.join)));
  if (outline.headEnd && changed(outline, before, source, &O::headEnd)) VELMORA_TRY(check_line_end(*outline.headEnd));
  if (outline.tailEnd && changed(outline, before, source, &O::tailEnd)) VELMORA_TRY(check_line_end(*outline.tailEnd));
  return {};
}

const model::ShapeOutline* outline_in(const ShapeSnapshot* shape) {
  return shape && shape->outline ? &*shape->outline : nullptr;
}

DeckResult<void> check_shape_members(const ShapeSnapshot& shape, const ShapeSnapshot* before,
                                     const ShapeSnapshot* source) {
  using S = ShapeSnapshot;
  // A shape made in the deck (source id 0) is written as a new preset shape
  // or a picture with its image. A source shape may come back by an undo of
  // its removal, and is written from its source: the source record of its id
  // has its source id (0 too, for a source shape whose file gave it id 0).
  const bool made_in_deck = shape.sourceId == 0 && !(source && source->sourceId == 0);
  if (changed(shape, before, source, &S::name)) VELMORA_TRY(check_xml_text(shape.name));
  if (made_in_deck && !before && shape.kind != ShapeKind::shape && shape.kind != ShapeKind::picture)
    return refused_value("a " + std::string(shape_kind_name(shape.kind)) + " cannot be created in the deck");
  if (made_in_deck && shape.kind == ShapeKind::shape && changed(shape, before, source, &S::geometry))
    VELMORA_TRY(check_preset_geometry(shape.geometry, Rect{0, 0, 1, 1}));
  if (changed(shape, before, source, &S::adjustValues)) {
    for (const auto& [name, value] : shape.adjustValues) {
      const auto* was = before ? &before->adjustValues : nullptr;
      const auto* read = source ? &source->adjustValues : nullptr;
      auto same = [&](const model::AdjustValueMap* map) {
        auto it = map ? map->find(name) : model::AdjustValueMap::const_iterator{};
        return map && it != map->end() && it->second == value;
      };
      if (same(was) || same(read)) continue;
      VELMORA_TRY(check_adjustments(model::AdjustValueMap{{name, value}}));
    }
  }
  if (shape.fill && changed(shape, before, source, &S::fill)) {
    VELMORA_TRY(check_fill_value(*shape.fill, !made_in_deck));
  }
  if (shape.outline && changed(shape, before, source, &S::outline))
    VELMORA_TRY(check_outline_members(*shape.outline, outline_in(before), outline_in(source)));
  if (changed(shape, before, source, &S::textStories)) {
    for (const StorySnapshot& story : shape.textStories) VELMORA_TRY(check_story_address(story.id, shape.id));
  }
  if (made_in_deck && shape.kind == ShapeKind::picture && changed(shape, before, source, &S::pendingMedia)) {
    if (!shape.pendingMedia) return refused_value("a picture created in the deck needs its image");
    if (!pptx::writer::is_writable_image_type(shape.pendingMedia->contentType))
      return refused_value("unsupported image type " + shape.pendingMedia->contentType);
    if (auto bytes = json::base64_decode(shape.pendingMedia->base64); !bytes)
      return refused_value("invalid pending image data: " + bytes.error());
  }
  return {};
}

// Paragraphs and shapes of a record by id.
template <class T>
std::unordered_map<std::string_view, const T*> by_id(const std::vector<T>& items) {
  std::unordered_map<std::string_view, const T*> out;
  for (const T& item : items) out.emplace(item.id, &item);
  return out;
}

template <class T>
const T* find_in(const std::unordered_map<std::string_view, const T*>& index, std::string_view id) {
  auto it = index.find(id);
  return it == index.end() ? nullptr : it->second;
}

void index_shape_tree(const std::vector<ShapeSnapshot>& shapes,
                      std::unordered_map<std::string_view, const ShapeSnapshot*>& out) {
  for (const ShapeSnapshot& shape : shapes) {
    out.emplace(shape.id, &shape);
    index_shape_tree(shape.children, out);
  }
}

// A paragraph's members that differ from `before` and `source`, and the runs
// whose text or style no run of `held` has: new text is judged by its
// characters, a style only when no run held it, since typing carries a run's
// style along.
DeckResult<void> check_paragraph_against(const ParagraphSnapshot& paragraph, const ParagraphSnapshot* before,
                                         const ParagraphSnapshot* source, const std::vector<RunSnapshot>* held) {
  using P = ParagraphSnapshot;
  if (paragraph.alignment && changed(paragraph, before, source, &P::alignment) &&
      !is_alignment_name(*paragraph.alignment))
    return text_error("unrecognized paragraph alignment " + *paragraph.alignment);
  if (paragraph.bulletJson && changed(paragraph, before, source, &P::bulletJson))
    VELMORA_TRY(check_bullet(*paragraph.bulletJson));
  if (!changed(paragraph, before, source, &P::runs)) return {};
  for (const RunSnapshot& run : paragraph.runs) {
    auto any = [&](auto same) { return held && std::any_of(held->begin(), held->end(), same); };
    if (!any([&](const RunSnapshot& r) { return r.text == run.text; })) VELMORA_TRY(check_xml_text(run.text));
    if (any([&](const RunSnapshot& r) { return r.style == run.style; })) continue;
    // A member is judged only when no run held its value: bold set on a run
    // whose source style holds an odd underline keeps that underline, as the
    // local edit that set it did.
    const auto judged = [&](auto member) {
      using Value = std::remove_cvref_t<decltype(run.style.*member)>;
      return any([&](const RunSnapshot& r) { return r.style.*member == run.style.*member; }) ? Value{}
                                                                                             : run.style.*member;
    };
    using T = TextStyle;
    VELMORA_TRY(validate_text_style_patch(judged(&T::fontFamily), judged(&T::underline), judged(&T::color),
                                          judged(&T::fontSizePt), judged(&T::spacingPt), judged(&T::baselinePct)));
  }
  return {};
}

DeckResult<void> named_failure(std::string_view what, const std::string& id, DeckResult<void> result) {
  if (result) return {};
  return invalid_deck_state(std::string(what) + " " + id + ": " + result.error().text);
}

// A record's rule against the record before alone, then, when that refuses a
// value, against the source record of its id too. A source record only adds
// held values, so a record the first pass accepts needs no source built.
template <class Record, class FindSource>
DeckResult<void> check_held(DeckResult<void> (*check)(const Record&, const Record*, const Record*),
                            const Record& record, const Record* before, FindSource find_source) {
  DeckResult<void> result = check(record, before, nullptr);
  if (result) return result;
  if (const Record* source = find_source()) return check(record, before, source);
  return result;
}

}  // namespace

bool is_underline_name(std::string_view name) { return named(kUnderlineNames, name); }
bool is_alignment_name(std::string_view name) { return named(kAlignmentNames, name); }

DeckResult<void> check_color_value(const model::ColorValue& color) {
  if (color.rgb) {
    if (color.rgb->size() != 6 || !json::read_hex_color(*color.rgb, {.leading_hash = false}))
      return refused_value("color " + *color.rgb + " must be a six-digit hex value");
  } else if (color.themeColor) {
    if (!named(kSchemeColorNames, *color.themeColor))
      return refused_value("unrecognized scheme color " + *color.themeColor);
  } else {
    return refused_value("a color needs a value or a scheme color");
  }
  if (!model::all_numbers_finite(color)) return refused_value("color transforms must be finite");
  return {};
}

DeckResult<void> check_fill_value(const model::ShapeFill& fill, bool from_source) {
  if (fill.type == "none") return {};
  if (fill.type == "solid") {
    if (!fill.color) return refused_value("solid fill without a color");
    return check_color_value(*fill.color);
  }
  if (fill.type == "gradient") {
    if (!fill.gradient) return refused_value("gradient fill without stops");
    return check_gradient(*fill.gradient);
  }
  if (from_source && source_only_fill(fill.type)) return {};
  return refused_value("unsupported fill type " + fill.type);
}

DeckResult<void> check_outline_value(const model::ShapeOutline& outline) {
  return check_outline_members(outline, nullptr, nullptr);
}

DeckResult<void> check_paragraph_values(const ParagraphSnapshot& paragraph, const ParagraphSnapshot* before) {
  return check_paragraph_against(paragraph, before, nullptr, before ? &before->runs : nullptr);
}

DeckResult<void> check_story_values(const StorySnapshot& story, const StorySnapshot* before,
                                    const StorySnapshot* source) {
  if ((before && *before == story) || (source && *source == story)) return {};
  using Index = decltype(by_id(story.paragraphs));
  const Index known = before ? by_id(before->paragraphs) : Index{};
  const Index read = source ? by_id(source->paragraphs) : Index{};
  // A style any run of the story held before or in the source may move to
  // another paragraph with its run (a paragraph break, a paste).
  std::vector<RunSnapshot> held;
  for (const StorySnapshot* holder : {before, source}) {
    if (!holder) continue;
    for (const ParagraphSnapshot& paragraph : holder->paragraphs)
      held.insert(held.end(), paragraph.runs.begin(), paragraph.runs.end());
  }
  for (const ParagraphSnapshot& paragraph : story.paragraphs) {
    const ParagraphSnapshot* was = find_in(known, paragraph.id);
    const ParagraphSnapshot* from_source = find_in(read, paragraph.id);
    if ((was && *was == paragraph) || (from_source && *from_source == paragraph)) continue;
    VELMORA_TRY(check_paragraph_against(paragraph, was, from_source, &held));
  }
  return {};
}

DeckResult<void> check_shape_values(const ShapeSnapshot& shape, const ShapeSnapshot* before,
                                    const ShapeSnapshot* source) {
  return check_shape_members(shape, before, source);
}

DeckResult<void> check_slide_values(const SlideSnapshot& slide, const SlideSnapshot* before,
                                    const SlideSnapshot* source) {
  using S = SlideSnapshot;
  if (slide.name && changed(slide, before, source, &S::name)) VELMORA_TRY(check_xml_text(*slide.name));
  if (changed(slide, before, source, &S::notes)) VELMORA_TRY(check_xml_text(slide.notes));
  return {};
}

DeckResult<void> check_comment_values(const CommentSnapshot& comment, const CommentSnapshot* before,
                                      const CommentSnapshot* source) {
  using C = CommentSnapshot;
  if (changed(comment, before, source, &C::author)) VELMORA_TRY(check_xml_text(comment.author));
  if (changed(comment, before, source, &C::initials)) VELMORA_TRY(check_xml_text(comment.initials));
  if (changed(comment, before, source, &C::text)) VELMORA_TRY(check_xml_text(comment.text));
  if (comment.created && changed(comment, before, source, &C::created)) VELMORA_TRY(check_xml_text(*comment.created));
  return {};
}

DeckResult<void> check_deck_values(const DeckSnapshot& deck, const DeckSnapshot* before, SourceRecords* sources) {
  std::unordered_map<std::string_view, const SlideSnapshot*> slides;
  std::unordered_map<std::string_view, const ShapeSnapshot*> shapes;
  std::unordered_map<std::string_view, const CommentSnapshot*> comments;
  if (before) {
    slides = by_id(before->slides);
    for (const SlideSnapshot& slide : before->slides) index_shape_tree(slide.shapes, shapes);
    comments = by_id(before->comments);
  }
  std::unordered_map<std::string_view, const StorySnapshot*> stories;
  auto check_tree = [&](auto& self, const std::vector<ShapeSnapshot>& tree) -> DeckResult<void> {
    for (const ShapeSnapshot& shape : tree) {
      const ShapeSnapshot* was = find_in(shapes, shape.id);
      if (was && *was == shape) continue;
      VELMORA_TRY(named_failure("shape", shape.id, check_held(check_shape_values, shape, was, [&] {
                                  return sources ? sources->shape(shape.id) : nullptr;
                                })));
      stories.clear();
      if (was) stories = by_id(was->textStories);
      for (const StorySnapshot& story : shape.textStories) {
        VELMORA_TRY(named_failure("story", story.id,
                                  check_held(check_story_values, story, find_in(stories, story.id),
                                             [&] { return sources ? sources->story(shape.id, story.id) : nullptr; })));
      }
      VELMORA_TRY(self(self, shape.children));
    }
    return {};
  };
  for (const SlideSnapshot& slide : deck.slides) {
    const SlideSnapshot* was = find_in(slides, slide.id);
    if (was && *was == slide) continue;
    VELMORA_TRY(named_failure("slide", slide.id, check_held(check_slide_values, slide, was, [&] {
                                return sources ? sources->slide(slide.id) : nullptr;
                              })));
    VELMORA_TRY(check_tree(check_tree, slide.shapes));
  }
  for (const CommentSnapshot& comment : deck.comments) {
    VELMORA_TRY(named_failure("comment", comment.id,
                              check_held(check_comment_values, comment, find_in(comments, comment.id),
                                         [&] { return sources ? sources->comment(comment.id) : nullptr; })));
  }
  return {};
}

}  // namespace velmora::edit
