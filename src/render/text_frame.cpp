#include "render/text_frame.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "render/leaf_shape.hpp"
#include "render/line_heights.hpp"
#include "render/paint.hpp"
#include "render/paragraph_lines.hpp"

namespace velmora::render {

namespace {

// The first value a getter finds in the own, layout and master bodies.
template <class Get>
auto first_in_chain(const std::array<const model::TextBody*, 3>& bodies, Get get) -> decltype(get(*bodies[0])) {
  for (const model::TextBody* body : bodies) {
    if (!body) continue;
    if (auto value = get(*body)) return value;
  }
  return {};
}

bool overflows_freely(const std::optional<model::TextOverflow>& v) { return !v || *v == model::TextOverflow::overflow; }

TextAlign display_align(ParagraphAlignment a) {
  switch (a) {
    case ParagraphAlignment::Center:
      return TextAlign::center;
    case ParagraphAlignment::Right:
      return TextAlign::right;
    case ParagraphAlignment::Justify:
      return TextAlign::justify;
    case ParagraphAlignment::Left:
      break;
  }
  return TextAlign::left;
}

void move_line(TextLine& line, float dy) {
  line.y += dy;
  line.baseline += dy;
  for (GlyphRun& run : line.runs)
    for (PositionedGlyph& glyph : run.glyphs) glyph.y_offset += dy;
}

}  // namespace

std::expected<void, LayoutError> layout_text_frame(LayoutContext& context, const TextFrame& frame,
                                                   std::span<const ParagraphInput> paragraphs,
                                                   const drawingml::ParagraphStyleSources& sources) {
  const std::array<const model::TextBody*, 3> bodies = {sources.own_body, sources.layout_placeholder_body,
                                                        sources.master_placeholder_body};
  auto body = layout_text_body(context.store, context.theme, paragraphs, sources);
  if (!body) return std::unexpected(std::move(body.error()));

  const auto kind = classify_vertical_text(first_in_chain(bodies, [](const model::TextBody& b) { return b.vertical; }));
  static constexpr std::array<float, 5> kind_angle = {0, 90, -90, 90, 0};
  float rotation = frame.transform.rotation_deg;
  if (kind != VerticalTextKind::Horizontal || frame.transform.flip_v) {
    rotation =
        std::fmod(rotation + (frame.transform.flip_v ? 180.0f : 0.0f) + kind_angle[static_cast<int>(kind)], 360.0f);
    if (rotation < 0) rotation += 360;
  }
  const bool turned = kind == VerticalTextKind::Vertical || kind == VerticalTextKind::Vertical270 ||
                      kind == VerticalTextKind::MongolianVertical;
  float fx = frame.x, fy = frame.y, fw = frame.w, fh = frame.h;
  if (turned) {
    fx = sanitize_px(frame.x + (frame.w - frame.h) / 2);
    fy = sanitize_px(frame.y + (frame.h - frame.w) / 2);
    std::swap(fw, fh);
  }

  auto inset = [&](auto member, double fallback) {
    return static_cast<double>(first_in_chain(bodies, member).value_or(fallback));
  };
  const double left = inset([](const model::TextBody& b) { return b.insetLeft; }, 91440);
  const double top = inset([](const model::TextBody& b) { return b.insetTop; }, 45720);
  const double right = inset([](const model::TextBody& b) { return b.insetRight; }, 91440);
  const double bottom = inset([](const model::TextBody& b) { return b.insetBottom; }, 45720);
  // Sides of the frame: left, top, right, bottom.
  std::array<double, 4> side = {left, top, right, bottom};
  if (kind == VerticalTextKind::Vertical || kind == VerticalTextKind::MongolianVertical)
    side = {top, right, bottom, left};
  else if (kind == VerticalTextKind::Vertical270)
    side = {bottom, left, top, right};
  const float inset_left = emu_to_px_divided(side[0]);
  const float inset_top = emu_to_px_divided(side[1]);
  const float inset_across = emu_to_px_divided(side[0] + side[2]);
  const float inset_down = emu_to_px_divided(side[1] + side[3]);

  TextBox area;
  area.x = sanitize_px(fx + inset_left + frame.inset_x);
  area.y = sanitize_px(fy + inset_top + frame.inset_y);
  area.width = fw - inset_across - 2 * frame.inset_x;
  area.height = fh - inset_down - 2 * frame.inset_y;
  if (area.width < 1) area.width = 1;
  if (area.height < 1) area.height = 1;

  LineLayoutOptions options;
  const auto autofit = first_in_chain(bodies, [](const model::TextBody& b) { return b.autofit; });
  if (autofit)
    if (const auto* normal = std::get_if<model::TextAutofitNormal>(&*autofit))
      options.font_scale = std::clamp(static_cast<float>(normal->fontScale.value_or(1.0)), 0.1f, 1.0f);
  options.wrap = first_in_chain(bodies, [](const model::TextBody& b) { return b.wrap; }).value_or(true);
  options.word_art_vertical = kind == VerticalTextKind::WordArtVertical;
  options.line_budget = kMaxTextLines - std::min(context.text_line_count, kMaxTextLines);
  auto laid = layout_paragraph_lines(context.store, *body, area, options, context.text_scratch);
  if (!laid) return std::unexpected(std::move(laid.error()));
  const text::ParagraphLayoutResult& result = **laid;
  if (auto counted = context.count_text_lines(result.lines.size()); !counted) return counted;

  TextBoxItem item;
  item.object_id = frame.object_id;
  item.shape_id = frame.shape_id;
  item.story_id = frame.story_id;
  item.x = fx;
  item.y = fy;
  item.w = fw;
  item.h = fh;
  item.transform.rotation_deg = rotation;
  const auto anchor = first_in_chain(bodies, [](const model::TextBody& b) { return b.anchor; });
  item.anchor = anchor == "b" ? TextAnchor::bottom : anchor == "ctr" ? TextAnchor::center : TextAnchor::top;
  const bool free =
      overflows_freely(first_in_chain(bodies, [](const model::TextBody& b) { return b.verticalOverflow; })) &&
      overflows_freely(first_in_chain(bodies, [](const model::TextBody& b) { return b.horizontalOverflow; }));
  float room = area.height - result.content_height;
  if (!free) room = std::max(room, 0.0f);
  const float offset = item.anchor == TextAnchor::bottom ? room : item.anchor == TextAnchor::center ? room / 2 : 0;
  item.lines = result.lines;
  for (TextLine& line : item.lines) move_line(line, offset);
  if (kind == VerticalTextKind::MongolianVertical && !item.lines.empty()) {
    float top_y = item.lines[0].y, bottom_y = item.lines[0].y + item.lines[0].height;
    for (const TextLine& line : item.lines) {
      top_y = std::min(top_y, line.y);
      bottom_y = std::max(bottom_y, line.y + line.height);
    }
    for (TextLine& line : item.lines) move_line(line, top_y + bottom_y - line.height - 2 * line.y);
  }
  item.overflow = free && result.content_height > area.height;

  item.paragraphs.reserve(body->paragraphs.size());
  for (const LayoutParagraph& p : body->paragraphs) {
    DisplayParagraph& out = item.paragraphs.emplace_back();
    out.level = p.level;
    out.align = display_align(p.alignment);
    out.runs.reserve(p.runs.size());
    for (const LayoutRun& run : p.runs) {
      const text::ResolvedRunStyle& style = p.style_of(run);
      const float size = options.font_scale >= 1 ? style.size : font_scaled_size(style.size, options.font_scale);
      out.runs.push_back(
          DisplaySpan{run.text, style.family, style.color, size, style.bold, style.italic, style.underline});
    }
  }

  for (const model::TextBody* source : bodies) {
    if (!source) continue;
    const model::ShapeEffects* effects = first_run_effects(*source);
    if (!effects || !effects->outerShadow) continue;
    item.text_shadow = convert_outer_shadow(effects->outerShadow, context.theme,
                                            ShadowPlacement{fx, fy, fw, fh, frame.scale_x, frame.scale_y, rotation});
    break;
  }
  context.items.push_back(DisplayItem{std::move(item)});
  return {};
}

}  // namespace velmora::render
