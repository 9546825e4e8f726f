// The chart step of the loader: finds the chart parts that the graphic frames
// of slides, layouts and masters point to, works out the theme each is drawn
// with, and reads each distinct (chart part, theme part) pair once. Charts
// are parsed under budgets of their own, and a chart that cannot be read is
// left out without failing the load.
#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "pptx/content/chart_part.hpp"
#include "pptx/package/load_steps.hpp"
#include "pptx/package/queries.hpp"
#include "pptx/style/theme_defaults.hpp"
#include "pptx/xml/parser.hpp"

namespace velmora::pptx::package {

namespace {

// The most elements the chart reader sees of one chart part.
constexpr std::size_t kChartViewElements = 500000;

struct ChartReference {
  const std::string* owner;
  const std::string* relationshipId;
};

// The open shape lists of a walk and the next shape of each; one stack
// serves every walk of the step.
using ShapeListStack = std::vector<std::pair<const std::vector<model::ShapeNode>*, std::size_t>>;

void collect_references(const std::vector<model::ShapeNode>& shapes, const std::string& owner,
                        std::vector<ChartReference>& out, ShapeListStack& stack) {
  // Depth first with an explicit stack: a group's children stand where the group does.
  stack.assign(1, {&shapes, 0});
  while (!stack.empty()) {
    auto& [list, next] = stack.back();
    if (next == list->size()) {
      stack.pop_back();
      continue;
    }
    const model::ShapeNode& node = (*list)[next++];
    if (const auto* group = std::get_if<model::GroupShape>(&node.as_variant())) {
      stack.emplace_back(&group->children, 0);
    } else if (const auto* frame = std::get_if<model::GraphicFrame>(&node.as_variant())) {
      if (const auto* chart = std::get_if<model::GraphicChart>(&frame->data))
        out.push_back({&owner, &chart->relationshipId});
    }
  }
}

// Over a vector of parts or a slide list.
template <class Parts, class Part = typename Parts::value_type>
const Part* find_by_path(const Parts& parts, std::string_view path) {
  for (const Part& p : parts)
    if (p.partPath == path) return &p;
  return nullptr;
}

const model::ThemePart* theme_of_master(const model::PptxPackage& package, const model::SlideMaster& master) {
  if (package.themes.empty()) return nullptr;
  if (master.themePartPath)
    if (const auto* theme = find_by_path(package.themes, *master.themePartPath)) return theme;
  return &package.themes.front();
}

}  // namespace

const model::ThemePart* theme_for_layout(const model::PptxPackage& package,
                                         const std::optional<std::string>& layout_path) {
  const model::SlideMaster* master = nullptr;
  if (!package.layouts.empty()) {
    const model::SlideLayout* layout = layout_path ? find_by_path(package.layouts, *layout_path) : nullptr;
    if (!layout) layout = &package.layouts.front();
    if (!package.masters.empty()) {
      if (layout->masterPartPath) {
        master = find_by_path(package.masters, *layout->masterPartPath);
      } else {
        for (const model::SlideMaster& m : package.masters) {
          if (std::find(m.layoutPartPaths.begin(), m.layoutPartPaths.end(), layout->partPath) !=
              m.layoutPartPaths.end()) {
            master = &m;
            break;
          }
        }
      }
      if (!master) master = &package.masters.front();
    }
  } else if (!package.masters.empty()) {
    master = &package.masters.front();
  }
  if (!master) return package.themes.empty() ? nullptr : &package.themes.front();
  return theme_of_master(package, *master);
}

namespace detail {

std::vector<model::ChartPart> read_chart_parts(Loader& ld, const model::PptxPackage& package) {
  std::vector<ChartReference> references;
  ShapeListStack stack;
  for (const model::Slide& s : package.slides) collect_references(s.shapes, s.partPath, references, stack);
  for (const model::SlideLayout& l : package.layouts) collect_references(l.shapes, l.partPath, references, stack);
  for (const model::SlideMaster& m : package.masters) collect_references(m.shapes, m.partPath, references, stack);

  // The paths are views of the loader's relationship targets and the
  // package's theme records, which outlive this step.
  struct Task {
    std::string_view chartPath;
    const model::ThemePart* theme;
  };
  std::vector<Task> tasks;
  tasks.reserve(references.size());
  std::set<std::pair<std::string_view, std::string_view>> seen;  // (chart path, theme path or "")
  std::map<std::string_view, std::size_t> uses;
  for (const ChartReference& ref : references) {
    auto rels = ld.rels.find(*ref.owner);
    if (rels == ld.rels.end()) continue;
    const model::Relationship* rel = nullptr;
    for (const model::Relationship& r : rels->second) {
      if (r.id == *ref.relationshipId) {
        rel = &r;
        break;
      }
    }
    if (!rel || !rel->relationshipType.ends_with("/chart") || !rel->resolvedTarget) continue;

    const model::ThemePart* theme = nullptr;
    if (const auto* slide = find_by_path(package.slides, *ref.owner)) {
      theme = theme_for_layout(package, slide->layoutPartPath);
    } else if (find_by_path(package.layouts, *ref.owner)) {
      theme = theme_for_layout(package, *ref.owner);
    } else if (const auto* master = find_by_path(package.masters, *ref.owner)) {
      theme = theme_of_master(package, *master);
    }
    const std::string_view chart_path = *rel->resolvedTarget;
    if (!seen.emplace(chart_path, theme ? std::string_view(theme->partPath) : std::string_view()).second) continue;
    ++uses[chart_path];
    tasks.push_back({chart_path, theme});
  }

  std::vector<model::ChartPart> charts;
  if (tasks.empty()) return charts;
  charts.reserve(tasks.size());
  const model::Theme& default_theme = style::default_theme();
  // A chart part's tree, or nothing when it could not be read.
  std::map<std::string_view, std::optional<xml::XmlPart>> cache;
  std::uint64_t allowance = ld.budget.limits.max_xml_events;
  for (const Task& task : tasks) {
    auto cached = cache.find(task.chartPath);
    if (cached == cache.end()) {
      std::optional<xml::XmlPart> tree;
      if (auto part = ld.read_named(task.chartPath); part && *part) {
        ParseLimits limits = ld.budget.limits;
        limits.max_xml_events = allowance;
        ParseBudget budget(limits);
        auto parsed = xml::parse_xml_part_read_only(**part, task.chartPath, budget, nullptr, &ld.chunks);
        allowance -= std::min(allowance, budget.xml_events);
        if (parsed) tree.emplace(std::move(*parsed));
      }
      cached = cache.emplace(task.chartPath, std::move(tree)).first;
    }
    if (cached->second) {
      const model::Theme* theme = task.theme ? &task.theme->theme : &default_theme;
      std::size_t remaining = kChartViewElements;
      const auto view = xml::collect_element_tree_refs(cached->second->root(), theme, remaining, 0);
      // Read in place: a chart is a large record, and each move copies much
      // of it. One that cannot be read is dropped again.
      model::ChartPart& part = charts.emplace_back();
      if (content::read_chart_part_into(view.root(), part.chart)) {
        part.partPath = task.chartPath;
        if (task.theme) part.themePartPath = task.theme->partPath;
      } else {
        charts.pop_back();
      }
    }
    if (--uses[task.chartPath] == 0) cache.erase(cached);
  }
  return charts;
}

}  // namespace detail

}  // namespace velmora::pptx::package
