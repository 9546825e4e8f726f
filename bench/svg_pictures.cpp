// SVG pictures over generated documents (an icon, a 1 MB path drawing, a
// document near the audit's budgets): the check chain (markup check, two
// parses, rewrite, audit) beside one libxml2 tree parse of the same bytes,
// the size choice by cost estimate, and the drawing beside cairo filling and
// stroking the same resolved paths directly. Every rate is in bytes of SVG
// text per second, so the ratios compare times for the same picture.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "pptx/xml/parser.hpp"
#include "raster/svg/audit/audit.hpp"
#include "raster/svg/markup/markup.hpp"
#include "raster/svg/markup/rewrite.hpp"
#include "raster/svg/picture.hpp"
#include "raster/svg/render/build.hpp"
#include "ratio_reporter.hpp"

extern "C" {
typedef struct _xmlDoc xmlDoc;
xmlDoc* xmlReadMemory(const char* buffer, int size, const char* url, const char* encoding, int options);
void xmlFreeDoc(xmlDoc* doc);
void xmlInitParser(void);
}

namespace {

using namespace velmora::raster::svg;

constexpr std::uint64_t kAllowance = 33554432;

std::string icon() {
  std::string s =
      "<?xml version='1.0'?><svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
      "width='64' height='64' viewBox='0 0 64 64'><title>icon</title><style>.a{fill:#336699}.b{stroke:#222;"
      "stroke-width:1.5}</style><defs><linearGradient id='g' x1='0' x2='1'><stop offset='0' stop-color='#fc0'/>"
      "<stop offset='1' stop-color='#f60'/></linearGradient></defs>";
  for (int i = 0; i < 8; ++i) {
    const std::string d = std::to_string(4 + i * 7);
    s += "<rect class='a' x='" + d + "' y='4' width='5' height='5' rx='1'/>";
    s += "<circle class='b' fill='url(#g)' cx='" + d + "' cy='20' r='3'/>";
    s += "<path class='b' fill='none' d='M" + d + " 30 c 2 -4 4 4 6 0 s 2 4 4 0'/>";
  }
  return s + "</svg>";
}

// Filled random walks; no strokes, since a stroke anywhere prices every
// shape's outline and a megabyte of path data is far beyond that budget.
std::string path_drawing() {
  std::string s = "<svg xmlns='http://www.w3.org/2000/svg' width='800' height='600'>";
  unsigned seed = 1;
  auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  const char* colours[] = {"#e33", "#3a3", "#33e", "#ea3", "#3ae"};
  while (s.size() < 1000000) {
    int x = static_cast<int>(next() % 800), y = static_cast<int>(next() % 600);
    std::string d = "M" + std::to_string(x) + " " + std::to_string(y);
    while (d.size() < 300) {
      x = std::clamp(x + static_cast<int>(next() % 41) - 20, 0, 800);
      y = std::clamp(y + static_cast<int>(next() % 41) - 20, 0, 600);
      if (next() % 8 == 0)
        d.append(" Q").append(std::to_string(x + 5)).append(" ").append(std::to_string(y + 5)).append(" ");
      else
        d.append(" L");
      d.append(std::to_string(x)).append(" ").append(std::to_string(y));
    }
    s.append("<path fill='").append(colours[next() % 5]).append("' fill-opacity='0.6' d='").append(d).append(" Z'/>");
  }
  return s + "</svg>";
}

// A group of 100 shapes used 300 times: 30,000 elements as expanded.
std::string near_budget() {
  std::string s = "<svg xmlns='http://www.w3.org/2000/svg' width='300' height='100'><defs><g id='g'>";
  for (int i = 0; i < 100; ++i)
    s += "<rect x='" + std::to_string(i % 10) + "' y='" + std::to_string(i / 10) + "' width='1' height='1' fill='#" +
         std::to_string(100 + i) + "'/>";
  s += "</g></defs>";
  for (int i = 0; i < 300; ++i)
    s += "<use href='#g' x='" + std::to_string((i % 30) * 10) + "' y='" + std::to_string((i / 30) * 10) + "'/>";
  return s + "</svg>";
}

struct Picture {
  const char* name;
  std::string text;
  PreparedSvg prepared;
};

std::vector<Picture>& pictures() {
  static std::vector<Picture> all = [] {
    std::vector<Picture> out;
    out.push_back({"icon", icon(), {}});
    out.push_back({"path_drawing", path_drawing(), {}});
    out.push_back({"near_budget", near_budget(), {}});
    for (auto& p : out) {
      auto prepared = render_svg_picture(p.text, kAllowance);
      if (!prepared) {
        std::fprintf(stderr, "%s refused with %d\n", p.name, static_cast<int>(prepared.error()));
        std::abort();
      }
      p.prepared = std::move(*prepared);
    }
    return out;
  }();
  return all;
}

XmlDocument parse(std::string_view text) {
  velmora::pptx::ParseLimits limits;
  velmora::pptx::ParseBudget budget(limits);
  return std::move(*velmora::pptx::xml::parse_xml_document(text, "bench.svg", budget, kSvgMaxNodes));
}

void checks(benchmark::State& state, const Picture& p) {
  for (auto _ : state) {
    SvgReason code = check_svg_markup(p.text);
    std::vector<SvgWrittenPath> paths;
    std::string text = *rewrite_svg_tree(parse(p.text), &paths);
    code = check_svg_markup(text);
    code = audit_svg(parse(text), {text, paths});
    benchmark::DoNotOptimize(code);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.text.size()));
}

