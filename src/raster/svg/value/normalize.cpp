#include "raster/svg/value/normalize.hpp"

#include "raster/svg/style/style.hpp"
#include "raster/svg/value/values.hpp"
#include "raster/svg/value/writers.hpp"

namespace velmora::raster::svg {

namespace {

constexpr std::size_t kMaxValueBytes = 1024;

void write_rgba(std::string& out, const Rgba& c) { write_svg_color(out, c.r, c.g, c.b, c.a); }

SvgReason write_reference(std::string& out, std::string_view id, std::string_view name,
                          const SvgReferenceIndex& index) {
  if (auto code = check_reference_target(id, name, index); code != SvgReason::ok) return code;
  out.append("url(#");
  out.append(id);
  out.push_back(')');
  return SvgReason::ok;
}

void write_path_data(std::string& out, std::string_view value) {
  PathReader reader(value);
  PathSegment seg;
  while (reader.read(seg)) write_svg_path_segment(out, seg);
}

}  // namespace

std::optional<SvgValueKind> svg_property_kind(std::string_view name) {
  struct Entry {
    std::string_view name;
    SvgValueKind kind;
  };
  static constexpr Entry kTable[] = {
      {"opacity", SvgValueKind::length},
      {"fill-opacity", SvgValueKind::length},
      {"stop-opacity", SvgValueKind::length},
      {"stroke-width", SvgValueKind::length},
      {"stroke-opacity", SvgValueKind::length},
      {"stroke-dashoffset", SvgValueKind::length},
      {"stroke-miterlimit", SvgValueKind::number},
      {"fill", SvgValueKind::paint},
      {"stroke", SvgValueKind::paint},
      {"color", SvgValueKind::color},
      {"stop-color", SvgValueKind::stop_color},
      {"mask", SvgValueKind::reference},
      {"filter", SvgValueKind::reference},
      {"clip-path", SvgValueKind::reference},
      {"marker-start", SvgValueKind::reference},
      {"marker-mid", SvgValueKind::reference},
      {"marker-end", SvgValueKind::reference},
      {"display", SvgValueKind::keyword},
      {"overflow", SvgValueKind::keyword},
      {"visibility", SvgValueKind::keyword},
      {"fill-rule", SvgValueKind::keyword},
      {"clip-rule", SvgValueKind::keyword},
      {"stroke-linecap", SvgValueKind::keyword},
      {"stroke-linejoin", SvgValueKind::keyword},
      {"shape-rendering", SvgValueKind::keyword},
      {"transform", SvgValueKind::transform},
      {"stroke-dasharray", SvgValueKind::dash_list},
      {"paint-order", SvgValueKind::paint_order},
      {"font-size", SvgValueKind::font_size},
  };
  for (const auto& e : kTable)
    if (e.name == name) return e.kind;
  return std::nullopt;
}

SvgReason normalize_svg_value(SvgValueKind kind, std::string_view name, std::string_view value, std::string& out,
                              const SvgReferenceIndex& index) {
  if (kind == SvgValueKind::paint) {
    if (auto r = check_paint_url(value); !r) return r.error();
  } else if (kind == SvgValueKind::reference) {
    if (auto r = check_reference_url(value); !r) return r.error();
  }
  if (kind != SvgValueKind::path_data && kind != SvgValueKind::points) {
    if (value.size() > kMaxValueBytes) return SvgReason::over_budget;
    if (value == "inherit") {
      out.append("inherit");
      return SvgReason::ok;
    }
  }
  switch (kind) {
    case SvgValueKind::length:
    case SvgValueKind::font_size:
      if (auto len = parse_svg_length(value))
        write_svg_length(out, len->number, len->unit);
      else if (kind == SvgValueKind::font_size)
        write_svg_keyword(out, value);
      else
        out.push_back('x');
      break;
    case SvgValueKind::number:
      if (auto num = parse_svg_number(value))
        write_svg_number(out, *num);
      else
        out.push_back('x');
      break;
    case SvgValueKind::paint: {
      auto paint = parse_svg_paint(value);
      if (!paint) {
        out.push_back('x');
        break;
      }
      switch (paint->kind) {
        case PaintKind::none:
          out.append("none");
          break;
        case PaintKind::current_color:
          out.append("currentColor");
          break;
        case PaintKind::color:
          write_rgba(out, paint->color);
          break;
        case PaintKind::context_fill:
        case PaintKind::context_stroke:
          return SvgReason::bad_style;
        case PaintKind::url:
          if (auto code = write_reference(out, paint->id, name, index); code != SvgReason::ok) return code;
          if (paint->fallback == PaintKind::none) {
            out.append(" none");
          } else if (paint->fallback == PaintKind::current_color) {
            out.append(" currentColor");
          } else if (paint->fallback == PaintKind::color) {
            out.push_back(' ');
            write_rgba(out, paint->fallback_color);
          }
          break;
      }
      break;
    }
    case SvgValueKind::color:
    case SvgValueKind::stop_color:
      if (kind == SvgValueKind::stop_color && value == "currentColor") return SvgReason::bad_style;
      if (auto c = parse_svg_color(value))
        write_rgba(out, *c);
      else
        out.push_back('x');
      break;
    case SvgValueKind::reference:
      if (value == "none") {
        out.append("none");
      } else if (auto id = parse_svg_func_iri(value)) {
        if (auto code = write_reference(out, *id, name, index); code != SvgReason::ok) return code;
      } else {
        out.push_back('x');
      }
      break;
    case SvgValueKind::keyword:
      write_svg_keyword(out, value);
      break;
    case SvgValueKind::transform:
      if (auto m = parse_svg_transform(value)) {
        out.append("matrix(");
        const double v[6] = {m->a, m->b, m->c, m->d, m->e, m->f};
        for (int i = 0; i < 6; ++i) {
          if (i) out.push_back(' ');
          write_svg_number(out, v[i]);
        }
        out.push_back(')');
      } else {
        out.push_back('x');
      }
      break;
    case SvgValueKind::dash_list: {
      const std::size_t start = out.size();
      std::size_t p = 0;
      while (p < value.size()) {
        auto len = read_svg_length(value.substr(p));
        if (!len) break;
        if (out.size() > start) out.push_back(' ');
        write_svg_length(out, len->first.number, len->first.unit);
        p += len->second;
        while (p < value.size() && is_css_space(value[p])) ++p;
        if (p < value.size() && value[p] == ',') ++p;
        while (p < value.size() && is_css_space(value[p])) ++p;
      }
      if (out.size() == start) out.append("none");
      break;
    }
    case SvgValueKind::paint_order:
      if (auto order = parse_svg_paint_order(value)) {
        static constexpr std::string_view kItems[] = {"fill", "stroke", "markers"};
        for (int i = 0; i < 3; ++i) {
          if (i) out.push_back(' ');
          out.append(kItems[static_cast<int>((*order)[i])]);
        }
      } else {
        out.push_back('x');
      }
      break;
    case SvgValueKind::view_box:
      if (auto vb = parse_svg_view_box(value)) {
        for (int i = 0; i < 4; ++i) {
          if (i) out.push_back(' ');
          write_svg_number(out, (*vb)[i]);
        }
      } else {
        out.push_back('x');
      }
      break;
    case SvgValueKind::aspect_ratio:
      if (auto ar = parse_svg_aspect_ratio(value)) {
        if (ar->defer) out.append("defer ");
        out.append(aspect_align_name(ar->align));
        if (ar->slice) out.append(" slice");
      } else {
        out.push_back('x');
      }
      break;
    case SvgValueKind::path_data:
      write_path_data(out, value);
      break;
    case SvgValueKind::points: {
      PointsReader reader(value);
      bool first = true;
      while (!reader.at_end()) {
        auto pt = reader.next();
        if (!pt) break;
        if (!first) out.push_back(' ');
        first = false;
        write_svg_number(out, pt->first);
        out.push_back(',');
        write_svg_number(out, pt->second);
      }
      break;
    }
  }
  return SvgReason::ok;
}

SvgReason sanitize_svg_declarations(std::string_view text, std::string& out, const SvgReferenceIndex& index,
                                    std::uint64_t& cost) {
  cost = sat_add(cost, sat_mul(text.size(), text.size()) / 4);
  if (cost > kSvgStyleCostLimit) return SvgReason::over_budget;
  CssDeclarationReader reader(text);
  std::string scratch;
  while (auto d = reader.next()) {
    std::optional<SvgValueKind> kind;
    if (d->name == "marker")
      kind = SvgValueKind::reference;
    else if (d->name == "isolation" || d->name == "mix-blend-mode")
      kind = SvgValueKind::keyword;
    else
      kind = svg_property_kind(d->name);
    if (!kind) continue;
    scratch.clear();
    if (auto code = normalize_svg_value(*kind, d->name, d->value, scratch, index); code != SvgReason::ok) return code;
    if (!out.empty() && out.back() != '{') out.push_back(';');
    out.append(d->name);
    out.push_back(':');
    out.append(scratch);
    if (d->important) out.append(" !important");
  }
  return SvgReason::ok;
}

}  // namespace velmora::raster::svg