void libxml2_parse(benchmark::State& state, const Picture& p) {
  xmlInitParser();
  for (auto _ : state) {
    xmlDoc* doc = xmlReadMemory(p.text.data(), static_cast<int>(p.text.size()), "bench.svg", nullptr, 0);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.text.size()));
}

void estimate(benchmark::State& state, const Picture& p) {
  for (auto _ : state) benchmark::DoNotOptimize(choose_svg_render_size(p.prepared.tree, kAllowance));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.text.size()));
}

void draw(benchmark::State& state, const Picture& p) {
  for (auto _ : state) benchmark::DoNotOptimize(rasterize_svg_tree(p.prepared));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.text.size()));
}

// A paint as cairo's source, its gradient space mapped through the size
// scale (sx, sy); cairo's matrix must be the identity.
void set_paint(cairo_t* cr, const RenderPaint& paint, double sx, double sy) {
  if (paint.type != PaintType::linear_gradient && paint.type != PaintType::radial_gradient) {
    const Rgba& c = paint.color;
    cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
    return;
  }
  cairo_pattern_t* pattern =
      paint.type == PaintType::linear_gradient
          ? cairo_pattern_create_linear(paint.x1, paint.y1, paint.x2, paint.y2)
          : cairo_pattern_create_radial(paint.fx, paint.fy, paint.fr, paint.cx, paint.cy, paint.r);
  for (const auto& stop : paint.stops)
    cairo_pattern_add_color_stop_rgba(pattern, stop.offset, stop.color.r / 255.0, stop.color.g / 255.0,
                                      stop.color.b / 255.0, stop.color.a / 255.0 * paint.opacity);
  const Transform& t = paint.transform;
  cairo_matrix_t m{sx * t.sx, sy * t.ky, sx * t.kx, sy * t.sy, sx * t.tx, sy * t.ty};
  cairo_matrix_invert(&m);
  cairo_pattern_set_matrix(pattern, &m);
  cairo_set_source(cr, pattern);
  cairo_pattern_destroy(pattern);
}

// cairo alone: every path of the tree filled and stroked with cairo's own
// stroker at the same size, with the same colours and gradients, no layers.
void cairo_direct(benchmark::State& state, const Picture& p) {
  const auto& tree = p.prepared.tree;
  const double sx = static_cast<float>(p.prepared.size.width) / tree.width;
  const double sy = static_cast<float>(p.prepared.size.height) / tree.height;
  for (auto _ : state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(p.prepared.size.width),
                                                          static_cast<int>(p.prepared.size.height));
    cairo_t* cr = cairo_create(surface);
    std::vector<const RenderGroup*> groups{&tree.root};
    while (!groups.empty()) {
      const RenderGroup* g = groups.back();
      groups.pop_back();
      for (const auto& child : g->children) {
        if (const auto* nested = std::get_if<std::unique_ptr<RenderGroup>>(&child)) {
          groups.push_back(nested->get());
          continue;
        }
        const RenderPath& path = *std::get<std::unique_ptr<RenderPath>>(child);
        const Transform& t = path.transform;
        const cairo_matrix_t m{sx * t.sx, sy * t.ky, sx * t.kx, sy * t.sy, sx * t.tx, sy * t.ty};
        cairo_set_matrix(cr, &m);
        cairo_new_path(cr);
        double cx = 0, cy = 0;
        for (const auto& s : path.data.segments) {
          switch (s.kind) {
            case SegmentKind::move:
              cairo_move_to(cr, cx = s.x[0], cy = s.y[0]);
              break;
            case SegmentKind::line:
              cairo_line_to(cr, cx = s.x[0], cy = s.y[0]);
              break;
            case SegmentKind::quad:
              cairo_curve_to(cr, cx + 2.0 / 3 * (s.x[0] - cx), cy + 2.0 / 3 * (s.y[0] - cy),
                             s.x[1] + 2.0 / 3 * (s.x[0] - s.x[1]), s.y[1] + 2.0 / 3 * (s.y[0] - s.y[1]), s.x[1],
                             s.y[1]);
              cx = s.x[1], cy = s.y[1];
              break;
            case SegmentKind::cubic:
              cairo_curve_to(cr, s.x[0], s.y[0], s.x[1], s.y[1], cx = s.x[2], cy = s.y[2]);
              break;
            case SegmentKind::close:
              cairo_close_path(cr);
              break;
          }
        }
        // The source is set under the identity, the path's matrix restored
        // for filling and stroking.
        auto paint = [&](const RenderPaint& source) {
          cairo_identity_matrix(cr);
          set_paint(cr, source, sx, sy);
          cairo_set_matrix(cr, &m);
        };
        if (path.fill) {
          paint(path.fill->paint);
          cairo_fill_preserve(cr);
        }
        if (path.stroke) {
          paint(path.stroke->paint);
          cairo_set_line_width(cr, path.stroke->width);
          cairo_stroke(cr);
        }
      }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * p.text.size()));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<velmora_bench::Ratio> ratios;
  static std::vector<std::string> names;
  names.reserve(64);
  for (const Picture& p : pictures()) {
    auto name = [&](const char* what) -> const std::string& {
      return names.emplace_back(std::string("BM_") + what + "_" + p.name);
    };
    benchmark::RegisterBenchmark(name("Checks").c_str(), [&p](benchmark::State& s) { checks(s, p); });
    benchmark::RegisterBenchmark(name("Libxml2Parse").c_str(), [&p](benchmark::State& s) { libxml2_parse(s, p); });
    benchmark::RegisterBenchmark(name("Estimate").c_str(), [&p](benchmark::State& s) { estimate(s, p); });
    benchmark::RegisterBenchmark(name("Draw").c_str(), [&p](benchmark::State& s) { draw(s, p); });
    benchmark::RegisterBenchmark(name("CairoDirect").c_str(), [&p](benchmark::State& s) { cairo_direct(s, p); });
    const std::string suffix = std::string("_") + p.name;
    static std::vector<std::string> labels;
    labels.reserve(16);
    ratios.push_back({labels.emplace_back(std::string("checks / libxml2 parse, ") + p.name).c_str(),
                      "BM_Checks" + suffix, "BM_Libxml2Parse" + suffix});
    ratios.push_back({labels.emplace_back(std::string("drawing / cairo fill and stroke, ") + p.name).c_str(),
                      "BM_Draw" + suffix, "BM_CairoDirect" + suffix});
  }
  return velmora_bench::run_with_ratios(
      argc, argv,
      [] {
        for (const Picture& p : pictures())
          std::printf("%s: %zu bytes, render %ux%u\n", p.name, p.text.size(), p.prepared.size.width,
                      p.prepared.size.height);
      },
      ratios);
}
